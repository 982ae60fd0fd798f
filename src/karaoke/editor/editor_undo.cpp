/*
 * Keeps two bounded stacks of snapshots with the newest at the back. Undo and Redo mirror each
 * other: each stores the current state on the opposite side and hands back the newest of its own.
 */
#include "karaoke/editor/editor_undo.h"

void TEditorUndoHistory::Clear()
{
    FUndo.clear();
    FRedo.clear();
}

void TEditorUndoHistory::pushBounded(std::deque<TEditorSnapshot> &side, TEditorSnapshot state)
{
    // FMax is at least 1, so the loop ends with room for the new step.
    while (static_cast<int>(side.size()) >= FMax)
        side.pop_front(); // the oldest step goes
    side.push_back(std::move(state));
}

void TEditorUndoHistory::Push(TEditorSnapshot state)
{
    pushBounded(FUndo, std::move(state));
    FRedo.clear();
}

std::optional<TEditorSnapshot> TEditorUndoHistory::Undo(TEditorSnapshot current)
{
    // Tested before anything is stored, so an undo with no steps leaves the redo side unchanged.
    if (FUndo.empty())
        return std::nullopt;
    pushBounded(FRedo, std::move(current));
    TEditorSnapshot back = std::move(FUndo.back());
    FUndo.pop_back();
    return back;
}

std::optional<TEditorSnapshot> TEditorUndoHistory::Redo(TEditorSnapshot current)
{
    if (FRedo.empty())
        return std::nullopt;
    pushBounded(FUndo, std::move(current));
    TEditorSnapshot back = std::move(FRedo.back());
    FRedo.pop_back();
    return back;
}
