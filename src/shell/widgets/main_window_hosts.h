#pragma once
// The main window's side of the main timer's host and of the function-key
// panel's host: engine calls go through GlobalPlayerHooks, panels are the
// window's own widgets. Private to the main window's sources.
// Thread: UI thread.

#include "shell/mainwindow/player_hooks.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/song_grid_view.h"

#include <QLabel>
#include <QLineEdit>

// What the tick reaches through the engine's calls.
class TwMainW::TimerHost : public MainTimerHost {
public:
    explicit TimerHost(TwMainW &w) : w_(w) {}
    int channelState() override { return h().channelState ? h().channelState() : 0; }
    double positionSeconds() override { return h().positionSeconds ? h().positionSeconds() : 0.0; }
    void seekRelative(double s) override
    {
        if (h().seekRelative)
            h().seekRelative(s);
    }
    void setPlaybackSpeed(double f) override
    {
        if (h().setPlaybackSpeed)
            h().setPlaybackSpeed(f);
    }
    void alignMetronome() override
    {
        if (h().alignMetronome)
            h().alignMetronome();
    }
    void runDueEvents(qint64 ms) override
    {
        if (h().runDueEvents)
            h().runDueEvents(ms);
    }
    bool melodyChannelOff() override { return h().melodyChannelOff && h().melodyChannelOff(); }
    void stopVideo() override
    {
        if (h().stopVideo)
            h().stopVideo();
    }
    void enableBackSongsTimer() override
    {
        if (h().enableBackSongsTimer)
            h().enableBackSongsTimer();
    }
    void startNextSong() override
    {
        if (h().startSongByPath)
            h().startSongByPath(1, QString());
    }
    void showWait(const QString &text) override
    {
        w_.PanelWait->setText(text);
        w_.PanelWait->adjustSize();
        w_.PanelWait->show();
        w_.PanelWait->raise();
    }
    void hideWait() override { w_.PanelWait->hide(); }
    std::array<quint32, 16> markerPositions() override
    {
        std::array<quint32, 16> out{};
        if (h().markerSlots) {
            const std::array<AUDIO_MARK, 16> marks = h().markerSlots();
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = marks[i].pos;
        }
        return out;
    }
    int pendingMarkerJump() override { return h().pendingMarkerJump ? h().pendingMarkerJump() : 0; }

private:
    static const MainWindowPlayerHooks &h() { return GlobalPlayerHooks(); }
    TwMainW &w_;
};

// What the function-key panel reaches.
class TwMainW::PanelHost : public FnPanelHost {
public:
    explicit PanelHost(TwMainW &w) : w_(w) {}
    std::array<AUDIO_MARK, 16> markerSlots() override
    {
        return h().markerSlots ? h().markerSlots() : std::array<AUDIO_MARK, 16>{};
    }
    bool markerJumpOnBar() override { return h().markerJumpOnBar && h().markerJumpOnBar(); }
    void setMarkerJumpOnBar(bool onBar) override
    {
        if (h().setMarkerJumpOnBar)
            h().setMarkerJumpOnBar(onBar);
    }
    void seekToMs(qint64 ms) override
    {
        if (h().seekToMs)
            h().seekToMs(ms);
    }
    void setPendingMarkerJump(int slot) override
    {
        if (h().setPendingMarkerJump)
            h().setPendingMarkerJump(slot);
    }
    void clearSearchAndGrid() override
    {
        w_.EditSearch->clear();
        w_.StringGrid1->selectGridCell(GridCell{0, -1});
        w_.StringGrid1->scrollToTop();
    }
    bool songGridVisible() override { return w_.StringGrid1->isVisible(); }
    void setStatusBarVisible(bool visible) override { w_.StatusBar1->setVisible(visible); }
    void hidePanel() override { w_.HideFnPanel(); }
    void labelsChanged() override { w_.PanelGridFn->showLabels(w_.fnPanel_->labels()); }

private:
    static const MainWindowPlayerHooks &h() { return GlobalPlayerHooks(); }
    TwMainW &w_;
};
