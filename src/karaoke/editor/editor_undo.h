#pragma once
// The karaoke editor's undo and redo history: whole snapshots of the block
// array with copies of the blocks that were in the multi-selection, at most
// 50 steps each way; a 51st step drops the oldest. Recording a new step
// empties the redo side.
//
// Thread: UI thread.

#include "karaoke/editor/editor_model.h"

#include <deque>
#include <optional>

struct TEditorSnapshot {
    TEditorBlocks Blocks;
    TEditorBlocks Selected; // copies of the multi-selection's blocks, in its order
};

class TEditorUndoHistory {
public:
    explicit TEditorUndoHistory(int maxSteps = kEditorMaxUndo) : FMax(maxSteps < 1 ? 1 : maxSteps) {}

    void Clear();
    // Records the state before an edit; empties the redo side.
    void Push(TEditorSnapshot state);
    // The state to restore, after storing `current` on the other side; none
    // when that side is empty.
    std::optional<TEditorSnapshot> Undo(TEditorSnapshot current);
    std::optional<TEditorSnapshot> Redo(TEditorSnapshot current);

    int UndoCount() const { return static_cast<int>(FUndo.size()); }
    int RedoCount() const { return static_cast<int>(FRedo.size()); }
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    int MaxSteps() const { return FMax; }

private:
    void pushBounded(std::deque<TEditorSnapshot> &side, TEditorSnapshot state);

    int FMax;
    std::deque<TEditorSnapshot> FUndo;
    std::deque<TEditorSnapshot> FRedo;
};
