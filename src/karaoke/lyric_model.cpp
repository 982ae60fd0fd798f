#include "karaoke/lyric_model.h"

#include "common/player_state.h"

#include <algorithm>

std::vector<AUDIO_MARK> AudioMarks;
int AudioMarkCount = 0;
LineTextTable LineTexts;
int CurrentLine = 0;
QString SungText;
int LastDrawnLine = -1;
bool LineBreakPending = false;
std::vector<quint32> SyllableTimes;
int SyllableCursor = 0;
int ChordCursor = 0;

namespace {

// The waiting time to the next entry: 1 when it is outside 1 s..120 s.
quint32 waitingTime(quint32 next, quint32 positionMs)
{
    const quint32 d = next - positionMs; // unsigned: a time already past is huge
    if (d < 1000 || d > 120000)
        return 1;
    const double factor = TempoFactor > 0.0 ? TempoFactor : 1.0;
    return static_cast<quint32>(d / factor);
}

} // namespace

void SungTextAt(quint32 positionMs, QString &text)
{
    CurrentLine = 0;
    text.clear();
    for (const AUDIO_MARK &m : AudioMarks) {
        if (m.pos >= positionMs)
            break;
        if (m.text.contains(QLatin1Char('\n'))) {
            ++CurrentLine;
            text = m.text;
            text.remove(QLatin1Char('\n'));
        } else {
            text += m.text;
        }
    }
}

int ChordIndexAt(quint32 positionMs)
{
    int i = 0;
    while (i < kChordTableSize - 1 && ChordMarks[i].pos < positionMs)
        ++i;
    return std::max(i - 1, 0);
}

quint32 MelodyProgressTime(quint32 positionMs)
{
    quint32 result = 0;
    const int length = static_cast<int>(SyllableTimes.size());
    if (SyllableCursor < 0)
        SyllableCursor = 0;
    while (SyllableCursor < length - 1 && SyllableTimes[static_cast<size_t>(SyllableCursor)] < positionMs) {
        result = waitingTime(SyllableTimes[static_cast<size_t>(SyllableCursor) + 1], positionMs);
        ++SyllableCursor;
    }
    return result;
}

quint32 ChordProgressTime(quint32 positionMs)
{
    quint32 result = 0;
    if (ChordCursor < 0)
        ChordCursor = 0;
    const int last = std::min(ChordMarkCount, kChordTableSize) - 1;
    while (ChordCursor < last && ChordMarks[ChordCursor].pos < positionMs) {
        result = waitingTime(ChordMarks[ChordCursor + 1].pos, positionMs);
        ++ChordCursor;
    }
    return result;
}

void BuildSyllableTimes()
{
    SyllableTimes.assign(AudioMarks.size() + 1, 0);
    size_t k = 0;
    for (const AUDIO_MARK &m : AudioMarks) {
        if (m.text.isEmpty() || m.text == QLatin1String("\n") || m.text == QLatin1String("\r"))
            continue;
        SyllableTimes[++k] = m.pos;
    }
    SyllableTimes.resize(k + 1);
}

void ClearAudioMarks()
{
    for (AUDIO_MARK &m : AudioMarks) {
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

void ResetLyricModel()
{
    AudioMarks.clear();
    AudioMarkCount = 0;
    LineTexts.clear();
    CurrentLine = 0;
    SungText.clear();
    LastDrawnLine = -1;
    LineBreakPending = false;
    SyllableTimes.clear();
    SyllableCursor = 0;
    ChordCursor = 0;
    ClearChordMarks();
    ChordMarkCount = 0;
    ChordCount = 0;
    ChordNotationMode = -1;
}
