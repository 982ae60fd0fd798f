#pragma once
// Chord tracks for the tests: the given chord names one second apart.

#include "chords/chord_marks.h"

#include <QStringList>

namespace testchords {

inline void loadChords(ChordTrack &track, const QStringList &names)
{
    ClearChordMarks(track);
    for (int i = 0; i < names.size(); ++i)
        track.ChordMarks.set(i, AUDIO_MARK{quint32(1000 * i), names[i]});
    track.ChordMarkCount = static_cast<int>(names.size());
}

} // namespace testchords
