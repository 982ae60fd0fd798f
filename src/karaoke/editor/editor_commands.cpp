// The karaoke editor's editing commands: insert, edit, delete, copy and
// paste, case change, arrow moves, line-break optimisation.

#include "karaoke/editor/editor_document.h"

#include <algorithm>
#include <cmath>

namespace {

// Index of the first block later than t (the end when none): a block
// inserted there goes after the blocks at the same time.
int IndexAfter(const TEditorBlocks &blocks, quint32 t)
{
    // Positions 100, 200, 200, 300 with t 200 give index 3. The scan relies on the blocks being in
    // time order.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].Pos > t)
            return static_cast<int>(i);
    return static_cast<int>(blocks.size());
}

QString AsciiCase(const QString &text, bool upper)
{
    // Only a-z and A-Z change; accented and non-Latin letters stay as they are, and the text keeps
    // its length.
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (upper && u >= u'a' && u <= u'z')
            c = QChar(static_cast<char16_t>(u - 32));
        else if (!upper && u >= u'A' && u <= u'Z')
            c = QChar(static_cast<char16_t>(u + 32));
    }
    return out;
}

} // namespace

// ---- Insert ----------------------------------------------------------------

bool TKaraokeEditorDoc::InsertBlock(int index, qint64 timeMs, TBlockKind kind, const QString &text)
{
    // The snapshot has to be taken before anything changes, since it copies the blocks as they
    // stand.
    pushUndo();
    TSylBlock b = MakeEditorBlock(ClampEditorTime(timeMs, EditorLengthMs()), kind, text);
    // The new block needs its identity before blocksChanged runs: a uid of 0 counts as no block,
    // and the selection would lose it in the re-sort.
    b.Uid = newUid();
    // BlockCount() itself is allowed and appends. The index is only a first placing, because
    // blocksChanged sorts by time afterwards.
    index = std::clamp(index, 0, BlockCount());
    // Indexes at and after the new block move up by one.
    for (int &i : FSelection)
        if (i >= index)
            ++i;
    FBlocks.insert(FBlocks.begin() + index, b);
    // Set after the insert, so that blocksChanged reads the new block's uid here and keeps that
    // block selected.
    FSelectedIdx = index;
    blocksChanged();
    return true;
}

bool TKaraokeEditorDoc::InsertSyllableAtCursor()
{
    // The cursor may stand past the end of the song, as SetCurrentPos sets no bound, so it is
    // limited before snapping. The index search uses the snapped time, which puts the new block
    // behind those already there.
    const quint32 t = TEditorGeometry::SnapTime(std::min(FCurrentPos, EditorLengthMs()));
    return InsertBlock(IndexAfter(FBlocks, t), t, bkSyllable, QStringLiteral("new"));
}

bool TKaraokeEditorDoc::InsertLineBreakAtCursor()
{
    const quint32 t = TEditorGeometry::SnapTime(std::min(FCurrentPos, EditorLengthMs()));
    return InsertBlock(IndexAfter(FBlocks, t), t, bkNewLine, kEditorNewLineText);
}

bool TKaraokeEditorDoc::InsertChordAtCursor()
{
    const quint32 t = TEditorGeometry::SnapTime(std::min(FCurrentPos, EditorLengthMs()));
    return InsertBlock(IndexAfter(FBlocks, t), t, bkChord, QStringLiteral("C"));
}

// ---- Edit ------------------------------------------------------------------

bool TKaraokeEditorDoc::CanEditSelected() const
{
    // Block gives null for an index of -1, so having no selected block also answers false.
    const TSylBlock *b = Block(FSelectedIdx);
    return b && b->Kind != bkNewLine;
}

QString TKaraokeEditorDoc::SelectedText() const
{
    const TSylBlock *b = Block(FSelectedIdx);
    return b ? b->Text : QString();
}

TKaraokeEditorDoc::EditResult TKaraokeEditorDoc::EditSelectedText(const QString &answer)
{
    if (!CanEditSelected())
        return EditResult::NotEditable;
    pushUndo();
    TSylBlock &b = FBlocks[static_cast<size_t>(FSelectedIdx)];
    QString text = answer;
    // A line break inside a text would split it when saved: keep one line.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    // A leading "%" marks a chord in MIDI lyrics; it is never stored.
    qsizetype n = 0;
    // "%%Am" is stored as "Am"; a text of only "%" signs becomes empty and is refused below.
    while (n < text.size() && text.at(n) == u'%')
        ++n;
    text.remove(0, n);
    // A syllable may contain the line-break text but not consist of it alone; a chord may not
    // contain it at all.
    if (text.isEmpty() || text == kEditorNewLineText)
        return EditResult::Refused;
    if (b.Kind == bkChord && text.contains(kEditorNewLineText))
        return EditResult::Refused;
    // Longer texts are cut to the limit of their kind, not refused.
    b.Text = text.left(b.Kind == bkChord ? kEditorMaxChordChars : kEditorMaxSyllableChars);
    blocksChanged();
    return EditResult::Changed;
}

// ---- Delete ----------------------------------------------------------------

bool TKaraokeEditorDoc::DeleteSelected()
{
    // Stale indexes go first, so that the test below sees live blocks only. A multiple selection
    // takes precedence over the single selected block.
    dropInvalidSelection();
    if (!FSelection.empty())
        return DeleteSelection();
    if (FSelectedIdx >= 0)
        return DeleteBlock(FSelectedIdx);
    return false;
}

bool TKaraokeEditorDoc::DeleteBlock(int i)
{
    if (!validIndex(i))
        return false;
    pushUndo();
    // The selected block passes to the block after the deleted one (the
    // last block when it was the last); other selections follow their blocks.
    quint32 selectedUid = 0;
    if (FSelectedIdx == i) {
        // Deleting index 2 of five selects the old block 3, which then sits at 2. Deleting the
        // sole block gives -1, hence uid 0 and no selected block.
        const int next = i + 1 < BlockCount() ? i + 1 : i - 1;
        selectedUid = validIndex(next) ? FBlocks[static_cast<size_t>(next)].Uid : 0;
    } else if (validIndex(FSelectedIdx)) {
        selectedUid = FBlocks[static_cast<size_t>(FSelectedIdx)].Uid;
    }
    // The selection is kept as uids because the erase shifts each index after i. The deleted
    // block's uid is not found again and so drops out. The selected uid was chosen above, so the
    // one returned here is not used.
    std::vector<quint32> uids;
    quint32 ignored = 0;
    selectionToUids(uids, ignored);
    FBlocks.erase(FBlocks.begin() + i);
    FSelection.clear();
    FSelectedIdx = -1;
    selectionFromUids(uids, selectedUid);
    blocksChanged();
    return true;
}

bool TKaraokeEditorDoc::DeleteSelection()
{
    dropInvalidSelection();
    if (FSelection.empty())
        return false;
    pushUndo();
    std::vector<int> doomed = FSelection;
    // Highest index first: an erase moves only the blocks behind it, so the smaller indexes still
    // to come stay right. For 1, 3 and 4 the order is 4, 3, 1. dropInvalidSelection has removed
    // duplicates, which would otherwise erase a neighbour.
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    for (int i : doomed)
        FBlocks.erase(FBlocks.begin() + i);
    FSelection.clear();
    FSelectedIdx = -1;
    blocksChanged();
    return true;
}

// ---- Clipboard -------------------------------------------------------------

int TKaraokeEditorDoc::CopySelection()
{
    dropInvalidSelection();
    std::vector<int> picks = FSelection;
    if (picks.empty() && FSelectedIdx >= 0)
        picks.push_back(FSelectedIdx);
    if (picks.empty())
        return 0;
    // The selection is in the order of clicking; sorting makes the front the earliest block, whose
    // time is the base.
    std::sort(picks.begin(), picks.end());
    const quint32 base = FBlocks[static_cast<size_t>(picks.front())].Pos;
    FClipboard.clear();
    for (int i : picks) {
        // Times are stored relative to the first copy: blocks at 1200 and 1500 become 0 and 300,
        // and a paste at 5000 puts them at 5000 and 5300.
        TSylBlock b = FBlocks[static_cast<size_t>(i)];
        // Blocks are in time order, so no copy lies before the first.
        b.Pos = b.Pos >= base ? b.Pos - base : 0;
        // A copy has no identity of its own; PasteClipboard gives a new uid each time, so repeated
        // pastes stay distinct.
        b.Uid = 0;
        FClipboard.push_back(b);
    }
    return static_cast<int>(FClipboard.size());
}

int TKaraokeEditorDoc::PasteClipboard()
{
    if (FClipboard.empty())
        return 0;
    pushUndo();
    const quint32 length = EditorLengthMs();
    std::vector<quint32> uids;
    quint32 selectedUid = 0;
    // Each insert shifts indexes, so the selection is carried over as uids. It stays on the old
    // blocks; the pasted ones are not selected.
    selectionToUids(uids, selectedUid);
    for (const TSylBlock &c : FClipboard) {
        // Added in 64 bits, so that a late cursor plus a long clipboard cannot wrap around before
        // the clamp.
        const quint32 t = ClampEditorTime(static_cast<qint64>(c.Pos) + FCurrentPos, length);
        TSylBlock b = MakeEditorBlock(t, c.Kind, c.Text);
        b.Uid = newUid();
        // The index is searched anew for each copy, since the previous insert changed the array.
        // Copies at equal times keep their clipboard order.
        FBlocks.insert(FBlocks.begin() + IndexAfter(FBlocks, t), b);
    }
    selectionFromUids(uids, selectedUid);
    blocksChanged();
    return static_cast<int>(FClipboard.size());
}

// ---- Case ------------------------------------------------------------------

bool TKaraokeEditorDoc::ConvertCase(bool upper)
{
    if (FBlocks.empty())
        return false;
    dropInvalidSelection();
    std::vector<int> targets = FSelection;
    // The targets are the selection, failing that the selected block, failing that the whole song.
    if (targets.empty() && FSelectedIdx >= 0)
        targets.push_back(FSelectedIdx);
    if (targets.empty())
        for (int i = 0; i < BlockCount(); ++i)
            targets.push_back(i);
    pushUndo();
    for (int i : targets) {
        TSylBlock &b = FBlocks[static_cast<size_t>(i)];
        // Chords and line breaks among the targets are passed over: upper-casing would turn the
        // chord "Am" into "AM".
        if (b.Kind == bkSyllable)
            b.Text = AsciiCase(b.Text, upper);
    }
    blocksChanged();
    return true;
}

// ---- Arrow moves -----------------------------------------------------------

TKaraokeEditorDoc::ArrowResult TKaraokeEditorDoc::ArrowMove(int direction)
{
    dropInvalidSelection();
    // The step is signed and 64 bits wide, so a block at 0 moved left gives a negative time for
    // canMove to refuse instead of a huge unsigned one.
    const qint64 step =
        direction < 0 ? -static_cast<qint64>(kEditorSnapMs) : static_cast<qint64>(kEditorSnapMs);
    const qint64 length = EditorLengthMs();
    auto canMove = [&](const TSylBlock &b) {
        const qint64 p = static_cast<qint64>(b.Pos) + step;
        return p >= 0 && p <= length;
    };
    if (FSelection.empty()) {
        // With no block to move, or one already at the edge, the key is left to the caller for
        // scrolling. This is tested before the lock, so it holds for locked blocks too.
        if (FSelectedIdx < 0 || !canMove(FBlocks[static_cast<size_t>(FSelectedIdx)]))
            return ArrowResult::ScrollView;
        if (FLockMoving)
            return ArrowResult::Nothing;
        pushUndo();
        TSylBlock &b = FBlocks[static_cast<size_t>(FSelectedIdx)];
        b.Pos = ClampEditorTime(static_cast<qint64>(b.Pos) + step, EditorLengthMs());
        // The moved block stays selected through the re-sort.
        blocksChanged();
        return ArrowResult::Moved;
    }
    if (FLockMoving)
        return ArrowResult::Nothing;
    // The step is recorded even when a member cannot move, so Undo is
    // offered as the user expects after pressing the key.
    pushUndo();
    // All members are tested before the first one moves: a group moves as a whole or not at all,
    // which keeps its spacing.
    for (int i : FSelection)
        if (!canMove(FBlocks[static_cast<size_t>(i)]))
            return ArrowResult::Blocked;
    for (int i : FSelection) {
        TSylBlock &b = FBlocks[static_cast<size_t>(i)];
        b.Pos = ClampEditorTime(static_cast<qint64>(b.Pos) + step, EditorLengthMs());
    }
    blocksChanged();
    // Cleared only after blocksChanged, which would otherwise restore it from the uid; the second
    // notice reports the cleared value.
    FSelectedIdx = -1;
    selectionChanged();
    return ArrowResult::Moved;
}

// ---- Line breaks -----------------------------------------------------------

bool TKaraokeEditorDoc::OptimizeLineBreaks()
{
    if (FBlocks.empty())
        return false;
    dropInvalidSelection();
    int start = 0;
    int end = BlockCount() - 1;
    // The range is narrowed only by a selection of two or more that does not start with a chord;
    // otherwise the whole song is worked on. The first member can speak for all, as the selecting
    // methods keep to one class.
    if (FSelection.size() > 1 && !IsChordClass(FBlocks[static_cast<size_t>(FSelection.front())])) {
        const auto [lo, hi] = std::minmax_element(FSelection.begin(), FSelection.end());
        start = *lo;
        end = *hi;
    }
    pushUndo();

    // Repeated breaks (chords between them do not count) become one.
    int i = start;
    while (i < end && i < BlockCount()) {
        if (FBlocks[static_cast<size_t>(i)].Kind == bkNewLine) {
            int j = i + 1;
            while (j < BlockCount() && FBlocks[static_cast<size_t>(j)].Kind == bkChord)
                ++j;
            // For syllable, break, chord, break, syllable with i at 1, j stops at 3 and that break
            // is erased. i stays where it is, so a longer run shrinks one by one until a single
            // break is left.
            if (j <= end && j < BlockCount() && FBlocks[static_cast<size_t>(j)].Kind == bkNewLine) {
                FBlocks.erase(FBlocks.begin() + j);
                --end;
                continue;
            }
        }
        ++i;
    }

    // Each break goes to three quarters of the pause between the last
    // syllable of its line and the first syllable of the next.
    const int count = BlockCount();
    // Only times change in this loop, not the order; the re-sort waits for blocksChanged, so the
    // indexes stay valid throughout.
    for (int j = start; j <= end && j < count; ++j) {
        TSylBlock &br = FBlocks[static_cast<size_t>(j)];
        if (br.Kind != bkNewLine)
            continue;
        // -1 stands for no syllable found. The search ends at the neighbouring break, so a line
        // without syllables leaves this break where it was.
        qint64 prev = -1;
        for (int k = j - 1; k >= 0; --k) {
            const TSylBlock &b = FBlocks[static_cast<size_t>(k)];
            if (b.Kind == bkNewLine)
                break;
            if (b.Kind == bkSyllable) {
                prev = b.Pos;
                break;
            }
        }
        qint64 next = -1;
        for (int k = j + 1; k < count; ++k) {
            const TSylBlock &b = FBlocks[static_cast<size_t>(k)];
            if (b.Kind == bkNewLine)
                break;
            if (b.Kind == bkSyllable) {
                next = b.Pos;
                break;
            }
        }
        // Syllables at 1000 and 3000 put the break at 2500. The upper limit is raised to the next
        // syllable's time, so that a syllable past the song's length does not pull the break back.
        // Without a pause the break stays.
        if (prev >= 0 && next >= 0 && prev < next)
            br.Pos = ClampEditorTime(prev + std::llround(static_cast<double>(next - prev) * 0.75),
                                     std::max<quint32>(EditorLengthMs(), static_cast<quint32>(next)));
    }

    // The erases have made these indexes stale; blocksChanged would turn them into uids of other
    // blocks.
    FSelection.clear();
    FSelectedIdx = -1;
    blocksChanged();
    return true;
}

void TKaraokeEditorDoc::ReplaceBlocks(TEditorBlocks blocks)
{
    // One undo step covers the whole exchange. The selection is emptied before blocksChanged
    // because its indexes belong to the old blocks.
    pushUndo();
    FBlocks = std::move(blocks);
    giveUids(FBlocks);
    FSelection.clear();
    FSelectedIdx = -1;
    blocksChanged();
}
