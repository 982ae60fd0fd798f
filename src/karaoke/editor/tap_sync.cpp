/*
 * Cuts typed text into pieces, gives each a song time as the user taps, and turns the tapped ones
 * into document blocks. The text passes through TrimLyricsInput, BuildSyncBlocks and, for long
 * lines, WrapSyncBlocks before it reaches the recorder. There the order is Prepare, SetBlocks,
 * Arm, the taps and EndSync; Prepare empties the pieces and SetBlocks disarms, so neither can come
 * later. Once armed, FTimestamps runs parallel to FBlocks, and FIndex separates the tapped pieces
 * from the rest.
 */
#include "karaoke/editor/tap_sync.h"

#include "karaoke/editor/editor_document.h"
#include "karaoke/editor/italian_syllables.h"

#include <algorithm>

namespace {

const QChar kBlank = u' ';

bool isBlankLine(const QString &line)
{
    return line.trimmed().isEmpty();
}

// The right end is left alone, since a trailing blank belongs to the last word in SplitWords.
QString trimLeft(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    return line.mid(i);
}

QString trimRight(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

bool isTrailingPunctuation(QChar c)
{
    return QStringLiteral("!\"'),.:;?]}").contains(c);
}

TSyncBlock piece(const QString &text)
{
    return TSyncBlock{text, false};
}

TSyncBlock lineBreak()
{
    return TSyncBlock{QString(), true};
}

} // namespace

// Blank lines between others stay, as empty strings, and later become bare line breaks.
QStringList TrimLyricsInput(const QStringList &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines)
        out.append(trimLeft(line));
    while (!out.isEmpty() && isBlankLine(out.first()))
        out.removeFirst();
    while (!out.isEmpty() && isBlankLine(out.last()))
        out.removeLast();
    return out;
}

bool HasLongLines(const QStringList &lines, int limit)
{
    return std::any_of(lines.begin(), lines.end(), [limit](const QString &l) { return l.size() > limit; });
}

// Each piece ends just after a blank, so joining the pieces gives the line back. "a" and "b" with
// two blanks between them give "a ", " " and "b".
QStringList SplitWords(const QString &line)
{
    QStringList words;
    qsizetype from = 0;
    for (;;) {
        const qsizetype blank = line.indexOf(kBlank, from);
        if (blank < 0)
            break;
        words.append(line.mid(from, blank - from + 1));
        from = blank + 1;
    }
    if (from < line.size())
        words.append(line.mid(from));
    return words;
}

// The ending is set aside so the syllable rules see letters only at the end, then goes back on the
// last part. For "amore, " the rules get "amore"; if they return "a", "mo", "re", the result is
// "a", "mo", "re, ".
QStringList SplitSyllablesOfWord(const QString &word)
{
    QString rest = word;
    QString blank;
    if (rest.endsWith(kBlank)) {
        blank = kBlank;
        rest.chop(1);
    }
    qsizetype end = rest.size();
    while (end > 0 && isTrailingPunctuation(rest.at(end - 1)))
        --end;
    const QString kept = rest.mid(end);
    rest.truncate(end);
    if (rest.isEmpty())
        return word.isEmpty() ? QStringList() : QStringList{word};
    QStringList parts = SplitItalianSyllables(rest);
    // Falling back to the whole word loses no text and keeps last() off an empty list.
    if (parts.isEmpty())
        return {word};
    parts.last() += kept + blank;
    return parts;
}

TSyncBlocks BuildSyncBlocks(const QStringList &lines, TSyncCutMode mode, bool chordMode, bool appendMode)
{
    TSyncBlocks blocks;
    if (chordMode) {
        for (const QString &line : lines) {
            const QString chord = line.trimmed();
            if (!chord.isEmpty())
                blocks.push_back(piece(chord));
        }
        return blocks;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        switch (mode) {
        case TSyncCutMode::Line:
            if (!line.isEmpty())
                blocks.push_back(piece(line));
            break;
        case TSyncCutMode::Word:
            for (const QString &w : SplitWords(line))
                blocks.push_back(piece(w));
            break;
        case TSyncCutMode::Syllable:
            for (const QString &w : SplitWords(line))
                for (const QString &s : SplitSyllablesOfWord(w))
                    blocks.push_back(piece(s));
            break;
        }
        // An empty line has no piece but still gets its break. When merging, the last line needs
        // one too, or later lyrics already in the document would run on from it.
        if (appendMode || i + 1 < lines.size())
            blocks.push_back(lineBreak());
    }
    return blocks;
}

TSyncBlocks WrapSyncBlocks(const TSyncBlocks &blocks, int limit)
{
    TSyncBlocks out;
    out.reserve(blocks.size());
    qsizetype n = 0;
    for (const TSyncBlock &b : blocks) {
        if (b.IsNewLine) {
            out.push_back(b);
            n = 0;
            continue;
        }
        // Only a piece longer than the limit is cut at its blanks; a single word that long stays
        // whole.
        const QStringList parts = b.Text.size() > limit ? SplitWords(b.Text) : QStringList{b.Text};
        for (const QString &part : parts) {
            // With limit 50 and pieces of 30, 15 and 10 characters, the third would make 55, so a
            // break goes before it and the count restarts at 10. Testing n > 0 avoids a break on a
            // line that is still empty.
            if (n > 0 && n + part.size() > limit) {
                out.push_back(lineBreak());
                n = 0;
            }
            out.push_back(piece(part));
            n += part.size();
        }
    }
    return out;
}

QStringList LyricsAsText(const TEditorBlocks &blocks)
{
    QStringList lines;
    QString line;
    // Tells whether text is waiting for its line break, so a final break adds no empty line, while
    // two breaks in a row do give one.
    bool open = false;
    for (const TSylBlock &b : blocks) {
        if (b.Kind == bkChord)
            continue;
        if (b.Kind == bkNewLine) {
            lines.append(trimRight(line));
            line.clear();
            open = false;
            continue;
        }
        line += b.Text;
        open = true;
    }
    if (open)
        lines.append(trimRight(line));
    return lines;
}

QStringList ChordsAsText(const TEditorBlocks &blocks)
{
    QStringList lines;
    for (const TSylBlock &b : blocks)
        if (b.Kind == bkChord)
            lines.append(b.Text);
    return lines;
}

void TTapSyncRecorder::Prepare(bool chordMode, bool appendMode)
{
    // Reset also clears both modes, so it must run before they are set.
    Reset();
    FChordMode = chordMode;
    FAppendMode = appendMode;
}

void TTapSyncRecorder::SetBlocks(TSyncBlocks blocks)
{
    FBlocks = std::move(blocks);
    FIndex = 0;
    FArmed = false;
    FTimestamps.clear();
}

bool TTapSyncRecorder::Arm()
{
    if (FBlocks.empty())
        return false;
    FArmed = true;
    FIndex = 0;
    // Arming again discards earlier taps and starts from the first piece.
    FTimestamps.assign(FBlocks.size(), 0);
    return true;
}

TTapSyncRecorder::TapResult TTapSyncRecorder::Tap(quint32 timeMs)
{
    TapResult r;
    const int count = static_cast<int>(FBlocks.size());
    if (!FArmed || FIndex >= count)
        return r;
    const int k = FIndex;
    FTimestamps[static_cast<size_t>(FIndex)] = timeMs;
    ++FIndex;
    // With "la ", a break and "mi", a tap at 1200 fills the first two slots with 1200 and leaves
    // FIndex at 2, on "mi".
    while (FIndex < count && FBlocks[static_cast<size_t>(FIndex)].IsNewLine) {
        FTimestamps[static_cast<size_t>(FIndex)] = timeMs;
        ++FIndex;
    }
    r.recorded = true;
    r.current = k;
    r.completed = FIndex >= count;
    return r;
}

TTapSyncRecorder::UndoResult TTapSyncRecorder::UndoTap()
{
    UndoResult r;
    if (!CanUndo())
        return r;
    // Steps back over breaks to the piece that was tapped, then k looks for the tapped text before
    // it. With "la ", a break and "mi" all tapped, FIndex goes from 3 to 2 and k from 1 to 0, so
    // the song seeks to the time of "la ". Times at and after FIndex stay in place but are
    // overwritten by the next taps.
    --FIndex;
    while (FIndex >= 1 && FBlocks[static_cast<size_t>(FIndex)].IsNewLine)
        --FIndex;
    int k = FIndex - 1;
    while (k > 0 && FBlocks[static_cast<size_t>(k)].IsNewLine)
        --k;
    r.undone = true;
    r.current = k;
    r.seekMs = k >= 0 ? FTimestamps[static_cast<size_t>(k)] : 0;
    return r;
}

void TTapSyncRecorder::Reset()
{
    FBlocks.clear();
    FTimestamps.clear();
    FIndex = 0;
    FArmed = false;
    FChordMode = false;
    FAppendMode = false;
}

bool TTapSyncRecorder::EndSync(TKaraokeEditorDoc &doc)
{
    bool changed = false;
    // Pieces not yet tapped are left out, so stopping early keeps what was done.
    const int tapped = std::min(FIndex, static_cast<int>(std::min(FBlocks.size(), FTimestamps.size())));
    if (tapped > 0) {
        const quint32 lengthMs = doc.EditorLengthMs();
        TEditorBlocks fresh;
        fresh.reserve(static_cast<size_t>(tapped));
        // Every tapped piece becomes a block at its own time. (No zero-time
        // cut-off here: a tap at 0 ms is a real time, sorted first.)
        for (int i = 0; i < tapped; ++i) {
            const TSyncBlock &b = FBlocks[static_cast<size_t>(i)];
            const quint32 pos = ClampEditorTime(FTimestamps[static_cast<size_t>(i)], lengthMs);
            if (FChordMode) {
                if (!b.IsNewLine && !b.Text.trimmed().isEmpty())
                    fresh.push_back(MakeEditorBlock(pos, bkChord, b.Text.trimmed()));
            } else if (b.IsNewLine) {
                fresh.push_back(MakeEditorBlock(pos, bkNewLine, QString()));
            } else if (!b.Text.isEmpty()) {
                fresh.push_back(MakeEditorBlock(pos, bkSyllable, b.Text));
            }
        }
        TEditorBlocks result;
        const TEditorBlocks &old = doc.Blocks();
        // Merging keeps all the old blocks. Otherwise new chords replace only the chords, and new
        // lyrics replace everything but the chords.
        if (FAppendMode) {
            result = old;
            result.insert(result.end(), fresh.begin(), fresh.end());
        } else if (FChordMode) {
            for (const TSylBlock &b : old)
                if (b.Kind != bkChord)
                    result.push_back(b);
            result.insert(result.end(), fresh.begin(), fresh.end());
        } else {
            result = std::move(fresh);
            for (const TSylBlock &b : old)
                if (b.Kind == bkChord)
                    result.push_back(b);
        }
        // Old chords are reset along with the new ones, before the groups are assigned.
        for (TSylBlock &b : result) {
            if (b.Kind == bkChord) {
                b.Lane = 0;
                b.LineGroup = 0;
            }
        }
        SortBlocks(result);
        AssignLineGroups(result);
        doc.ReplaceBlocks(std::move(result));
        changed = true;
    }
    // This part also runs when nothing was tapped. After a replacement an old index could point at
    // a different block.
    doc.ClearSelection();
    doc.SetSelectedIdx(-1);
    doc.SetCurrentPos(0);
    doc.Geometry().Invalidate();
    Reset();
    return changed;
}
