// The karaoke editor's commands: the keyboard (through the editor's key
// table), Ctrl + wheel zoom, the context menu, the tool-bar commands that
// ask the user first (edit text, optimise), undo and redo, the preview's
// clicks and the seek bar.

#include "karaoke/widgets/karaoke_editor.h"

#include "common/notifier.h"
#include "common/texts.h"
#include "karaoke/editor/editor_status.h"
#include "karaoke/widgets/karaoke_editor_timeline.h"
#include "karaoke/widgets/song_book_widget.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTextEdit>

#include <algorithm>

// The order of the entries is a contract with PopupMenuPopup, which finds them by position.
// Separators are actions too and take the places 2, 4 and 7, so an entry or separator added, moved
// or removed here shifts the numbers used there.
void TFormKaraokeEditor::CreatePopupMenu()
{
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("FPopup"));
    // The window is the connection's context object, so the lambdas, which capture it, are not
    // called once it is destroyed.
    auto add = [this](const char *key, const char *english, auto slot) {
        QAction *a = FPopup->addAction(LngText(key, english));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("LngInsertSyllable", "Insert syllable", [this] {
        if (doc_.InsertSyllableAtCursor())
            BlocksChanged();
    });
    add("LngInsertLineBreak", "Insert line break", [this] {
        if (doc_.InsertLineBreakAtCursor())
            BlocksChanged();
    });
    FPopup->addSeparator();
    add("LngInsertChord", "Insert chord", [this] {
        if (doc_.InsertChordAtCursor())
            BlocksChanged();
    });
    FPopup->addSeparator();
    add("LngEditTextF2", "Edit text (F2)", [this] { EditSelectedText(); });
    add("LngDeleteDel", "Delete (Del)", [this] { runCommand(TEditorCommand::Delete); });
    FPopup->addSeparator();
    add("LngCopyCtrlC", "Copy (Ctrl+C)", [this] { runCommand(TEditorCommand::Copy); });
    add("LngPasteCtrlV", "Paste (Ctrl+V)", [this] { runCommand(TEditorCommand::Paste); });
}

// Asks the document which commands make sense now and copies the answers to the entries by their
// position in CreatePopupMenu.
void TFormKaraokeEditor::PopupMenuPopup()
{
    const TEditorMenuState state = EditorMenuState(doc_);
    const QList<QAction *> items = FPopup->actions();
    // The highest position used below is 9, so a menu with fewer than ten actions, separators
    // included, is left as it is.
    if (items.size() < 10)
        return;
    items[0]->setEnabled(state.InsertSyllable);
    items[1]->setEnabled(state.InsertLineBreak);
    items[3]->setEnabled(state.InsertChord);
    items[5]->setEnabled(state.Edit);
    items[6]->setEnabled(state.Delete);
    items[8]->setEnabled(state.Copy);
    items[9]->setEnabled(state.Paste);
}

// Counts only a text field inside this window: a focused field elsewhere, or no focus at all,
// gives false.
bool TFormKaraokeEditor::textInputFocused() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return false;
    return qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QPlainTextEdit *>(focus) ||
           qobject_cast<const QTextEdit *>(focus);
}

// Takes a snapshot of the editor's state and lets the key table choose a command from it, so the
// same key can mean different things, for example while a tap synchronisation is armed. The
// decision is made before anything runs. A key without a command goes on to QWidget, a key with
// one is accepted here even if the command then changes nothing.
void TFormKaraokeEditor::keyPressEvent(QKeyEvent *event)
{
    TEditorKeyContext context;
    context.MarqueeActive = pointer_.MarqueeActive();
    context.TapArmed = FSync.Armed();
    context.HasBlocks = doc_.BlockCount() > 0;
    context.HasSelectedBlock = doc_.SelectedIdx() >= 0;
    context.TextInputFocused = textInputFocused();
    const TEditorCommand command = EditorKeyCommand(event->key(), event->modifiers(), event->text(), context);
    if (command == TEditorCommand::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    runCommand(command);
}

void TFormKaraokeEditor::keyReleaseEvent(QKeyEvent *event)
{
    // A held key repeats as press/release pairs: only the real release
    // ends the held tempo keys.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    // The released key is not looked at: any real release lets go of both tempo directions, so
    // neither can stay held after its key is up.
    port_.setTempoHeld(false, false);
    QWidget::keyReleaseEvent(event);
}

void TFormKaraokeEditor::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        SetZoom(doc_.Geometry().WheelZoom(event->angleDelta().y()));
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

// Returning true swallows the event and false lets the watched widget have it. The pointers are
// compared and tested because they start as null and are filled while the window is built.
bool TFormKaraokeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ProgressSeek) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            FFocusOnProgress = true;
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            FFocusOnProgress = false;
            break;
        case QEvent::MouseButtonPress:
            // Both button events are swallowed, so the progress bar does not handle them;
            // progressMouse moves the bar on the press and seeks on the release.
            progressMouse(static_cast<QMouseEvent *>(event), false);
            return true;
        case QEvent::MouseButtonRelease:
            progressMouse(static_cast<QMouseEvent *>(event), true);
            return true;
        default:
            break;
        }
        return false;
    }
    // The paint box fills the scroll box's height at least.
    if (watched == FScrollBox && event->type() == QEvent::Resize && FPaintBox)
        FPaintBox->refresh();
    // A right click on the zoom slider restores the default zoom and is swallowed, so the slider
    // does not react to the press as well.
    if (watched == TrackZoom && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        SetZoom(kEditorDefaultZoom);
        return true;
    }
    // Ctrl + wheel over the timeline must be caught here, before the scroll area uses it to
    // scroll. Without Ctrl the event falls through to the end and scrolls as usual.
    if (event->type() == QEvent::Wheel &&
        (watched == FPaintBox ||
         (FScrollBox && (watched == FScrollBox->viewport() || watched == FScrollBox)))) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            SetZoom(doc_.Geometry().WheelZoom(wheel->angleDelta().y()));
            wheel->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Turns the pointer's place on the bar into a whole percentage. At x = 333 on a bar 400 pixels
// wide it gets 83.25, which the cast cuts to 83. A pointer dragged past either end gives 0 or 100.
void TFormKaraokeEditor::progressMouse(QMouseEvent *event, bool release)
{
    if (event->button() != Qt::LeftButton)
        return;
    // At least 1, so a bar without width does not divide by zero.
    const int width = std::max(ProgressSeek->width(), 1);
    const double percent = std::clamp(event->position().x() / width * 100.0, 0.0, 100.0);
    ProgressSeek->setValue(static_cast<int>(percent));
    // The seek uses the value read back from the bar, so the player goes to what the bar shows.
    // The press only moves the bar.
    if (release)
        port_.seekPercent(ProgressSeek->value());
}

// The player under the editor: play, stop, tempo, seeking and tapping the syllables' times.
bool TFormKaraokeEditor::runPlayerCommand(TEditorCommand command)
{
    switch (command) {
    case TEditorCommand::TapUndo:
        BtnRecUndoMouseDown();
        return true;
    case TEditorCommand::TapRecord:
        BtnRecMouseDown();
        return true;
    case TEditorCommand::PlayPause:
        port_.playPause(false);
        return true;
    case TEditorCommand::PlayPauseRestart:
        port_.playPause(true);
        return true;
    case TEditorCommand::Stop:
        ButtonStopClick();
        return true;
    // Each hold command sets its own direction and clears the other, so the two do not add up;
    // keyReleaseEvent clears both.
    case TEditorCommand::TempoUpHold:
        port_.setTempoHeld(true, false);
        return true;
    case TEditorCommand::TempoDownHold:
        port_.setTempoHeld(false, true);
        return true;
    case TEditorCommand::SeekForward:
        port_.seekRelative(3);
        return true;
    case TEditorCommand::SeekBack:
        port_.seekRelative(-3);
        return true;
    case TEditorCommand::ResetTempo:
        port_.setPlaybackSpeed(1.0);
        return true;
    default:
        return false;
    }
}

// The view of the blocks: scrolling, zoom and the selection's arrows.
bool TFormKaraokeEditor::runViewCommand(TEditorCommand command)
{
    switch (command) {
    case TEditorCommand::ViewEnd:
        // Puts the start of the last block 100 pixels inside the right edge: with the block at x =
        // 2000 and a scroll box 800 wide, the left edge becomes 1300. Without a last block the
        // view stays where it is.
        if (const TSylBlock *last = doc_.Block(doc_.BlockCount() - 1))
            FPaintBox->setViewportLeft(doc_.Geometry().TimeToX(last->Pos) - FScrollBox->width() + 100);
        return true;
    case TEditorCommand::ViewHome:
        FPaintBox->setViewportLeft(0);
        return true;
    case TEditorCommand::MoveLeft:
        arrow(-1);
        return true;
    case TEditorCommand::MoveRight:
        arrow(1);
        return true;
    case TEditorCommand::MarqueeLeft:
        FPaintBox->marqueeArrow(-1);
        return true;
    case TEditorCommand::MarqueeRight:
        FPaintBox->marqueeArrow(1);
        return true;
    case TEditorCommand::ZoomIn:
        BtnZoomInClick();
        return true;
    case TEditorCommand::ZoomOut:
        BtnZoomOutClick();
        return true;
    default:
        return false;
    }
}

// Changes to the blocks and the clipboard.
bool TFormKaraokeEditor::runEditCommand(TEditorCommand command)
{
    switch (command) {
    case TEditorCommand::Delete:
        if (doc_.DeleteSelected())
            BlocksChanged();
        return true;
    case TEditorCommand::SelectAllOfKind:
        doc_.SelectAllOfKind();
        BlocksChanged();
        return true;
    case TEditorCommand::Copy:
        // Copying leaves the blocks as they are, so only the status text is set and nothing is
        // refreshed. With nothing copied the old text stays.
        if (const int copied = doc_.CopySelection(); copied > 0)
            LblStatus->setText(EditorCopiedText(copied));
        return true;
    case TEditorCommand::Paste:
        if (const int pasted = doc_.PasteClipboard(); pasted > 0) {
            BlocksChanged();
            // Must follow BlocksChanged, which refreshes the status too and would replace this
            // message.
            LblStatus->setText(EditorPastedText(pasted, doc_.CurrentPos()));
        }
        return true;
    case TEditorCommand::Redo:
        Redo();
        return true;
    case TEditorCommand::Undo:
        Undo();
        return true;
    case TEditorCommand::EditText:
        EditSelectedText();
        return true;
    default:
        return false;
    }
}

// Offers the command to the player, view and edit groups in that order. A group returns true when
// the command is its own, even if it had no effect, such as Delete with nothing selected, and the
// later groups are then not asked. A command with no case in any group is dropped silently, so a
// new one needs a case in one of them.
void TFormKaraokeEditor::runCommand(TEditorCommand command)
{
    if (!runPlayerCommand(command) && !runViewCommand(command))
        runEditCommand(command);
}

// The document decides what an arrow key means at the moment, and the window only follows its
// result. A blocked move refreshes the display just as a completed one does.
void TFormKaraokeEditor::arrow(int direction)
{
    switch (doc_.ArrowMove(direction)) {
    case TKaraokeEditorDoc::ArrowResult::Moved:
    case TKaraokeEditorDoc::ArrowResult::Blocked:
        BlocksChanged();
        break;
    case TKaraokeEditorDoc::ArrowResult::ScrollView:
        // Scrolls 20 pixels per key press and stops at the start: from a left edge of 10, a step
        // left gives -10, which becomes 0.
        FPaintBox->setViewportLeft(std::max(0.0, FPaintBox->viewport().Left + 20.0 * direction));
        break;
    case TKaraokeEditorDoc::ArrowResult::Nothing:
        break;
    }
}

// The step is a factor, not an amount; BtnZoomOutClick divides by the same one, so a step out
// takes back a step in, rounding and limits aside.
void TFormKaraokeEditor::BtnZoomInClick()
{
    SetZoom(doc_.Geometry().Zoom() * TEditorGeometry::kZoomStep);
}

void TFormKaraokeEditor::BtnZoomOutClick()
{
    SetZoom(doc_.Geometry().Zoom() / TEditorGeometry::kZoomStep);
}

void TFormKaraokeEditor::BtnBlockFontIncClick()
{
    if (FBlockFontSize < kBlockFontMax)
        ++FBlockFontSize;
    ApplyBlockFontSize();
}

void TFormKaraokeEditor::BtnBlockFontDecClick()
{
    if (FBlockFontSize > kBlockFontMin)
        --FBlockFontSize;
    ApplyBlockFontSize();
}

// Goes up in steps of two and cuts the result at the maximum, so an odd size such as 31 ends at 32
// and not at 33. BtnSyncroFontDecClick does the same towards the minimum.
void TFormKaraokeEditor::BtnSyncroFontIncClick()
{
    if (FSyncroFontSize < kSyncroFontMax)
        FSyncroFontSize = std::min(FSyncroFontSize + 2, kSyncroFontMax);
    ApplySyncroFontSize();
}

void TFormKaraokeEditor::BtnSyncroFontDecClick()
{
    if (FSyncroFontSize > kSyncroFontMin)
        FSyncroFontSize = std::max(FSyncroFontSize - 2, kSyncroFontMin);
    ApplySyncroFontSize();
}

void TFormKaraokeEditor::BtnLockPositionClick()
{
    doc_.ToggleLockMoving();
    // The document holds the lock and the button only shows it. With its signals blocked,
    // setChecked cannot report a further toggle.
    const QSignalBlocker block(BtnLockPosition);
    BtnLockPosition->setChecked(doc_.LockMoving());
}

void TFormKaraokeEditor::BtnOptimizeClick()
{
    // The question is required: without a prompter nothing is optimised.
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    // The answer may come after the window has been closed and freed. The guarded pointer is then
    // null, and the lambda tests it before it touches the document.
    QPointer<TFormKaraokeEditor> self(this);
    prompter->askYesNo(
        LngText("LngWantOptimizeLyricsIts", "Do you want to optimize the lyrics and its line breaks?"),
        [self](bool yes) {
            if (self && yes && self->doc_.OptimizeLineBreaks())
                self->BlocksChanged();
        });
}

void TFormKaraokeEditor::EditSelectedText()
{
    if (!doc_.CanEditSelected() || !askText_)
        return;
    QPointer<TFormKaraokeEditor> self(this);
    // Remembered for the moment the answer arrives. A different index means another block is
    // selected, a different revision that the blocks have changed since; either one makes the
    // answer be dropped.
    const int index = doc_.SelectedIdx();
    const quint64 revision = doc_.Revision();
    askText_(LngText("LngEdit", "Edit"), LngText("LngText", "Text:"), doc_.SelectedText(),
             [self, index, revision](bool ok, const QString &answer) {
                 if (!self || !ok)
                     return;
                 // The answer belongs to the block the box was opened for.
                 if (self->doc_.Revision() != revision || self->doc_.SelectedIdx() != index)
                     return;
                 if (self->doc_.EditSelectedText(answer) != TKaraokeEditorDoc::EditResult::NotEditable)
                     self->BlocksChanged();
             });
}

void TFormKaraokeEditor::Undo()
{
    if (doc_.Undo())
        BlocksChanged();
}

void TFormKaraokeEditor::Redo()
{
    if (doc_.Redo())
        BlocksChanged();
}

// Selects the nearest block, then seeks to the document's position as it stands after the
// selection and not to APos itself. A negative result means there was nothing to select, and the
// player stays where it is.
void TFormKaraokeEditor::PreviewSyllableClick(quint32 APos)
{
    if (doc_.SelectNearestForPreview(APos, false) < 0)
        return;
    seekTo(doc_.CurrentPos());
    FPaintBox->followCursor();
    BlocksChanged();
}

// Passes true where the single click passes false, and does not seek the player. The edit box
// comes last because it works on the selection just made, and the display should show that block
// before the question opens.
void TFormKaraokeEditor::PreviewSyllableDblClick(quint32 APos)
{
    if (doc_.SelectNearestForPreview(APos, true) < 0)
        return;
    FPaintBox->followCursor();
    BlocksChanged();
    EditSelectedText();
}
