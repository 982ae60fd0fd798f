#include "karaoke/midi_lyric_builder.h"

#include "chords/chord_marks.h"
#include "karaoke/lyric_model.h"

#include <algorithm>

namespace {

constexpr int kMaxMarksRead = 8192;
constexpr int kMaxChords = 4096;

bool isBreakText(const QString &text)
{
    return text == QLatin1String("\n") || text == QLatin1String("\r");
}

bool isBreakChar(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

void addChord(quint32 pos, const QString &text)
{
    if (ChordMarkCount < kMaxChords && ChordMarks.set(ChordMarkCount, AUDIO_MARK{pos, text}))
        ++ChordMarkCount;
}

void appendMark(quint32 pos, const QString &text)
{
    if (AudioMarkCount < 0 || AudioMarkCount >= static_cast<int>(AudioMarks.size()))
        return;
    AudioMarks[static_cast<size_t>(AudioMarkCount++)] = AUDIO_MARK{pos, text};
}

// One pass over the marks of one type.
void buildFromMarks(const TMidiMarks &marks, TMidiMarkType type)
{
    const int n = std::min(marks.count(type), kMaxMarksRead);
    AudioMarks.assign(static_cast<size_t>(2 * n + 1), AUDIO_MARK{});
    SyllableTimes.assign(static_cast<size_t>(n + 1), 0);
    AudioMarkCount = 0;
    CurrentLine = 0;
    LineBreakPending = false;
    QString line;
    size_t k = 0;
    for (int i = 0; i < n; ++i) {
        const TMidiMark *m = marks.mark(type, i);
        if (!m || m->text.isEmpty())
            continue;
        const quint32 t = m->pos;
        const QString &text = m->text;
        if (text.at(0) == QLatin1Char('%') && ChordMarkCount < kMaxChords) {
            addChord(t, text.mid(1));
            continue;
        }
        QString newLine;
        bool lineBreak = false;
        const int lineBefore = CurrentLine;
        AppendLyricSyllable(line, text, newLine, lineBreak);
        // The syllable is what the event added to the line; an event that
        // began a new line adds the whole new line, even when it happens to
        // begin with the text of the line before.
        const bool sameLine = CurrentLine == lineBefore;
        QString syllable =
            (sameLine && !line.isEmpty() && newLine.startsWith(line)) ? newLine.mid(line.size()) : newLine;
        syllable.remove(QLatin1Char('\r'));
        syllable.remove(QLatin1Char('\n'));
        if (lineBreak)
            appendMark(AudioMarkCount > 0 ? AudioMarks[static_cast<size_t>(AudioMarkCount - 1)].pos : t,
                       QStringLiteral("\n"));
        if (!syllable.isEmpty())
            appendMark(t, syllable);
        if (newLine != line && !newLine.isEmpty() && !isBreakText(newLine) && k + 1 < SyllableTimes.size())
            SyllableTimes[++k] = t;
        line = newLine;
    }
}

} // namespace

void AppendLyricSyllable(const QString &line, const QString &text, QString &newLine, bool &lineBreak)
{
    QString current = line;
    lineBreak = false;
    if (LineBreakPending) {
        ++CurrentLine;
        current.clear();
        LineBreakPending = false;
    }
    const QChar first = text.isEmpty() ? QChar() : text.at(0);
    if (first == QLatin1Char('%') || first == QLatin1Char('@')) {
        newLine = current;
    } else if (first == QLatin1Char('/') || first == QLatin1Char('\\') || first == QLatin1Char('<') ||
               first == QLatin1Char('>')) {
        newLine = text.mid(1);
        ++CurrentLine;
        lineBreak = true;
    } else {
        newLine = current + text;
    }
    if (!text.isEmpty() && isBreakChar(text.back())) {
        LineBreakPending = true;
        lineBreak = true;
    } else if (text.contains(QLatin1Char('\r'))) {
        ++CurrentLine;
        newLine = text;
        newLine.remove(QLatin1Char('\r'));
        LineBreakPending = false;
        lineBreak = true;
    }
    LineTexts.set(CurrentLine, newLine);
}

void WrapLyricLines()
{
    if (AudioMarkCount <= 0)
        return;
    const int count = std::min(AudioMarkCount, static_cast<int>(AudioMarks.size()));
    std::vector<AUDIO_MARK> out;
    out.reserve(static_cast<size_t>(count));
    int c = 0;
    int s = 0;
    LineTexts.clear();
    for (int i = 0; i < count; ++i) {
        const AUDIO_MARK &mark = AudioMarks[static_cast<size_t>(i)];
        QString x = mark.text;
        if (isBreakText(x)) {
            out.push_back(mark);
            ++c;
            s = 0;
            continue;
        }
        if (!x.isEmpty() && isBreakChar(x.front())) {
            if (s > 0) {
                out.push_back(AUDIO_MARK{mark.pos, QStringLiteral("\n")});
                ++c;
                s = 0;
            }
            qsizetype lead = 0;
            while (lead < x.size() && isBreakChar(x.at(lead)))
                ++lead;
            x.remove(0, lead);
        }
        x.remove(QLatin1Char('\r'));
        x.remove(QLatin1Char('\n'));
        const int m = static_cast<int>(x.size());
        bool breakBefore = false;
        bool breakAfter = false;
        if (s >= MaxLineChars && m > 0) {
            if (x.front() == QLatin1Char(' ')) {
                breakBefore = out.empty() || !isBreakText(out.back().text);
            } else if (x.back() == QLatin1Char(' ')) {
                breakAfter = !(i + 1 < count && isBreakText(AudioMarks[static_cast<size_t>(i + 1)].text));
            }
        }
        if (breakBefore) {
            out.push_back(AUDIO_MARK{out.empty() ? mark.pos : out.back().pos, QStringLiteral("\n")});
            ++c;
            s = 0;
        }
        out.push_back(AUDIO_MARK{mark.pos, x});
        LineTexts.update(c, [&](QString &lineText) { lineText += x; });
        s += m;
        if (breakAfter) {
            out.push_back(AUDIO_MARK{mark.pos, QStringLiteral("\n")});
            ++c;
            s = 0;
        }
    }
    AudioMarks = std::move(out);
    AudioMarkCount = static_cast<int>(AudioMarks.size());
    CurrentLine = c;
}

int ReadMidiLyricMarks(const TMidiMarks &marks)
{
    LineBreakPending = false;
    AudioMarkCount = 0;
    ChordMarkCount = 0;
    CurrentLine = 0;
    int result = 0;

    // Lyric pass: needs at least 11 lyric events.
    if (marks.mark(mmLyric, 10)) {
        buildFromMarks(marks, mmLyric);
        // Few chords of their own: text events (at least 21) are the chords.
        if (ChordMarkCount < 10 && marks.mark(mmText, 20)) {
            const int n = std::min(marks.count(mmText), kMaxMarksRead);
            for (int i = 0; i < n && ChordMarkCount < kMaxChords; ++i) {
                const TMidiMark *m = marks.mark(mmText, i);
                if (m && !m->text.isEmpty())
                    addChord(m->pos, m->text);
            }
        }
        WrapLyricLines();
        result = 1;
    }
    // Text pass: fewer than ten line breaks so far and at least 21 text events.
    if (CurrentLine < 10 && marks.mark(mmText, 20)) {
        buildFromMarks(marks, mmText);
        if (ChordMarkCount < 10 && marks.mark(mmLyric, 20)) {
            const int n = std::min(marks.count(mmLyric), kMaxMarksRead);
            for (int i = 0; i < n && ChordMarkCount < kMaxChords; ++i) {
                const TMidiMark *m = marks.mark(mmLyric, i);
                if (m && m->text.startsWith(QLatin1Char('%')))
                    addChord(m->pos, m->text);
            }
        }
        result = AudioMarkCount > 0 ? 2 : 1;
    }
    WrapLyricLines();

    // Chords gathered from two kinds of events are put back in time order.
    std::vector<AUDIO_MARK> chords(ChordMarks.begin(), ChordMarks.begin() + ChordMarkCount);
    if (!std::is_sorted(chords.begin(), chords.end(),
                        [](const AUDIO_MARK &a, const AUDIO_MARK &b) { return a.pos < b.pos; })) {
        std::stable_sort(chords.begin(), chords.end(),
                         [](const AUDIO_MARK &a, const AUDIO_MARK &b) { return a.pos < b.pos; });
        for (int i = 0; i < ChordMarkCount; ++i)
            ChordMarks.set(i, chords[static_cast<size_t>(i)]);
    }
    return result;
}

TKarType BuildMidiLyrics(const TMidiMarks &marks, MidiSongSyncs *syncs)
{
    const AudioHandle stream = SongChannels[static_cast<size_t>(SongChannelIndex & 1)];
    if (syncs)
        syncs->removeSongSyncs(stream);
    ClearChordMarks();
    SyllableTimes.clear();
    AudioMarks.clear();
    ChordMarkCount = 0;
    int result = ReadMidiLyricMarks(marks);
    if (syncs)
        syncs->installSongSyncs(stream);
    if (ChordMarkCount > 0) {
        CurrentMedia.HaveChords = true;
        NormalizeChordMarks(ChordMarkCount);
    }
    if (CurrentLine == 0)
        result = 0;
    RemoveLineBreaks(LineTexts, CurrentLine);
    CurrentLine = 0;
    return static_cast<TKarType>(result);
}
