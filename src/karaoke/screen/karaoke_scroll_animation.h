#pragma once
// The scroll of the lyrics screen: a linear float animation of the vertical
// position of the rows' layout, from StartValue to StopValue over Duration
// seconds. It keeps no timer: the owner advances it with the time of an
// injected clock, and the value stays at StopValue once it has finished.
//
// The animation keeps how far it has run, not the value itself, so a new
// StartValue or StopValue (the rows laid out again for a new panel height)
// moves a scroll at rest to the new end at once.
//
// Thread: UI thread (the screen's).

#include <QtGlobal>

class KaraokeScrollAnimation {
public:
    double StartValue = 0.0;
    double StopValue = 0.0;
    double Duration = 0.0; // seconds

    // Puts the value at StartValue and runs from `nowMs`; a duration under
    // 1 ms lands on StopValue at once.
    void Start(qint64 nowMs);
    // Moves the value to where the animation is at `nowMs`.
    void Advance(qint64 nowMs);
    // Ends a running animation at StopValue.
    void Stop();
    // Stops without finishing and puts the value back at StartValue.
    void Reset();

    bool Running() const { return running_; }
    double Value() const { return StartValue + (StopValue - StartValue) * progress_; }

private:
    bool running_ = false;
    qint64 startMs_ = 0;
    double progress_ = 0.0; // 0 at StartValue, 1 at StopValue
};
