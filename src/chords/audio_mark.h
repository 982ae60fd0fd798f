#pragma once
// One timed text entry of the lyric and chord tables: a syllable, a line
// break (a text holding a line feed) or a chord name, at a time in
// milliseconds of song time.

#include <QString>

struct AUDIO_MARK {
    quint32 pos = 0;
    QString text;

    bool operator==(const AUDIO_MARK &) const = default;
};

// The song book and the editor use the same layout under this name.
using TLyricMark = AUDIO_MARK;
