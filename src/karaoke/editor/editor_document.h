#pragma once
// The karaoke editor's document: the block array, the cursor, the selection
// (one "selected" block plus a multi-selection that never mixes chords with
// syllables and line breaks), the window-local clipboard, the movement lock,
// the undo history and the dirty flag, with every editing command as a plain
// method. The window asks questions (edit text, confirmations) itself and
// hands the answers in; the document never opens a box.
//
// After every method that changes blocks the array is sorted by time (stable),
// line groups are renumbered, the geometry is marked unmeasured and
// Revision() grows: the window then repaints, refreshes the preview and the
// status line. Every index handed in is bounds-checked; commands with nothing
// to act on do nothing and answer false/0. Every command that records an
// undo step also sets the dirty flag; LoadData and MarkSaved clear it.
//
// Thread: UI thread.

#include "karaoke/editor/editor_geometry.h"
#include "karaoke/editor/editor_model.h"
#include "karaoke/editor/editor_undo.h"

#include <QString>

#include <span>
#include <vector>

class TKaraokeEditorDoc {
public:
    TKaraokeEditorDoc();

    // ---- Loading -------------------------------------------------------
    // Blocks from the lyric marks and the chord marks (use the first
    // ChordCount entries); songSeconds gives EditorLengthMs. Empties the
    // selection, clipboard stays, undo history cleared, cursor 0, not dirty.
    void LoadData(std::span<const TLyricMark> marks, std::span<const TLyricMark> chords, quint32 songSeconds);

    const TEditorBlocks &Blocks() const { return FBlocks; }
    int BlockCount() const { return static_cast<int>(FBlocks.size()); }
    // The block at i, or nullptr when i is out of range.
    const TSylBlock *Block(int i) const;
    quint32 SongSeconds() const { return FSongSeconds; }
    quint32 EditorLengthMs() const { return ::EditorLengthMs(FSongSeconds); }
    // Grows on every change of the blocks (and of the selection: SelRevision).
    quint64 Revision() const { return FRevision; }
    quint64 SelRevision() const { return FSelRevision; }

    // The lyric and chord marks of the blocks (for the preview and saving;
    // saving passes EditorLengthMs() to drop blocks after it).
    void ToMarks(std::vector<TLyricMark> &lyrics, std::vector<TLyricMark> &chords,
                 quint32 maxPos = 0xFFFFFFFFu) const;

    // ---- Geometry ------------------------------------------------------
    TEditorGeometry &Geometry() { return FGeometry; }
    const TEditorGeometry &Geometry() const { return FGeometry; }
    // Measures the blocks when the geometry is not measured (the paint calls it).
    void EnsureMeasured(const EditorTextMeasure &measure);
    // Sets the zoom (clamped); true when it changed (the window re-sizes and repaints).
    bool SetZoom(double z);

    // ---- Cursor --------------------------------------------------------
    quint32 CurrentPos() const { return FCurrentPos; }
    // True when the position changed (nothing to do otherwise).
    bool SetCurrentPos(quint32 pos);

    // ---- Selection -----------------------------------------------------
    // The block last clicked (-1 none): the target of edits and single moves.
    int SelectedIdx() const { return FSelectedIdx; }
    // Out-of-range indexes become -1.
    void SetSelectedIdx(int i);
    // The multi-selection, in the order blocks were added.
    const std::vector<int> &Selection() const { return FSelection; }
    bool InSelection(int i) const;
    void ClearSelection();
    // Ctrl + click on block i: removes it when selected, else adds it when the
    // selection is empty or of its class; the selected block becomes i.
    void CtrlClick(int i);
    // Shift + click on block i with a selected block: the selection becomes
    // the blocks between the two of the selected block's class; i becomes the
    // selected block. False (nothing done) without a selected block.
    bool ShiftClick(int i);
    // The blocks whose rectangles meet the (normalised) rectangle, of the
    // class of the first of them, replace the selection (the marquee).
    void SelectInRect(const QRectF &rect);
    // Every block of the class of the selected block (or of the selection's
    // first block) when that is a chord, else every syllable and line break.
    void SelectAllOfKind();

    // ---- Dragging (the pointer calls these) -----------------------------
    // Starts a drag of block i at pointer x (no undo step yet).
    void BeginDrag(int i, double x);
    // Moves the dragged block (or the multi-selection by the pressed block's
    // snapped offset) for pointer x; a lone chord within 50 ms of a syllable
    // takes its time. The first call that changes a position records the
    // undo step. True when a position changed. Blocks are not re-sorted yet.
    bool DragTo(double x);
    // Ends the drag: re-sorts and finds the moved blocks again.
    void EndDrag();
    bool Dragging() const { return FDragging; }
    // Syllable the dragged chord is snapped to, or -1.
    int SnapTargetIdx() const { return FSnapTargetIdx; }

    // ---- Commands ------------------------------------------------------
    // A syllable "new", a line break, a chord "C" at the snapped cursor,
    // after blocks at the same time; the new block is selected.
    bool InsertSyllableAtCursor();
    bool InsertLineBreakAtCursor();
    bool InsertChordAtCursor();
    bool InsertBlock(int index, qint64 timeMs, TBlockKind kind, const QString &text);

    // The selected block is a syllable or chord (line breaks have no text to edit).
    bool CanEditSelected() const;
    QString SelectedText() const;
    enum class EditResult { NotEditable, Refused, Changed };
    // The confirmed answer of the edit box: leading "%" removed; empty, "$",
    // or a chord holding "$" refused (the undo step is still recorded);
    // cut to 32 characters for chords, 100 for syllables.
    EditResult EditSelectedText(const QString &answer);

    // The multi-selection when not empty, else the selected block.
    bool DeleteSelected();
    bool DeleteBlock(int i);
    bool DeleteSelection();

    // Copies the selection (or the selected block) with times relative to
    // the first; the number copied (0: nothing, clipboard unchanged).
    int CopySelection();
    bool HasClipboard() const { return !FClipboard.empty(); }
    const TEditorBlocks &Clipboard() const { return FClipboard; }
    // Inserts the clipboard at the cursor (never after EditorLengthMs); the
    // number pasted.
    int PasteClipboard();

    // Letters a-z / A-Z of the targeted syllables (the selection, else the
    // selected block, else all); chords and line breaks untouched.
    bool ConvertCase(bool upper);

    bool LockMoving() const { return FLockMoving; }
    void SetLockMoving(bool locked) { FLockMoving = locked; }
    void ToggleLockMoving() { FLockMoving = !FLockMoving; }

    enum class ArrowResult { Moved, Blocked, ScrollView, Nothing };
    // Left (direction < 0) or Right by 10 ms. ScrollView: nothing selected or
    // the single block cannot move (the window scrolls 20 px). Blocked: a
    // group member cannot move; nothing moved but the step was recorded.
    // A single moved block stays selected.
    ArrowResult ArrowMove(int direction);

    // Removes repeated line breaks and puts each break at three quarters of
    // the pause between its line's last syllable and the next line's first;
    // in the selected range when more than one non-chord block is selected.
    bool OptimizeLineBreaks();

    // Replaces all blocks (the end of a tap synchronisation), recording a step.
    void ReplaceBlocks(TEditorBlocks blocks);

    // ---- Preview -------------------------------------------------------
    // The non-chord block (click) or syllable (double click) nearest pos:
    // selected, cursor moved to it; its index or -1.
    int SelectNearestForPreview(quint32 pos, bool syllablesOnly);

    // ---- Undo ----------------------------------------------------------
    bool Undo();
    bool Redo();
    bool CanUndo() const { return FUndo.CanUndo(); }
    bool CanRedo() const { return FUndo.CanRedo(); }
    const TEditorUndoHistory &History() const { return FUndo; }

    // ---- Dirty flag ----------------------------------------------------
    bool IsDirty() const { return FDirty; }
    // After a successful save.
    void MarkSaved() { FDirty = false; }

private:
    TEditorSnapshot snapshot() const;
    void pushUndo();
    void restore(const TEditorSnapshot &state);
    void blocksChanged();
    void selectionChanged() { ++FSelRevision; }
    quint32 newUid() { return ++FNextUid; }
    void giveUids(TEditorBlocks &blocks);
    void selectionToUids(std::vector<quint32> &uids, quint32 &selectedUid) const;
    void selectionFromUids(const std::vector<quint32> &uids, quint32 selectedUid);
    int indexOfUid(quint32 uid) const;
    bool validIndex(int i) const { return i >= 0 && i < BlockCount(); }
    void dropInvalidSelection();

    TEditorBlocks FBlocks;
    TEditorGeometry FGeometry;
    TEditorUndoHistory FUndo;
    TEditorBlocks FClipboard;
    std::vector<int> FSelection;
    int FSelectedIdx = -1;
    quint32 FSongSeconds = 0;
    quint32 FCurrentPos = 0;
    bool FLockMoving = false;
    bool FDirty = false;
    quint64 FRevision = 0;
    quint64 FSelRevision = 0;
    quint32 FNextUid = 0;

    // Drag state.
    bool FDragging = false;
    bool FDragRecorded = false;
    TEditorSnapshot FDragBefore;
    double FDragStartX = 0;
    quint32 FDragOrigPos = 0;
    std::vector<std::pair<quint32, quint32>> FMultiDragOrig; // uid, Pos at the press
    int FSnapTargetIdx = -1;

    friend class TKaraokeEditorDocTestAccess;
};
