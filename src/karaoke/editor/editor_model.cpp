/*
 * Turns lyric marks and chord marks into one list of timeline blocks and back again, with the time
 * helpers used around that. To build a list, MarksToBlocks goes first because it empties the list,
 * and AppendChordBlocks then adds the chords at the end. SortBlocks merges the two by time, and
 * AssignLineGroups must follow it, since it counts line breaks in list order. BlocksToMarks goes
 * the other way and keeps the order it finds.
 */
#include "karaoke/editor/editor_model.h"

#include <algorithm>
#include <limits>

quint32 EditorLengthMs(quint32 songSeconds)
{
    // Computed in 64 bits because the product can pass the 32-bit range: 4,294,967 seconds gives
    // 4,294,968,000, which is capped at 4,294,967,295.
    const quint64 ms = (static_cast<quint64>(songSeconds) + 1) * 1000;
    return ms > std::numeric_limits<quint32>::max() ? std::numeric_limits<quint32>::max()
                                                    : static_cast<quint32>(ms);
}

quint32 ClampEditorTime(qint64 ms, quint32 lengthMs)
{
    // Negative times must be caught before the cast; -10 would otherwise become 4,294,967,286.
    if (ms <= 0)
        return 0;
    if (ms >= static_cast<qint64>(lengthMs))
        return lengthMs;
    return static_cast<quint32>(ms);
}

QString FormatEditorTime(quint32 ms)
{
    // Minutes are not carried into hours, so 3,600,000 ms gives "60:00.000".
    return QString::asprintf("%u:%02u.%03u", ms / 60000, ms % 60000 / 1000, ms % 1000);
}

float EditorBlockHeight(TBlockKind kind)
{
    return kind == bkChord ? kEditorChordLaneH - 6 : kEditorLaneHeight - 6;
}

TSylBlock MakeEditorBlock(quint32 pos, TBlockKind kind, const QString &text)
{
    TSylBlock b;
    b.Pos = pos;
    b.Kind = kind;
    b.Text = kind == bkNewLine ? kEditorNewLineText : text;
    b.H = EditorBlockHeight(kind);
    return b;
}

void MarksToBlocks(std::span<const TLyricMark> marks, TEditorBlocks &blocks)
{
    blocks.clear();
    blocks.reserve(marks.size() * 2);
    bool seenTime = false;
    for (const TLyricMark &m : marks) {
        // Zero times at the start are kept: times 0, 0, 500, 0 use the first three marks.
        if (m.pos != 0)
            seenTime = true;
        else if (seenTime)
            break; // a zero time after real times ends the list
        // An empty text gives no block: it could be neither seen nor saved.
        const QString &t = m.text;
        qsizetype i = 0;
        while (i < t.size()) {
            const QChar c = t.at(i);
            // Breaks split the text but all parts share the mark's time: "a\r\nb" gives a
            // syllable, a line break and a syllable.
            if (c == u'\r' || c == u'\n') {
                // CR LF counts as one break; a lone CR or LF as one each.
                i += (c == u'\r' && i + 1 < t.size() && t.at(i + 1) == u'\n') ? 2 : 1;
                blocks.push_back(MakeEditorBlock(m.pos, bkNewLine, QString()));
                continue;
            }
            qsizetype end = i;
            while (end < t.size() && t.at(end) != u'\r' && t.at(end) != u'\n')
                ++end;
            blocks.push_back(MakeEditorBlock(m.pos, bkSyllable, t.mid(i, end - i)));
            i = end;
        }
    }
}

void AppendChordBlocks(std::span<const TLyricMark> chords, TEditorBlocks &blocks)
{
    for (const TLyricMark &m : chords) {
        const QString name = m.text.trimmed();
        if (name.isEmpty())
            continue;
        blocks.push_back(MakeEditorBlock(m.pos, bkChord, name));
    }
}

void SortBlocks(TEditorBlocks &blocks)
{
    // Blocks cut from one mark have equal times, so an unstable sort could put a line break before
    // the syllable it ends.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const TSylBlock &a, const TSylBlock &b) { return a.Pos < b.Pos; });
}

void AssignLineGroups(TEditorBlocks &blocks)
{
    qint32 group = 0;
    for (TSylBlock &b : blocks) {
        // The group is stored before it is raised: syllable, break, syllable get 0, 0, 1.
        b.LineGroup = group;
        if (b.Kind == bkNewLine)
            ++group;
    }
}

void BlocksToMarks(const TEditorBlocks &blocks, std::vector<TLyricMark> &lyrics,
                   std::vector<TLyricMark> &chords, quint32 maxPos)
{
    lyrics.clear();
    chords.clear();
    for (const TSylBlock &b : blocks) {
        // Skips instead of stopping, so the list need not be sorted.
        if (b.Pos > maxPos)
            continue;
        if (b.Kind == bkChord)
            chords.push_back({b.Pos, b.Text});
        else if (b.Kind == bkNewLine)
            lyrics.push_back({b.Pos, QStringLiteral("\n")});
        else
            lyrics.push_back({b.Pos, b.Text});
    }
}

int FindSameBlock(const TEditorBlocks &blocks, const TSylBlock &like, const std::vector<int> &exclude)
{
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
        if (!SameBlockContent(blocks[static_cast<size_t>(i)], like))
            continue;
        // Lets a caller tell identical blocks apart: with equals at 2 and 5, excluding 2 gives 5.
        if (std::find(exclude.begin(), exclude.end(), i) != exclude.end())
            continue;
        return i;
    }
    return -1;
}
