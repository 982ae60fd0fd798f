#pragma once
// Tap synchronisation of the karaoke editor: the typed (or loaded) lyrics or
// chords are cut into pieces (lines, words or syllables), the song plays and
// every tap gives the next piece the song position of that moment. At the
// end the tapped pieces become timeline blocks of the editor's document in
// one undo step, replacing the lyrics or chords or merged with them.
//
// The cutting functions are plain text rules; TTapSyncRecorder keeps the
// pieces, the taps and the modes. The window asks the questions, shows the
// pieces in its sync view, reads the engine position at each tap, seeks the
// song when a tap is taken back, and calls EndSync.
//
// Thread: UI thread.

#include "karaoke/editor/editor_model.h"
#include "karaoke/synctext/sync_text_layout.h"

#include <QString>
#include <QStringList>

#include <vector>

class TKaraokeEditorDoc;

// One piece to tap is the sync view's TSyncBlock: text, or a line break
// between pieces (never tapped by itself).
inline bool operator==(const TSyncBlock &a, const TSyncBlock &b)
{
    return a.Text == b.Text && a.IsNewLine == b.IsNewLine;
}
using TSyncBlocks = std::vector<TSyncBlock>;

enum class TSyncCutMode { Line, Word, Syllable };

// The line length above which the window offers to wrap the pieces.
inline constexpr int kSyncWrapLimit = 50;

// Every line trimmed on the left; blank lines removed at the start and the end.
QStringList TrimLyricsInput(const QStringList &lines);
// True when some line is longer than limit characters.
bool HasLongLines(const QStringList &lines, int limit = kSyncWrapLimit);

// The words of a line: every word but the last keeps its one trailing blank;
// a second blank in a row is a word of its own.
QStringList SplitWords(const QString &line);
// The syllables of one word (Italian rules); trailing punctuation and the
// trailing blank go with the last syllable; a word of punctuation and blanks
// only is one piece.
QStringList SplitSyllablesOfWord(const QString &word);

// The pieces of the memo lines. Chord mode: every non-blank line trimmed, no
// line breaks. Lyrics: the line, its words or its syllables, each line
// followed by a line break except the last line of a new (not merged)
// synchronisation.
TSyncBlocks BuildSyncBlocks(const QStringList &lines, TSyncCutMode mode, bool chordMode, bool appendMode);

// Re-breaks the pieces so that no line of pieces grows past limit characters
// where a piece boundary (or a blank inside a long piece) allows it.
TSyncBlocks WrapSyncBlocks(const TSyncBlocks &blocks, int limit = kSyncWrapLimit);

// The memo text for a new synchronisation: the lyric blocks' texts joined
// into lines (a line break ends a line), trimmed on the right.
QStringList LyricsAsText(const TEditorBlocks &blocks);
// The chord blocks' texts, one per line.
QStringList ChordsAsText(const TEditorBlocks &blocks);

// The pieces, the taps and the modes of one synchronisation.
class TTapSyncRecorder {
public:
    // A prepared synchronisation (not armed); the pieces may be rebuilt
    // until Arm.
    void Prepare(bool chordMode, bool appendMode);
    void SetBlocks(TSyncBlocks blocks);
    const TSyncBlocks &Blocks() const { return FBlocks; }
    bool ChordMode() const { return FChordMode; }
    bool AppendMode() const { return FAppendMode; }

    // Starts recording: index 0, one time slot per piece. False when there
    // is no piece (nothing armed).
    bool Arm();
    bool Armed() const { return FArmed; }
    // The next piece to tap.
    int Index() const { return FIndex; }
    const std::vector<quint32> &Timestamps() const { return FTimestamps; }
    bool CanUndo() const { return FArmed && FIndex > 0; }
    bool Completed() const { return FIndex >= static_cast<int>(FBlocks.size()); }

    struct TapResult {
        bool recorded = false;
        int current = -1;       // the piece just tapped (the sync view's current piece)
        bool completed = false; // every piece is tapped: the window ends the synchronisation
    };
    // Records timeMs (the song position at the tap) for the next piece; the
    // line breaks right after it take the same time.
    TapResult Tap(quint32 timeMs);

    struct UndoResult {
        bool undone = false;
        int current = -1;   // the last piece still tapped (-1 none)
        quint32 seekMs = 0; // where the window seeks the song: that piece's time, 0 when none
    };
    // Takes back the last tapped piece (and the line breaks before the next one).
    UndoResult UndoTap();

    // Turns the tapped pieces into blocks of the document as one undo step
    // (nothing changes when no piece was tapped), then clears the selection
    // and puts the cursor at 0, and closes the synchronisation. True when
    // the blocks changed.
    bool EndSync(TKaraokeEditorDoc &doc);
    // Closes the synchronisation without touching the document.
    void Reset();

private:
    TSyncBlocks FBlocks;
    std::vector<quint32> FTimestamps;
    int FIndex = 0;
    bool FArmed = false;
    bool FChordMode = false;
    bool FAppendMode = false;
};
