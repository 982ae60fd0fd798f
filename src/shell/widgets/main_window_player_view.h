/*
 * Lets the engine drive the main window through the PlayerView interface, without handling its
 * widgets itself. The object keeps no song or display state of its own: setters pass values to the
 * window's parts, and queries read the window or shared globals at the time of the call. A song's
 * start and end go through prepareSongScreen and resetView, and the remaining calls adjust single
 * elements.
 */
#pragma once
// The engine's view of the main window: the player's labels, buttons,
// panels and song grid as PlayerView. Installed by the main window for its
// lifetime. Thread: UI thread.

#include "engine/player/player_view.h"

class TwMainW;

class MainWindowPlayerView : public PlayerView {
public:
    // Also fills the PDF window's entries of the window commands.
    explicit MainWindowPlayerView(TwMainW &window);

    void setCurrentSongLabel(const QString &text) override;
    void setSingerLabel(const QString &text) override;
    void setFullScreenName(const QString &text) override;
    void setNextSongLabel(const QString &text) override;
    void setNextSingerLabel(const QString &text) override;
    void setFullScreenNextLabel(const QString &text) override;
    void showSongKinds(const MEDIA_FILE &current, const MEDIA_FILE &next) override;
    void setPlayButtonPlaying(bool playing) override;
    // Accepted and ignored, as is setMarkersButtonEnabled.
    void setEventsPresent(bool present) override;
    void setLoopImageVisible(bool visible) override;
    void setMarkersButtonEnabled(bool enabled) override;
    void setPreListenButtonEnabled(bool enabled) override;
    void closePreListenPanel() override;
    void setChordListVisible(bool visible) override;
    void setTextPanelVisible(bool visible) override;
    void setReopenImageVisible(bool visible) override;
    void setCdgImageVisible(bool visible) override;
    void openTextFile(const QString &fileName) override;
    void openPdf(const QString &fileName) override;
    void closePdf() override;
    void gotoPdfPage(int page) override;
    void showBackgroundPicture(const QString &fileName, double opacity) override;
    // A folder without pictures clears the background.
    void showRandomBackgroundPicture(const QString &folder) override;
    // The value of keep makes no difference here.
    void resetView(bool keep) override;
    void prepareSongScreen() override;
    void showEmptyLyricsScreens(int lines) override;
    void loadSongBook() override;
    // True runs the tempo-gap routine once; no repeating timer is started.
    void setTempoGapTimerEnabled(bool enabled) override;
    void refreshTransportLabels() override;
    bool songGridShown() const override;
    int songGridRowCount() const override;
    SongGridCell songGridCell() const override;
    void setSongGridCell(const SongGridCell &cell, bool repaint) override;
    void notifyHostSongFinished() override;
    bool songSettingsOpen() const override;
    bool browserIsMainView() const override;

private:
    // Not owned; the window must outlive this view.
    TwMainW &w_;
};
