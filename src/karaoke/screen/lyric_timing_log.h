#pragma once
// The outside check of the lyric timing: with the developer log on, each
// change of the syllable sung on the main lyrics screen goes to the log once,
// with the monotonic clock (CLOCK_MONOTONIC, microseconds) and the song
// position the screen shows, so that a recording of the sound server stamped
// with the same clock can be laid against it.
//
// Thread: UI thread (the main timer's tick); never a render thread.

#include "karaoke/lyric_model.h"

#include <QString>

// The syllable the screen shows: the number of marks sung at `positionMs`
// (0 before the first), read as SungTextAt reads them.
int SungSyllableAt(const LyricModel &model, quint32 positionMs);

// Tells each change of the sung syllable once.
class SungSyllableWatch {
public:
    // True when `syllable` differs from the one seen last.
    bool changed(int syllable);
    // A new song: nothing sung yet.
    void reset() { last_ = 0; }

private:
    int last_ = 0;
};

// CLOCK_MONOTONIC in microseconds.
qint64 MonotonicMicros();

// "lyric syllable N at_ms P mono_us T".
QString SyllableLogText(int syllable, quint32 atMs, qint64 monoUs);
