#include "engine/player/player_view.h"

#include "engine/player/media_players.h"

namespace {

// Used until the main window installs itself: shows nothing.
class NullPlayerView final : public PlayerView {
public:
    void setCurrentSongLabel(const QString &) override {}
    void setSingerLabel(const QString &) override {}
    void setFullScreenName(const QString &) override {}
    void setNextSongLabel(const QString &) override {}
    void setNextSingerLabel(const QString &) override {}
    void setFullScreenNextLabel(const QString &) override {}
    void showSongKinds(const MEDIA_FILE &, const MEDIA_FILE &) override {}
    void setPlayButtonPlaying(bool) override {}
    void setEventsPresent(bool) override {}
    void setLoopImageVisible(bool) override {}
    void setMarkersButtonEnabled(bool) override {}
    void setPreListenButtonEnabled(bool) override {}
    void closePreListenPanel() override {}
    void setChordListVisible(bool) override {}
    void setTextPanelVisible(bool) override {}
    void setReopenImageVisible(bool) override {}
    void setCdgImageVisible(bool) override {}
    void openTextFile(const QString &) override {}
    void openPdf(const QString &) override {}
    void closePdf() override {}
    void showBackgroundPicture(const QString &, double) override {}
    void showRandomBackgroundPicture(const QString &) override {}
    void resetView(bool) override {}
    void prepareSongScreen() override {}
    void showEmptyLyricsScreens(int) override {}
    void loadSongBook() override {}
    void setTempoGapTimerEnabled(bool) override {}
    void refreshTransportLabels() override {}
    bool songGridShown() const override { return false; }
    int songGridRowCount() const override { return 0; }
    SongGridCell songGridCell() const override { return cell_; }
    void setSongGridCell(const SongGridCell &cell, bool) override { cell_ = cell; }
    void notifyHostSongFinished() override {}
    bool songSettingsOpen() const override { return false; }
    bool browserIsMainView() const override { return false; }

private:
    SongGridCell cell_;
};

NullPlayerView g_nullView;
PlayerView *g_view = nullptr;

} // namespace

void SetPlayerView(PlayerView *view)
{
    g_view = view;
}

PlayerView &CurrentPlayerView()
{
    return g_view ? *g_view : g_nullView;
}

namespace {
VideoSongPlayer *g_videoPlayer = nullptr;
OnlineVideoPlayer *g_onlinePlayer = nullptr;
} // namespace

void SetVideoSongPlayer(VideoSongPlayer *player)
{
    g_videoPlayer = player;
}
VideoSongPlayer *CurrentVideoSongPlayer()
{
    return g_videoPlayer;
}
void SetOnlineVideoPlayer(OnlineVideoPlayer *player)
{
    g_onlinePlayer = player;
}
OnlineVideoPlayer *CurrentOnlineVideoPlayer()
{
    return g_onlinePlayer;
}
