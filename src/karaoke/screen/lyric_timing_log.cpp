/*
 * Counts the lyric marks passed at a song position, reports changes of that count, and formats it
 * with a monotonic time stamp for the log.
 */
#include "karaoke/screen/lyric_timing_log.h"

#include <ctime>

int SungSyllableAt(const LyricModel &model, quint32 positionMs)
{
    int sung = 0;
    for (const AUDIO_MARK &m : model.AudioMarks) {
        // Marks at 0 and 500 give 1 at position 500 and 2 at 501.
        if (m.pos >= positionMs)
            break;
        ++sung;
    }
    return sung;
}

bool SungSyllableWatch::changed(int syllable)
{
    if (syllable == last_)
        return false;
    last_ = syllable;
    return true;
}

qint64 MonotonicMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

QString SyllableLogText(int syllable, quint32 atMs, qint64 monoUs)
{
    return QStringLiteral("lyric syllable %1 at_ms %2 mono_us %3").arg(syllable).arg(atMs).arg(monoUs);
}
