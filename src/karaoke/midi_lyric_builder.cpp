#include "karaoke/midi_lyric_builder.h"

#include "chords/chord_marks.h"
#include "karaoke/lyric_model.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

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

bool isSlash(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool isLineMark(QChar c)
{
    return isSlash(c) || c == QLatin1Char('<') || c == QLatin1Char('>');
}

// Where a slash or backslash that ends an event lies (only blanks and line
// breaks after it, some text before it), or -1. Such a slash is a line mark
// for the event that follows.
qsizetype trailingSlashAt(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t') ||
                       isBreakChar(text.at(end - 1))))
        --end;
    return end > 1 && isSlash(text.at(end - 1)) ? end - 1 : -1;
}

// A chord ("%") or an information line ("@"): the event adds no text.
bool addsNoText(const QString &text)
{
    return text.startsWith(QLatin1Char('%')) || text.startsWith(QLatin1Char('@'));
}

bool endsLine(const QString &text)
{
    return !text.isEmpty() && isBreakChar(text.back());
}

bool onlyBreakChars(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isBreakChar);
}

// Where the syllable of an event lies, without a line mark or line breaks
// before it and line breaks after it.
struct SyllableSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - start; }
};

SyllableSpan syllableSpan(const QString &text)
{
    SyllableSpan span{0, text.size()};
    if (span.start < span.end && isLineMark(text.at(span.start)))
        ++span.start;
    while (span.start < span.end && isBreakChar(text.at(span.start)))
        ++span.start;
    while (span.end > span.start && isBreakChar(text.at(span.end - 1)))
        --span.end;
    if (span.end - 1 > span.start && trailingSlashAt(text) == span.end - 1)
        --span.end;
    return span;
}

// True when the event begins a new line: a line mark or a line break before
// its syllable, or a carriage return inside it.
bool beginsLine(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (isLineMark(text.front()) || (isBreakChar(text.front()) && !onlyBreakChars(text)))
        return true;
    return !endsLine(text) && text.contains(QLatin1Char('\r'));
}

// The marks one pass reads, in time order.
using PassMarks = std::vector<const TMidiMark *>;

// The track a pass reads; -1 without marks.
int lyricTrackOf(const TMidiMarks &marks, TMidiMarkType type)
{
    std::vector<int> tracks;
    for (const TMidiMark &m : marks.marks(type))
        tracks.push_back(m.track);
    return TrackHoldingMost(tracks, -1);
}

PassMarks passMarks(const TMidiMarks &marks, TMidiMarkType type, int track)
{
    PassMarks out;
    for (const TMidiMark &m : marks.marks(type)) {
        if (static_cast<int>(out.size()) >= kMaxMarksRead)
            break;
        if (m.track == track)
            out.push_back(&m);
    }
    return out;
}

// Files that give each syllable an event of its own with no blank between
// words mark a word that goes on with a trailing hyphen ("ac-" "ci-" "dent").
// A file is read so only when none of its syllables begins or ends with a
// blank and at least one ends with a hyphen after some text.
bool usesHyphenConvention(const PassMarks &marks)
{
    bool hyphen = false;
    for (const TMidiMark *m : marks) {
        if (m->text.isEmpty() || addsNoText(m->text))
            continue;
        const SyllableSpan span = syllableSpan(m->text);
        if (span.size() == 0)
            continue;
        if (m->text.at(span.start).isSpace() || m->text.at(span.end - 1).isSpace())
            return false;
        if (span.size() > 1 && m->text.at(span.end - 1) == QLatin1Char('-'))
            hyphen = true;
    }
    return hyphen;
}

// The event texts of one pass. In the hyphen convention a trailing hyphen is
// dropped, and a syllable without one ends its word: the blank that follows
// it on screen is added to its text, unless the line ends after it.
std::vector<QString> eventTexts(const PassMarks &marks)
{
    const int n = static_cast<int>(marks.size());
    std::vector<QString> texts;
    texts.reserve(marks.size());
    for (const TMidiMark *m : marks)
        texts.push_back(m->text);
    if (!usesHyphenConvention(marks))
        return texts;
    // Walk backwards, so each syllable knows whether the next one stays on its line.
    bool nextOnLine = false;
    for (int i = n - 1; i >= 0; --i) {
        QString &text = texts[static_cast<size_t>(i)];
        if (text.isEmpty())
            continue;
        if (addsNoText(text)) {
            if (text.startsWith(QLatin1Char('@')) && endsLine(text))
                nextOnLine = false;
            continue;
        }
        const SyllableSpan span = syllableSpan(text);
        if (span.size() == 0) {
            nextOnLine = false; // a line mark or a line break of its own
            continue;
        }
        const bool onLine = !beginsLine(text); // read before a blank is added
        if (text.at(span.end - 1) == QLatin1Char('-')) {
            if (span.size() > 1)
                text.remove(span.end - 1, 1);
        } else if (nextOnLine && !endsLine(text) && trailingSlashAt(text) < 0) {
            text += QLatin1Char(' ');
        }
        nextOnLine = onLine;
    }
    return texts;
}

void addChord(LyricModel &model, quint32 pos, const QString &text)
{
    if (model.ChordMarkCount < kMaxChords &&
        model.ChordMarks.set(model.ChordMarkCount, AUDIO_MARK{pos, text}))
        ++model.ChordMarkCount;
}

void appendMark(LyricModel &model, quint32 pos, const QString &text)
{
    int &AudioMarkCount = model.AudioMarkCount;
    std::vector<AUDIO_MARK> &AudioMarks = model.AudioMarks;
    if (AudioMarkCount < 0 || AudioMarkCount >= static_cast<int>(AudioMarks.size()))
        return;
    AudioMarks[static_cast<size_t>(AudioMarkCount++)] = AUDIO_MARK{pos, text};
}

// Takes the text events that are chord names as chords. A file may hold its
// words in text events too; the words that read as chord names ("A", "Am",
// "Do", "La") are dropped unless the song writes its chords in their
// notation, which the majority of the chord names decides (the chord table
// holds one notation).
void addTextEventChords(LyricModel &model, const TMidiMarks &marks, MidiLyricSources *sources)
{
    int &ChordMarkCount = model.ChordMarkCount;
    ChordMarkTable &ChordMarks = model.ChordMarks;
    const int n = std::min(marks.count(mmText), kMaxMarksRead);
    std::vector<std::pair<const TMidiMark *, int>> chords;
    int letters = 0;
    int solfege = 0;
    const auto count = [&](int notation) {
        letters += notation < 0 ? 1 : 0;
        solfege += notation > 0 ? 1 : 0;
    };
    for (int i = 0; i < ChordMarkCount; ++i) {
        int notation = 0;
        if (IsChordName(ChordMarks[i].text, &notation))
            count(notation);
    }
    for (int i = 0; i < n; ++i) {
        const TMidiMark *m = marks.mark(mmText, i);
        int notation = 0;
        if (m && IsChordName(m->text, &notation)) {
            chords.emplace_back(m, notation);
            count(notation);
        }
    }
    const int dropped = solfege > letters ? -1 : 1;
    for (const auto &[m, notation] : chords) {
        if (ChordMarkCount >= kMaxChords)
            break;
        if (notation != dropped) {
            addChord(model, m->pos, m->text);
            if (sources)
                sources->events.push_back(m->event);
        }
    }
}

// One pass over the marks of one type, those of its lyric track.
void buildFromMarks(LyricLineBuilder &build, const TMidiMarks &marks, TMidiMarkType type,
                    MidiLyricSources *sources)
{
    LyricModel &model = build.model;
    const int track = lyricTrackOf(marks, type);
    const PassMarks list = passMarks(marks, type, track);
    const int n = static_cast<int>(list.size());
    model.AudioMarks.assign(static_cast<size_t>(2 * n + 1), AUDIO_MARK{});
    model.SyllableTimes.assign(static_cast<size_t>(n + 1), 0);
    model.AudioMarkCount = 0;
    build.CurrentLine = 0;
    build.LineBreakPending = false;
    build.SlashPending = false;
    if (sources) {
        sources->track = track;
        for (const TMidiMark *m : list)
            if (!m->text.startsWith(QLatin1Char('@')))
                sources->events.push_back(m->event);
    }
    const std::vector<QString> texts = eventTexts(list);
    QString line;
    size_t k = 0;
    // The line ended after a syllable of its own (a line break at the end of
    // the event that carried it).
    bool endedAfterSyllable = false;
    for (int i = 0; i < n; ++i) {
        const TMidiMark *m = list[static_cast<size_t>(i)];
        const QString &text = texts[static_cast<size_t>(i)];
        if (text.isEmpty())
            continue;
        const quint32 t = m->pos;
        if (text.at(0) == QLatin1Char('%') && model.ChordMarkCount < kMaxChords) {
            addChord(model, t, text.mid(1));
            continue;
        }
        QString newLine;
        bool lineBreak = false;
        const int lineBefore = build.CurrentLine;
        const bool wasPending = build.LineBreakPending;
        AppendLyricSyllable(build, line, text, newLine, lineBreak);
        // The syllable is what the event added to the line; an event that
        // began a new line adds the whole new line, even when it happens to
        // begin with the text of the line before.
        const bool sameLine = build.CurrentLine == lineBefore;
        QString syllable =
            (sameLine && !line.isEmpty() && newLine.startsWith(line)) ? newLine.mid(line.size()) : newLine;
        syllable.remove(QLatin1Char('\r'));
        syllable.remove(QLatin1Char('\n'));
        if (lineBreak) {
            // A line that ended after its last syllable turns with this
            // event, so that syllable is shown sung on its own line; any
            // other break is timed at the last mark before it.
            const bool turnsNow = (wasPending && endedAfterSyllable) || model.AudioMarkCount == 0;
            appendMark(model,
                       turnsNow ? t : model.AudioMarks[static_cast<size_t>(model.AudioMarkCount - 1)].pos,
                       QStringLiteral("\n"));
        }
        if (!syllable.isEmpty())
            appendMark(model, t, syllable);
        endedAfterSyllable = build.LineBreakPending && !syllable.isEmpty();
        if (newLine != line && !newLine.isEmpty() && !isBreakText(newLine) &&
            k + 1 < model.SyllableTimes.size())
            model.SyllableTimes[++k] = t;
        line = newLine;
    }
}

} // namespace

void AppendLyricSyllable(LyricLineBuilder &build, const QString &line, const QString &eventText,
                         QString &newLine, bool &lineBreak)
{
    int &CurrentLine = build.CurrentLine;
    bool &LineBreakPending = build.LineBreakPending;
    QString current = line;
    lineBreak = false;
    QString text = eventText;
    if (!addsNoText(text)) {
        // A slash that ended the event before is the line mark of this one,
        // unless this one begins a line of its own.
        if (build.SlashPending && !text.isEmpty() && !isLineMark(text.front()) && !isBreakChar(text.front()))
            text.prepend(QLatin1Char('/'));
        build.SlashPending = false;
        if (const qsizetype slash = trailingSlashAt(text); slash > 0) {
            text.remove(slash, 1);
            build.SlashPending = true;
        }
    }
    // The line ended after the previous event: this one begins the next.
    if (LineBreakPending) {
        ++CurrentLine;
        current.clear();
        LineBreakPending = false;
        lineBreak = true;
    }
    const QChar first = text.isEmpty() ? QChar() : text.at(0);
    // What follows line breaks at the start of the event (all of it when the
    // event holds nothing else).
    QString rest = text;
    if (first == QLatin1Char('%') || first == QLatin1Char('@')) {
        newLine = current;
    } else if (isLineMark(first)) {
        newLine = text.mid(1);
        ++CurrentLine;
        lineBreak = true;
    } else if (isBreakChar(first) && !onlyBreakChars(text)) {
        qsizetype lead = 0;
        while (isBreakChar(text.at(lead)))
            ++lead;
        rest = text.mid(lead);
        newLine = rest;
        ++CurrentLine;
        lineBreak = true;
    } else {
        newLine = current + text;
    }
    if (endsLine(text)) {
        // The line ends after this event's syllable, which stays on it.
        LineBreakPending = true;
    } else if (rest.contains(QLatin1Char('\r'))) {
        ++CurrentLine;
        newLine = text;
        newLine.remove(QLatin1Char('\r'));
        LineBreakPending = false;
        lineBreak = true;
    }
    build.model.LineTexts.set(CurrentLine, newLine);
}

int TrackHoldingMost(const std::vector<int> &eventTracks, int none)
{
    std::map<int, int> perTrack;
    for (int track : eventTracks)
        ++perTrack[track];
    int best = none;
    int most = 0;
    for (const auto &[track, count] : perTrack) {
        if (count > most) {
            best = track;
            most = count;
        }
    }
    return best;
}

int WrapLyricLines(LyricModel &model)
{
    std::vector<AUDIO_MARK> &AudioMarks = model.AudioMarks;
    int &AudioMarkCount = model.AudioMarkCount;
    LineTextTable &LineTexts = model.LineTexts;
    if (AudioMarkCount <= 0)
        return 0;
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
    return c;
}

int ReadMidiLyricMarks(LyricModel &model, const TMidiMarks &marks, int *lineCount, MidiLyricSources *sources)
{
    if (sources)
        *sources = MidiLyricSources{};
    LyricLineBuilder build{model};
    model.AudioMarkCount = 0;
    model.ChordMarkCount = 0;
    int result = 0;

    // Lyric pass: needs at least 11 lyric events.
    if (marks.mark(mmLyric, 10)) {
        buildFromMarks(build, marks, mmLyric, sources);
        // Few chords of their own: the chord names among the text events (at
        // least 21) are the chords.
        if (model.ChordMarkCount < 10 && marks.mark(mmText, 20))
            addTextEventChords(model, marks, sources);
        const int wrapped = WrapLyricLines(model);
        if (model.AudioMarkCount > 0)
            build.CurrentLine = wrapped;
        result = 1;
    }
    // Text pass: fewer than ten line breaks so far and at least 21 text events.
    if (build.CurrentLine < 10 && marks.mark(mmText, 20)) {
        buildFromMarks(build, marks, mmText, sources);
        if (model.ChordMarkCount < 10 && marks.mark(mmLyric, 20)) {
            const int n = std::min(marks.count(mmLyric), kMaxMarksRead);
            for (int i = 0; i < n && model.ChordMarkCount < kMaxChords; ++i) {
                const TMidiMark *m = marks.mark(mmLyric, i);
                if (m && m->text.startsWith(QLatin1Char('%'))) {
                    addChord(model, m->pos, m->text);
                    if (sources)
                        sources->events.push_back(m->event);
                }
            }
        }
        result = model.AudioMarkCount > 0 ? 2 : 1;
    }
    const int lines = WrapLyricLines(model);
    if (lineCount)
        *lineCount = model.AudioMarkCount > 0 ? lines : build.CurrentLine;

    // Chords gathered from two kinds of events are put back in time order
    // (a song without chords leaves its chord table unmade).
    if (model.ChordMarkCount < 2)
        return result;
    std::vector<AUDIO_MARK> chords(model.ChordMarks.begin(), model.ChordMarks.begin() + model.ChordMarkCount);
    if (!std::is_sorted(chords.begin(), chords.end(),
                        [](const AUDIO_MARK &a, const AUDIO_MARK &b) { return a.pos < b.pos; })) {
        std::stable_sort(chords.begin(), chords.end(),
                         [](const AUDIO_MARK &a, const AUDIO_MARK &b) { return a.pos < b.pos; });
        for (int i = 0; i < model.ChordMarkCount; ++i)
            model.ChordMarks.set(i, chords[static_cast<size_t>(i)]);
    }
    return result;
}

TKarType BuildMidiLyrics(LyricModel &model, const TMidiMarks &marks, bool *haveChords,
                         MidiLyricSources *sources)
{
    ClearChordMarks(model);
    model.SyllableTimes.clear();
    model.AudioMarks.clear();
    model.ChordMarkCount = 0;
    int lines = 0;
    int result = ReadMidiLyricMarks(model, marks, &lines, sources);
    if (model.ChordMarkCount > 0) {
        if (haveChords)
            *haveChords = true;
        NormalizeChordMarks(model, model.ChordMarkCount);
    }
    if (lines == 0)
        result = 0;
    RemoveLineBreaks(model.LineTexts, lines);
    return static_cast<TKarType>(result);
}
