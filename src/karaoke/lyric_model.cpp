/*
 * Finds what is sung or sounding at a song position, and rebuilds or empties the tables behind
 * those answers. SungTextAt and ChordIndexAt scan from the start on each call, so they also work
 * after a jump back. The two progress functions only move their cursor forward, so the caller must
 * reset it after such a jump. The scans stop at the first entry not yet reached and so need
 * ascending times.
 */
#include "karaoke/lyric_model.h"

#include "common/player_state.h"

#include <algorithm>

namespace {

// The waiting time to the next entry: 1 when it is outside 1 s..120 s.
quint32 waitingTime(quint32 next, quint32 positionMs)
{
    const quint32 d = next - positionMs; // unsigned: a time already past is huge
    // Both limits count as inside. A wait of 3000 ms at factor 1.5 shows as 2000.
    if (d < 1000 || d > 120000)
        return 1;
    const double factor = TempoFactor > 0.0 ? TempoFactor : 1.0;
    return static_cast<quint32>(d / factor);
}

} // namespace

void SungTextAt(const LyricModel &model, quint32 positionMs, LyricCursor &cursor)
{
    int line = 0;
    QString &text = cursor.SungText;
    text.clear();
    for (const AUDIO_MARK &m : model.AudioMarks) {
        if (m.pos >= positionMs)
            break;
        if (m.text.contains(QLatin1Char('\n'))) {
            ++line;
            text = m.text;
            text.remove(QLatin1Char('\n'));
        } else {
            text += m.text;
        }
    }
    cursor.CurrentLine = line;
}

int ChordIndexAt(const ChordTrack &chords, quint32 positionMs)
{
    int i = 0;
    // Stops at the first chord not yet reached, so the one before it is sounding.
    while (i < kChordTableSize - 1 && chords.ChordMarks[i].pos < positionMs)
        ++i;
    return std::max(i - 1, 0);
}

quint32 MelodyProgressTime(const LyricModel &model, quint32 positionMs, LyricCursor &cursor)
{
    quint32 result = 0;
    const std::vector<quint32> &times = model.SyllableTimes;
    const int length = static_cast<int>(times.size());
    int &at = cursor.SyllableCursor;
    if (at < 0)
        at = 0;
    // Each step overwrites the result, so only the last counts. From cursor 0 with times 0, 1000
    // and 4000, position 1200 moves it to 2 and gives 2800 at factor 1.
    while (at < length - 1 && times[static_cast<size_t>(at)] < positionMs) {
        result = waitingTime(times[static_cast<size_t>(at) + 1], positionMs);
        ++at;
    }
    return result;
}

quint32 ChordProgressTime(const ChordTrack &chords, quint32 positionMs, LyricCursor &cursor)
{
    quint32 result = 0;
    int &at = cursor.ChordCursor;
    if (at < 0)
        at = 0;
    // With no chords this is -1 and the loop never runs.
    const int last = std::min(chords.ChordMarkCount, kChordTableSize) - 1;
    while (at < last && chords.ChordMarks[at].pos < positionMs) {
        result = waitingTime(chords.ChordMarks[at + 1].pos, positionMs);
        ++at;
    }
    return result;
}

void BuildSyllableTimes(LyricModel &model)
{
    std::vector<quint32> &times = model.SyllableTimes;
    // Sized for the worst case, then cut to the syllables found; slot 0 stays 0.
    times.assign(model.AudioMarks.size() + 1, 0);
    size_t k = 0;
    for (const AUDIO_MARK &m : model.AudioMarks) {
        if (m.text.isEmpty() || m.text == QLatin1String("\n") || m.text == QLatin1String("\r"))
            continue;
        times[++k] = m.pos;
    }
    times.resize(k + 1);
}

void ClearAudioMarks(LyricModel &model)
{
    for (AUDIO_MARK &m : model.AudioMarks) {
        m.pos = 0;
        m.text.clear();
    }
}

void RemoveLineBreaks(LineTextTable &lines, int count)
{
    const int n = std::min(count, LineTextTable::kSize);
    for (int i = 0; i < n; ++i) {
        lines.update(i, [](QString &s) {
            s.remove(QStringLiteral("\r\n"));
            s.remove(QLatin1Char('\r'));
            s.remove(QLatin1Char('\n'));
        });
    }
}

void ResetLyricModel(LyricModel &model)
{
    model.AudioMarks.clear();
    model.AudioMarkCount = 0;
    model.LineTexts.clear();
    model.SyllableTimes.clear();
    ResetChordTrack(model);
}
