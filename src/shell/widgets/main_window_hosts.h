/*
 * Gives the main timer's tick its way into the engine and the window. Each engine call fetches the
 * global hook table anew, so a hook may be set or replaced after this object is made. An unset
 * action hook does nothing, and an unset query answers zero, false or an array of zeros, so the
 * tick can run before the engine is connected. The waiting notice skips the hooks and goes
 * straight to the window's overlays.
 */
#pragma once
// The main window's side of the main timer's host: engine calls go through
// GlobalPlayerHooks, the waiting notice is the karaoke panel's overlay.
// Private to the main window's sources.
// Thread: UI thread.

#include "shell/mainwindow/player_hooks.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_overlays.h"

// What the tick reaches through the engine's calls.
class TwMainW::TimerHost : public MainTimerHost {
public:
    // Keeps only a reference, so the window must outlive this host.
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
    void showWait(const QString &text) override { w_.overlays().showWait(text); }
    void hideWait() override { w_.overlays().hideWait(); }
    std::array<quint32, 16> markerPositions() override
    {
        std::array<quint32, 16> out{};
        if (h().markerSlots) {
            // The slots are fetched once into a local array, so all sixteen positions come from
            // the same call to the hook.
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
