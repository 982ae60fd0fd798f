// The document's state keeping: loading, selection, dragging, undo and the
// preview's picks. The editing commands are in editor_commands.cpp.

#include "karaoke/editor/editor_document.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

TKaraokeEditorDoc::TKaraokeEditorDoc() = default;

const TSylBlock *TKaraokeEditorDoc::Block(int i) const
{
    // The pointer leads into the block array: an insert, erase, re-sort or restore makes it stale,
    // so it should not be kept across an edit.
    return validIndex(i) ? &FBlocks[static_cast<size_t>(i)] : nullptr;
}

void TKaraokeEditorDoc::LoadData(std::span<const TLyricMark> marks, std::span<const TLyricMark> chords,
                                 quint32 songSeconds)
{
    FSongSeconds = songSeconds;
    MarksToBlocks(marks, FBlocks);
    AppendChordBlocks(chords, FBlocks);
    // The chords were appended behind the lyrics, so the sort has to come before the line groups
    // are assigned along the array.
    SortBlocks(FBlocks);
    AssignLineGroups(FBlocks);
    for (TSylBlock &b : FBlocks)
        b.Uid = newUid();
    FSelection.clear();
    FSelectedIdx = -1;
    FCurrentPos = 0;
    // The old history holds blocks of the former song, which an Undo would otherwise bring back
    // into this one.
    FUndo.Clear();
    FDirty = false;
    FDragging = false;
    FDragRecorded = false;
    FMultiDragOrig.clear();
    FSnapTargetIdx = -1;
    FGeometry.Invalidate();
    ++FRevision;
    selectionChanged();
}

void TKaraokeEditorDoc::ToMarks(std::vector<TLyricMark> &lyrics, std::vector<TLyricMark> &chords,
                                quint32 maxPos) const
{
    BlocksToMarks(FBlocks, lyrics, chords, maxPos);
}

void TKaraokeEditorDoc::EnsureMeasured(const EditorTextMeasure &measure)
{
    // Measuring is repeated only after LoadData, blocksChanged or restore has invalidated the
    // geometry, so this can be called freely before drawing.
    if (!FGeometry.Measured())
        FGeometry.MeasureBlocks(FBlocks, measure);
}

bool TKaraokeEditorDoc::SetZoom(double z)
{
    return FGeometry.SetZoom(z);
}

bool TKaraokeEditorDoc::SetCurrentPos(quint32 pos)
{
    // The result tells whether the cursor moved. The song's length is not applied here; the insert
    // commands limit the time themselves.
    if (pos == FCurrentPos)
        return false;
    FCurrentPos = pos;
    return true;
}

// ---- Internal state keeping ------------------------------------------------

TEditorSnapshot TKaraokeEditorDoc::snapshot() const
{
    // The selection is saved as copies of its blocks, not as indexes, and restore looks them up by
    // content. The single selected block is not part of a snapshot.
    TEditorSnapshot s;
    s.Blocks = FBlocks;
    for (int i : FSelection)
        if (validIndex(i))
            s.Selected.push_back(FBlocks[static_cast<size_t>(i)]);
    return s;
}

void TKaraokeEditorDoc::pushUndo()
{
    // To be called before the edit, while the blocks are still in the state that Undo should bring
    // back.
    FUndo.Push(snapshot());
    FDirty = true;
}

int TKaraokeEditorDoc::indexOfUid(quint32 uid) const
{
    // 0 is reserved for "no block", as selectionToUids returns it when nothing is selected.
    if (uid == 0)
        return -1;
    for (int i = 0; i < BlockCount(); ++i)
        if (FBlocks[static_cast<size_t>(i)].Uid == uid)
            return i;
    return -1;
}

void TKaraokeEditorDoc::selectionToUids(std::vector<quint32> &uids, quint32 &selectedUid) const
{
    uids.clear();
    // The order is kept, because the first member decides the class of the whole selection in
    // CtrlClick and SelectAllOfKind.
    for (int i : FSelection)
        if (validIndex(i))
            uids.push_back(FBlocks[static_cast<size_t>(i)].Uid);
    selectedUid = validIndex(FSelectedIdx) ? FBlocks[static_cast<size_t>(FSelectedIdx)].Uid : 0;
}

void TKaraokeEditorDoc::selectionFromUids(const std::vector<quint32> &uids, quint32 selectedUid)
{
    FSelection.clear();
    if (!uids.empty()) {
        // A whole-song selection is common: look the blocks up once.
        QHash<quint32, int> where;
        where.reserve(BlockCount());
        for (int i = 0; i < BlockCount(); ++i)
            where.insert(FBlocks[static_cast<size_t>(i)].Uid, i);
        QSet<int> taken;
        for (quint32 uid : uids) {
            const auto it = where.constFind(uid);
            // Uids without a block are skipped, which is how deleted blocks leave the selection;
            // the set keeps a block from being entered twice.
            if (uid != 0 && it != where.constEnd() && !taken.contains(it.value())) {
                taken.insert(it.value());
                FSelection.push_back(it.value());
            }
        }
    }
    FSelectedIdx = indexOfUid(selectedUid);
    selectionChanged();
}

void TKaraokeEditorDoc::giveUids(TEditorBlocks &blocks)
{
    for (TSylBlock &b : blocks)
        b.Uid = newUid();
}

void TKaraokeEditorDoc::dropInvalidSelection()
{
    // The first occurrence of each index is kept, in the old order, so the member that decides the
    // class stays in front if it is still valid.
    std::vector<int> kept;
    for (int i : FSelection)
        if (validIndex(i) && std::find(kept.begin(), kept.end(), i) == kept.end())
            kept.push_back(i);
    FSelection.swap(kept);
    if (!validIndex(FSelectedIdx))
        FSelectedIdx = -1;
}

// Re-sorts and renumbers after an edit. The selection follows its blocks
// (by identity) through the re-sort; blocks that are gone leave it.
void TKaraokeEditorDoc::blocksChanged()
{
    // The indexes must already fit the present array: they are turned into uids before the sort
    // and back into indexes after it. An edit that erases or inserts has to correct or clear them
    // before coming here.
    std::vector<quint32> uids;
    quint32 selectedUid = 0;
    selectionToUids(uids, selectedUid);
    SortBlocks(FBlocks);
    AssignLineGroups(FBlocks);
    selectionFromUids(uids, selectedUid);
    FGeometry.Invalidate();
    ++FRevision;
}

void TKaraokeEditorDoc::restore(const TEditorSnapshot &state)
{
    FBlocks = state.Blocks;
    // Selected blocks are found again by time, kind and text, the first not
    // yet selected match each, so duplicates are taken in array order.
    FSelection.clear();
    for (const TSylBlock &b : state.Selected) {
        const int i = FindSameBlock(FBlocks, b, FSelection);
        if (i >= 0)
            FSelection.push_back(i);
    }
    FSelectedIdx = -1;
    // A drag under way is dropped, since its start times belong to the blocks just replaced;
    // DragTo then does nothing until the next BeginDrag.
    FDragging = false;
    FSnapTargetIdx = -1;
    FMultiDragOrig.clear();
    FGeometry.Invalidate();
    // Going back counts as a change as well, even when it leads to the state that was loaded.
    FDirty = true;
    ++FRevision;
    selectionChanged();
}

// ---- Selection -------------------------------------------------------------

void TKaraokeEditorDoc::SetSelectedIdx(int i)
{
    FSelectedIdx = validIndex(i) ? i : -1;
    selectionChanged();
}

bool TKaraokeEditorDoc::InSelection(int i) const
{
    return std::find(FSelection.begin(), FSelection.end(), i) != FSelection.end();
}

void TKaraokeEditorDoc::ClearSelection()
{
    // Only the multiple selection is emptied; the single selected block stays.
    FSelection.clear();
    selectionChanged();
}

void TKaraokeEditorDoc::CtrlClick(int i)
{
    if (!validIndex(i))
        return;
    dropInvalidSelection();
    auto it = std::find(FSelection.begin(), FSelection.end(), i);
    // A second click takes the block out again. A block of another class is not added, so a chord
    // clicked while syllables are selected leaves them alone, yet it still becomes the selected
    // block below.
    if (it != FSelection.end()) {
        FSelection.erase(it);
    } else if (FSelection.empty() || SameBlockClass(FBlocks[static_cast<size_t>(FSelection.front())],
                                                    FBlocks[static_cast<size_t>(i)])) {
        FSelection.push_back(i);
    }
    FSelectedIdx = i;
    selectionChanged();
}

bool TKaraokeEditorDoc::ShiftClick(int i)
{
    if (!validIndex(i) || !validIndex(FSelectedIdx))
        return false;
    const TSylBlock &anchor = FBlocks[static_cast<size_t>(FSelectedIdx)];
    const int lo = std::min(FSelectedIdx, i);
    const int hi = std::max(FSelectedIdx, i);
    std::vector<int> sel;
    // The block selected before the click sets the class. Blocks of another class inside the range
    // are left out, even the clicked one.
    for (int k = lo; k <= hi; ++k)
        if (SameBlockClass(FBlocks[static_cast<size_t>(k)], anchor))
            sel.push_back(k);
    FSelection.swap(sel);
    // The clicked block is the anchor of the next Shift-click: from 2 to 6 selects that range, and
    // a further click on 4 then selects 4 to 6.
    FSelectedIdx = i;
    selectionChanged();
    return true;
}

void TKaraokeEditorDoc::SelectInRect(const QRectF &rect)
{
    // A rectangle drawn upwards or to the left has negative sides, which would fail the
    // comparisons below.
    const QRectF r = rect.normalized();
    std::vector<int> sel;
    const TSylBlock *first = nullptr;
    for (int i = 0; i < BlockCount(); ++i) {
        const TSylBlock &b = FBlocks[static_cast<size_t>(i)];
        const double top = TEditorGeometry::BlockTop(b);
        const bool meets =
            b.X <= r.right() && b.X + b.W >= r.left() && top <= r.bottom() && top + b.H >= r.top();
        if (!meets)
            continue;
        if (!first)
            first = &b;
        // The first block met in array order sets the class, so a rectangle over an early chord
        // and later syllables selects chords only.
        if (SameBlockClass(b, *first))
            sel.push_back(i);
    }
    FSelection.swap(sel);
    dropInvalidSelection();
    selectionChanged();
}

void TKaraokeEditorDoc::SelectAllOfKind()
{
    if (FBlocks.empty())
        return;
    dropInvalidSelection();
    // Chords are chosen when the selected block, or failing that the first member of the
    // selection, is of the chord class; in the other cases all blocks outside that class are.
    bool chords = false;
    if (validIndex(FSelectedIdx) && IsChordClass(FBlocks[static_cast<size_t>(FSelectedIdx)]))
        chords = true;
    else if (!FSelection.empty() && IsChordClass(FBlocks[static_cast<size_t>(FSelection.front())]))
        chords = true;
    FSelection.clear();
    for (int i = 0; i < BlockCount(); ++i)
        if (IsChordClass(FBlocks[static_cast<size_t>(i)]) == chords)
            FSelection.push_back(i);
    selectionChanged();
}

// ---- Dragging --------------------------------------------------------------

void TKaraokeEditorDoc::BeginDrag(int i, double x)
{
    // Reset before the checks, so that a refused drag leaves nothing of an earlier one behind.
    FDragging = false;
    FMultiDragOrig.clear();
    FSnapTargetIdx = -1;
    if (!validIndex(i) || FLockMoving)
        return;
    dropInvalidSelection();
    FSelectedIdx = i;
    FDragging = true;
    FDragRecorded = false;
    // The state is taken at the press but recorded by DragTo only once a block really moves, so a
    // plain click makes no undo step.
    FDragBefore = snapshot();
    FDragStartX = x;
    FDragOrigPos = FBlocks[static_cast<size_t>(i)].Pos;
    // Start times are kept by uid, so that DragTo can work from them on each call instead of
    // adding up small moves.
    for (int k : FSelection)
        FMultiDragOrig.emplace_back(FBlocks[static_cast<size_t>(k)].Uid, FBlocks[static_cast<size_t>(k)].Pos);
}

bool TKaraokeEditorDoc::DragTo(double x)
{
    if (!FDragging || !validIndex(FSelectedIdx))
        return false;
    const quint32 length = EditorLengthMs();
    // The zoom is pixels per millisecond: 50 pixels at 0.1 are 500 ms. Measured from the start of
    // the drag, rounding errors do not add up.
    const double deltaMs = std::round((x - FDragStartX) / FGeometry.Zoom());
    // The pointer may be far outside the timeline: bound before converting.
    const double bounded = std::clamp(deltaMs, -static_cast<double>(std::numeric_limits<quint32>::max()),
                                      static_cast<double>(std::numeric_limits<quint32>::max()));
    const quint32 p =
        ClampEditorTime(static_cast<qint64>(FDragOrigPos) + static_cast<qint64>(bounded), length);
    quint32 c = TEditorGeometry::SnapTime(p);
    FSnapTargetIdx = -1;

    TSylBlock &dragged = FBlocks[static_cast<size_t>(FSelectedIdx)];
    // Only a chord dragged alone is drawn to syllables; in a group this would shift the other
    // members too. Of two equally near syllables the one earlier in the array wins.
    if (FSelection.empty() && dragged.Kind == bkChord) {
        int best = -1;
        qint64 bestDist = 0;
        for (int k = 0; k < BlockCount(); ++k) {
            const TSylBlock &b = FBlocks[static_cast<size_t>(k)];
            if (b.Kind != bkSyllable)
                continue;
            const qint64 d = std::llabs(static_cast<qint64>(b.Pos) - static_cast<qint64>(c));
            if (best < 0 || d < bestDist) {
                best = k;
                bestDist = d;
            }
        }
        if (best >= 0 && bestDist <= static_cast<qint64>(kEditorChordSnapMs)) {
            FSnapTargetIdx = best;
            c = FBlocks[static_cast<size_t>(best)].Pos;
        }
    }

    // New positions first, so the undo step is recorded only when one changes.
    std::vector<std::pair<int, quint32>> moves;
    if (!FSelection.empty() && !FMultiDragOrig.empty()) {
        // The group follows the snapped move of the grabbed block, each member counted from its
        // own start time and limited on its own.
        const qint64 offset = static_cast<qint64>(c) - static_cast<qint64>(FDragOrigPos);
        for (const auto &[uid, orig] : FMultiDragOrig) {
            const int k = indexOfUid(uid);
            if (k >= 0)
                moves.emplace_back(k, ClampEditorTime(static_cast<qint64>(orig) + offset, length));
        }
    } else {
        moves.emplace_back(FSelectedIdx, c);
    }
    bool changed = false;
    for (const auto &[k, pos] : moves)
        if (FBlocks[static_cast<size_t>(k)].Pos != pos)
            changed = true;
    // The flag makes the whole drag one undo step, however many moves it takes.
    if (changed && !FDragRecorded) {
        FUndo.Push(std::move(FDragBefore));
        FDragBefore = {};
        FDragRecorded = true;
        FDirty = true;
    }
    // The array is not re-sorted during the drag, so the selected index keeps naming the grabbed
    // block; X is set directly to spare a new measurement. EndDrag does the sorting.
    for (const auto &[k, pos] : moves) {
        TSylBlock &b = FBlocks[static_cast<size_t>(k)];
        b.Pos = pos;
        b.X = static_cast<float>(FGeometry.TimeToX(pos));
    }
    return changed;
}

void TKaraokeEditorDoc::EndDrag()
{
    if (!FDragging)
        return;
    FDragging = false;
    FSnapTargetIdx = -1;
    const bool group = !FSelection.empty();
    FDragBefore = {};
    FMultiDragOrig.clear();
    if (!FDragRecorded) {
        // A plain click: nothing moved, nothing to re-sort.
        return;
    }
    blocksChanged();
    // After a group drag only the group stays selected. This follows blocksChanged, which puts the
    // index back from the uid.
    if (group)
        FSelectedIdx = -1;
}

// ---- Preview ---------------------------------------------------------------

int TKaraokeEditorDoc::SelectNearestForPreview(quint32 pos, bool syllablesOnly)
{
    int best = -1;
    qint64 bestDist = 0;
    for (int k = 0; k < BlockCount(); ++k) {
        const TSylBlock &b = FBlocks[static_cast<size_t>(k)];
        // Without syllablesOnly line breaks can be picked too, but chords are not.
        if (syllablesOnly ? b.Kind != bkSyllable : b.Kind == bkChord)
            continue;
        const qint64 d = std::llabs(static_cast<qint64>(b.Pos) - static_cast<qint64>(pos));
        // On a tie the earlier block in the array stays: for blocks at 1000 and 1400, position
        // 1200 picks the one at 1000.
        if (best < 0 || d < bestDist) {
            best = k;
            bestDist = d;
        }
    }
    if (best < 0)
        return -1;
    FSelectedIdx = best;
    // The cursor goes to the block's own time, not to the position asked for.
    FCurrentPos = FBlocks[static_cast<size_t>(best)].Pos;
    selectionChanged();
    return best;
}

// ---- Undo ------------------------------------------------------------------

bool TKaraokeEditorDoc::Undo()
{
    // Asked first, so that the whole document is not copied when there is no step to take.
    if (!FUndo.CanUndo())
        return false;
    // The present state is handed over in exchange for the earlier one, so that Redo has something
    // to return to.
    std::optional<TEditorSnapshot> state = FUndo.Undo(snapshot());
    if (!state)
        return false;
    restore(*state);
    return true;
}

bool TKaraokeEditorDoc::Redo()
{
    if (!FUndo.CanRedo())
        return false;
    // The mirror of Undo: the state being left is handed in before restore replaces the blocks.
    std::optional<TEditorSnapshot> state = FUndo.Redo(snapshot());
    if (!state)
        return false;
    restore(*state);
    return true;
}
