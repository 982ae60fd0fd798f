#pragma once
// The karaoke editor's block model: every syllable, line break and chord of
// the song becomes one block with a time in milliseconds of song time. These
// are the plain conversions between the lyric marks and the blocks, the
// ordering rules the blocks keep after every edit, and the editor's time
// helpers. The geometry (pixels), the document with its commands and the
// undo history build on this.
//
// Times handed in as 64-bit signed values are clamped to 0..EditorLengthMs
// before they are stored, so no arithmetic on them can wrap.
//
// Thread: UI thread (plain values; no shared state).

#include "chords/audio_mark.h"

#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

enum TBlockKind : quint8 { bkSyllable = 0, bkNewLine = 1, bkChord = 2 };

// How the timeline follows the cursor.
enum TScrollMode { smNone, smPage, smScroller };

// One block of the timeline.
struct TSylBlock {
    quint32 Pos = 0; // ms from the song start
    QString Text;    // syllable with its blanks, chord name, "$" for a line break
    TBlockKind Kind = bkSyllable;
    qint32 Lane = 0;      // syllable row 0..5; 0 for chords
    qint32 LineGroup = 0; // line breaks before this block (the display line)
    float X = 0;          // left edge in pixels (valid while measured)
    float W = 0;          // width in pixels
    float H = 0;          // height in pixels
    quint32 Uid = 0;      // identity inside one editor session (never saved); 0 = none
};

using TEditorBlocks = std::vector<TSylBlock>;

// Layout constants of the timeline (pixels unless named otherwise).
inline constexpr float kEditorRulerHeight = 28;
inline constexpr float kEditorChordLaneH = 32;
inline constexpr float kEditorLaneHeight = 34;
inline constexpr int kEditorMaxLanes = 6;
inline constexpr float kEditorMarginLeft = 40;
inline constexpr float kEditorMinBlockW = 18;
inline constexpr float kEditorBlockGap = 2;
inline constexpr quint32 kEditorSnapMs = 10;
inline constexpr quint32 kEditorChordSnapMs = 50;
inline constexpr double kEditorDefaultZoom = 0.15;
inline constexpr double kEditorMinZoom = 0.005;
inline constexpr double kEditorMaxZoom = 0.5;
inline constexpr int kEditorMaxUndo = 50;
// Longest texts an edit stores.
inline constexpr int kEditorMaxChordChars = 32;
inline constexpr int kEditorMaxSyllableChars = 100;

// The text a line-break block carries.
inline const QString kEditorNewLineText = QStringLiteral("$");

// (songSeconds + 1) x 1,000: the last time a block may take.
quint32 EditorLengthMs(quint32 songSeconds);
// ms limited to 0..lengthMs.
quint32 ClampEditorTime(qint64 ms, quint32 lengthMs);
// "m:ss.mmm" (83,456 ms gives "1:23.456").
QString FormatEditorTime(quint32 ms);

// Height of a new block of that kind.
float EditorBlockHeight(TBlockKind kind);
// A fresh block (Lane, LineGroup, X, W 0; H by kind; "$" for a line break).
TSylBlock MakeEditorBlock(quint32 pos, TBlockKind kind, const QString &text);

// Chords form one selection class; syllables and line breaks the other.
inline bool IsChordClass(const TSylBlock &b)
{
    return b.Kind == bkChord;
}
inline bool SameBlockClass(const TSylBlock &a, const TSylBlock &b)
{
    return IsChordClass(a) == IsChordClass(b);
}
// Same time, kind and text (how blocks are found again after a re-sort or an undo).
inline bool SameBlockContent(const TSylBlock &a, const TSylBlock &b)
{
    return a.Pos == b.Pos && a.Kind == b.Kind && a.Text == b.Text;
}

// The lyric marks as blocks (replacing `blocks`): each mark's text is cut at
// carriage returns and line feeds into line breaks and syllables at the
// mark's time; a zero time after a non-zero one ends the list; a mark with an
// empty text makes no block.
void MarksToBlocks(std::span<const TLyricMark> marks, TEditorBlocks &blocks);
// Appends one chord block per mark whose text, trimmed of blanks, is not empty.
void AppendChordBlocks(std::span<const TLyricMark> chords, TEditorBlocks &blocks);

// Stable sort by Pos: blocks at the same time keep their order.
void SortBlocks(TEditorBlocks &blocks);
// LineGroup := line breaks before each block (a break belongs to the line it ends).
void AssignLineGroups(TEditorBlocks &blocks);

// The blocks back as marks, in block order, leaving out blocks after
// maxPos: `lyrics` gets syllables (their text) and line breaks ("\n"),
// `chords` the chord blocks. This is what the preview shows and what the
// writers save.
void BlocksToMarks(const TEditorBlocks &blocks, std::vector<TLyricMark> &lyrics,
                   std::vector<TLyricMark> &chords, quint32 maxPos = 0xFFFFFFFFu);

// First block with the same time, kind and text as
// `like` whose index is not in `exclude`; -1 when none.
int FindSameBlock(const TEditorBlocks &blocks, const TSylBlock &like, const std::vector<int> &exclude = {});
