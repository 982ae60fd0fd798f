#pragma once
// How often the main window's tick runs. While anything it follows moves (a
// song, the pre-listening stream, the end-of-song countdown, a held control,
// a panel that hides by itself) it runs every 100 ms. Once nothing has moved
// for two seconds it runs once a second, so that a program at rest is not
// woken ten times a second for labels that do not change; any input, a song
// start and a remote command bring the fast pace back at once.
//
// Thread: UI thread (plain values).

class TickPace {
public:
    static constexpr int kFastMs = 100;
    static constexpr int kRestMs = 1000;
    // Quiet fast ticks before the pace slows down.
    static constexpr int kQuietTicks = 20;

    // After a tick that saw something move (`moving`) or nothing: the
    // interval until the next one.
    int afterTick(bool moving);
    // Something may have changed what the tick shows; the fast pace again,
    // counting the quiet ticks from the start. True when the pace was slow.
    bool wake();
    int intervalMs() const { return resting() ? kRestMs : kFastMs; }
    bool resting() const { return quiet_ >= kQuietTicks; }

private:
    int quiet_ = 0;
};
