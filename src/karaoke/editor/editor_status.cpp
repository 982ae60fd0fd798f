/*
 * Builds the window's texts and the menu's enabling by reading the document, without changing it.
 * The status line takes the first case that fits: several selected blocks, no selected block, a
 * line break, then any other block.
 */
#include "karaoke/editor/editor_status.h"

#include "common/texts.h"

QString EditorStatusText(const TKaraokeEditorDoc &doc)
{
    const QString cursor = FormatEditorTime(doc.CurrentPos());
    // A multi-selection of one block is not counted here; it falls through to the cases for a
    // single block or none.
    if (doc.Selection().size() >= 2)
        return LngText("LngEditorStatusSelected", "Selected: %1 blocks  |  Cursor: %2")
            .arg(QString::number(doc.Selection().size()), cursor);
    const TSylBlock *b = doc.Block(doc.SelectedIdx());
    if (!b)
        return LngText("LngEditorStatusBlocks", "Blocks: %1  |  Cursor: %2")
            .arg(QString::number(doc.BlockCount()), cursor);
    // The index counts from 0, so index 0 of 12 blocks shows as "Block 1/12".
    const QString number = QString::number(doc.SelectedIdx() + 1);
    const QString count = QString::number(doc.BlockCount());
    if (b->Kind == bkNewLine)
        return LngText("LngEditorStatusLineBreak", "Block %1/%2  |  %3  |  LINE BREAK")
            .arg(number, count, FormatEditorTime(b->Pos));
    // One multi-argument arg(): a "%1" inside the block's text stays as it is.
    return LngText("LngEditorStatusBlock", "Block %1/%2  |  %3  |  \"%4\"")
        .arg(number, count, FormatEditorTime(b->Pos), b->Text);
}

QString EditorCopiedText(int count)
{
    return LngText("LngEditorCopied", "Copied %1 blocks").arg(count);
}

QString EditorPastedText(int count, quint32 cursorMs)
{
    return LngText("LngEditorPasted", "Pasted %1 blocks at %2")
        .arg(QString::number(count), FormatEditorTime(cursorMs));
}

TEditorMenuState EditorMenuState(const TKaraokeEditorDoc &doc)
{
    TEditorMenuState m;
    const bool selected = doc.Block(doc.SelectedIdx()) != nullptr;
    const bool multi = !doc.Selection().empty();
    // Even one block in the multi-selection turns Edit off, although the status line needs two to
    // show a count.
    m.Edit = selected && multi == false;
    m.Delete = selected || multi;
    m.Copy = selected || multi;
    m.Paste = doc.HasClipboard();
    return m;
}
