// The karaoke editor's tap synchronisation and save button: the four
// openings and their questions, the text memo and its file, cutting the
// text into pieces, recording taps at the engine's position with the sync
// view showing the pieces, taking a tap back, ending the synchronisation
// as one undo step; the save flow's progress and lock.

#include "karaoke/widgets/karaoke_editor.h"

#include "common/notifier.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "karaoke/editor/lyrics_save_flow.h"
#include "karaoke/sidedata/text_file_reader.h"
#include "karaoke/widgets/karaoke_editor_timeline.h"
#include "karaoke/widgets/sync_text_view.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

#include <algorithm>

// Returns the memo's lines, with no line at all for an empty memo, where a bare split would give
// one empty line. Just one final line end is dropped: "a\nb\n" gives "a" and "b", while "a\n\n"
// still gives "a" and an empty line.
QStringList TFormKaraokeEditor::memoLines() const
{
    QString text = MemoLyricsInput->toPlainText();
    if (text.isEmpty())
        return {};
    // A final line end does not open another line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void TFormKaraokeEditor::BtnNewSyncroLyricsClick()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    // The guarded pointer turns null when the window is destroyed, so an answer that arrives after
    // that opens nothing.
    QPointer<TFormKaraokeEditor> self(this);
    prompter->askYesNo(LngText("LngWantSynchronizeNewLyrics",
                               "Do you want to synchronize new lyrics for this "
                               "song? The current lyrics will be overwritten."),
                       [self](bool yes) {
                           if (self && yes)
                               self->openSync(false, false);
                       });
}

// Opens with instructions instead of a yes/no question. It is replace mode, so the memo starts
// with the text of the current chords.
void TFormKaraokeEditor::BtnNewSyncroChordsClick()
{
    ShowInfoMessage(LngText("LngWriteChordsOneBelow",
                            "Write the chords one below the other, then press Rec to "
                            "synchronize them one by one."));
    openSync(true, false);
}

// Append mode: openSync leaves the memo empty for the new text and does not stop the song.
void TFormKaraokeEditor::BtnAddSyncroLyricsClick()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    QPointer<TFormKaraokeEditor> self(this);
    prompter->askYesNo(LngText("LngWantAddNewPiece", "Do you want to add a new piece of text to synchronize? "
                                                     "It will be merged with the existing lyrics."),
                       [self](bool yes) {
                           if (self && yes)
                               self->openSync(false, true);
                       });
}

void TFormKaraokeEditor::BtnAddSyncroChordsClick()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    QPointer<TFormKaraokeEditor> self(this);
    prompter->askYesNo(LngText("LngWantAddNewChords",
                               "Do you want to add new chords to synchronize? They will "
                               "be merged with the existing chords."),
                       [self](bool yes) {
                           if (self && yes)
                               self->openSync(true, true);
                       });
}

// Puts the panel into its typing state, whatever an earlier synchronisation left behind: the text
// panel replaces the preview, and the sync view is emptied and detached, since there are no pieces
// to show until Rec cuts the memo and ArmSync loads them. The recorder gets both modes here, and
// the later steps read them back from it.
void TFormKaraokeEditor::openSync(bool chordMode, bool appendMode)
{
    LayoutPreview->hide();
    LayoutInsertText->show();
    FSyncView->Clear();
    FSyncView->AssignToParent(nullptr);
    SyncViewHolder->hide();
    FSyncView->SetOnePerLine(chordMode);
    FSync.Prepare(chordMode, appendMode);
    MemoLyricsInput->show();
    BtnOpenTxt->setEnabled(true);
    BtnRec->setEnabled(true);
    BtnRec->setText(LngText("LngRec", "Rec"));
    BtnRec->setToolTip(QString());
    BtnRecUndo->setEnabled(false);
    BtnEndSync->setEnabled(true);
    for (QRadioButton *radio : {RadioModeLine, RadioModeWord, RadioModeSyb}) {
        radio->show();
        // The choice of line, word or syllable is open for lyrics only.
        radio->setEnabled(!chordMode);
    }

    // Replace mode offers the existing text for editing; append mode starts empty, as the memo
    // then holds only what is to be merged in.
    QStringList text;
    if (!appendMode)
        text = chordMode ? ChordsAsText(doc_.Blocks()) : LyricsAsText(doc_.Blocks());
    MemoLyricsInput->setPlainText(text.join(QLatin1Char('\n')));

    // Replace mode stops the song. Append mode only acts on a channel in state 1, playing; ArmSync
    // makes the opposite test when it starts playback again.
    if (!appendMode)
        ButtonStopClick();
    else if (port_.channelState() == 1)
        port_.playPause(false);
    MemoLyricsInput->setFocus(Qt::OtherFocusReason);
}

void TFormKaraokeEditor::BtnOpenTxtClick()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    QPointer<TFormKaraokeEditor> self(this);
    prompter->pickOpenFile(
        LngText("LngKarEdOpenTextTitle", "Open a text file"), QFileInfo(CurrentMedia.filename).absolutePath(),
        LngText("LngKarEdTextFilesFilter", "Text files (*.txt);;All files (*)"), [self](const QString &path) {
            if (!self || path.isEmpty())
                return;
            const QString text = ReadTextFileAutoEncoding(path);
            // An empty text alone does not tell a failure: a file of 0 bytes is really empty and
            // clears the memo, but a file of 120 bytes that yields no text counts as unreadable.
            const QFileInfo info(path);
            if (!info.isFile() || (text.isEmpty() && info.size() != 0)) {
                // Unreadable: the memo keeps what the user typed.
                ShowInfoMessage(
                    LngText("LngKarEdTextNotRead", "The text file could not be read: %1").arg(path));
                return;
            }
            QString lines = text;
            // The pairs go first. If lone carriage returns were replaced before them, "a\r\nb"
            // would become "a\n\nb" and gain an empty line.
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            self->MemoLyricsInput->setPlainText(lines);
        });
}

// Cuts the memo again for the new mode, but not once the recorder is armed, because its pieces are
// then the ones being tapped.
void TFormKaraokeEditor::RadioModeChange()
{
    if (!FSync.Armed() && !LayoutInsertText->isHidden())
        BuildSyncBlocks();
}

void TFormKaraokeEditor::BuildSyncBlocks()
{
    const TSyncCutMode mode = RadioModeLine->isChecked()   ? TSyncCutMode::Line
                              : RadioModeWord->isChecked() ? TSyncCutMode::Word
                                                           : TSyncCutMode::Syllable;
    // The leading colons pick the free function; without them the name would find this method,
    // which takes no arguments. Setting new pieces goes with a button that reads Rec, as they
    // still have to be armed.
    FSync.SetBlocks(::BuildSyncBlocks(memoLines(), mode, FSync.ChordMode(), FSync.AppendMode()));
    BtnRec->setText(LngText("LngRec", "Rec"));
    BtnRec->setToolTip(QString());
}

// One button with two roles. While the recorder is armed, a press records a tap for the current
// piece; otherwise it cuts the memo into pieces and arms the recorder, at once or after the
// question about long lines.
void TFormKaraokeEditor::BtnRecMouseDown()
{
    if (LayoutInsertText->isHidden() || !BtnRec->isEnabled())
        return;
    if (FSync.Armed()) {
        // The position is limited before the cast to 32 bits so that it cannot wrap: -5 becomes 0
        // and not 4294967291.
        const TTapSyncRecorder::TapResult r =
            FSync.Tap(static_cast<quint32>(std::clamp<qint64>(port_.positionMs(), 0, 0xFFFFFFFFll)));
        if (!r.recorded)
            return;
        FSyncView->SetCurrent(r.current);
        BtnRecUndo->setEnabled(FSync.CanUndo());
        // The tap on the last piece ends the synchronisation by itself, without the end button.
        if (r.completed) {
            BtnRec->setText(LngText("LngRec", "Rec"));
            BtnRec->setToolTip(QString());
            ShowInfoMessage(LngText("LngSynchronizationCompleted2", "Synchronization completed"));
            // The message took the button's release.
            BtnRec->setDown(false);
            EndSync();
        }
        return;
    }

    const QStringList lines = TrimLyricsInput(memoLines());
    // The trimmed lines go back into the memo because BuildSyncBlocks reads the memo, not this
    // list. The pieces and the test for long lines thus rest on the same text.
    MemoLyricsInput->setPlainText(lines.join(QLatin1Char('\n')));
    BuildSyncBlocks();
    // A text that gives no pieces leaves the panel open for typing.
    if (FSync.Blocks().empty())
        return;
    if (!HasLongLines(lines)) {
        ArmSync();
        return;
    }
    Prompter *prompter = CurrentPrompter();
    // With nobody to ask, the long lines are kept as they are.
    if (!prompter) {
        ArmSync();
        return;
    }
    QPointer<TFormKaraokeEditor> self(this);
    // A copy, because a change of the cut mode or a new opening can replace the recorder's pieces
    // before the answer comes. The comparison then fails and the answer is dropped.
    const TSyncBlocks asked = FSync.Blocks();
    prompter->askYesNo(LngText("LngSomeLinesExceed50",
                               "Some lines exceed 50 characters. Do you want to optimize "
                               "by automatically wrapping the longer lines?"),
                       [self, asked](bool yes) {
                           // The answer is for the pieces it was asked about.
                           if (!self || self->FSync.Armed() || !(self->FSync.Blocks() == asked))
                               return;
                           // Wrapping must come before arming, as ArmSync loads the recorder's
                           // pieces into the view. A no arms them unwrapped.
                           if (yes)
                               self->FSync.SetBlocks(WrapSyncBlocks(asked));
                           self->ArmSync();
                       });
}

// Swaps the memo for the view of the pieces and starts the song. If the recorder refuses to arm,
// the panel stays as it was.
void TFormKaraokeEditor::ArmSync()
{
    if (!FSync.Arm())
        return;
    MemoLyricsInput->hide();
    SyncViewHolder->show();
    // The view is attached before its scroll box is asked for. That box must not take the focus,
    // or a click on the pieces would draw the keys away from the window.
    FSyncView->AssignToParent(SyncViewHolder);
    if (QScrollArea *box = FSyncView->ScrollBox())
        box->setFocusPolicy(Qt::NoFocus);
    FSyncView->LoadBlocks(FSync.Blocks());
    FSyncView->ScrollToTop();
    for (QRadioButton *radio : {RadioModeLine, RadioModeWord, RadioModeSyb})
        radio->setEnabled(false);
    BtnOpenTxt->setEnabled(false);
    BtnRec->setText(LngText("LngTap", "Tap"));
    BtnRec->setToolTip(LngText("LngEnterKeySync", "[Enter] key to sync"));
    BtnRecUndo->setEnabled(false);
    // The memo is hidden: the window takes the keys, so Enter taps and
    // Backspace takes a tap back.
    setFocus(Qt::OtherFocusReason);
    ShowInfoMessage(LngText("LngPressEnterClickTap", "Press Enter or click Tap to record"));
    // The message took the release of the press that armed.
    BtnRec->setDown(false);
    if (!FSync.AppendMode())
        CueStartMs = 1;
    // Taps take their time from the playing position, so the song has to run; a channel that
    // already plays is left alone.
    if (port_.channelState() != 1)
        port_.playPause(!FSync.AppendMode());
}

// Takes back the last tap: the view returns to the piece the recorder names, and the player seeks
// to the time it gives, so that the piece can be tapped again.
void TFormKaraokeEditor::BtnRecUndoMouseDown()
{
    const TTapSyncRecorder::UndoResult r = FSync.UndoTap();
    if (!r.undone)
        return;
    FSyncView->SetCurrent(r.current);
    BtnRecUndo->setEnabled(FSync.CanUndo());
    port_.seekToMs(r.seekMs);
    if (!BtnRec->isEnabled()) {
        BtnRec->setEnabled(true);
        BtnRec->setText(LngText("LngTap", "Tap"));
        BtnRec->setToolTip(LngText("LngEnterKeySync", "[Enter] key to sync"));
    }
}

void TFormKaraokeEditor::BtnEndSyncClick()
{
    EndSync();
}

// Reached from the end button and from the last tap. The recorder writes into the document first,
// since the refresh further down measures and paints the blocks found there. Playback is not
// touched.
void TFormKaraokeEditor::EndSync()
{
    FSync.EndSync(doc_);
    FSyncView->AssignToParent(nullptr);
    SyncViewHolder->hide();
    LayoutInsertText->hide();
    LayoutPreview->show();
    MemoLyricsInput->show();
    for (QRadioButton *radio : {RadioModeLine, RadioModeWord, RadioModeSyb})
        radio->show();
    BtnRecUndo->setEnabled(false);
    BtnEndSync->setEnabled(false);
    BtnRec->setText(LngText("LngRec", "Rec"));
    BtnRec->setToolTip(QString());
    setFocus(Qt::OtherFocusReason);
    FPaintBox->refresh();
    BlocksChanged();
}

void TFormKaraokeEditor::BtnSaveClick()
{
    runSaver({});
}

// Runs one save at a time and reports through the callback, if there is one. A save already
// running or no saver gives false at once; if the window is destroyed during the save, the
// callback is not called.
void TFormKaraokeEditor::runSaver(std::function<void(bool saved)> then)
{
    if (saveRunning_) {
        LblStatus->setText(
            LngText("LngKarEdSaveRunning", "The song is being saved: wait until the save has ended."));
        if (then)
            then(false);
        return;
    }
    if (!saver_) {
        if (then)
            then(false);
        return;
    }
    // The lock is set before the saver is called: a saver that answers before it returns would
    // otherwise have its unlock overwritten, and no later save could start.
    saveRunning_ = true;
    BtnSave->setEnabled(false);
    QPointer<TFormKaraokeEditor> self(this);
    // Remembers what is being saved. If the save starts at revision 7 and an edit makes it 8, the
    // document stays marked as changed even when the save succeeds.
    const quint64 revision = doc_.Revision();
    saver_(doc_, [self, revision, then = std::move(then)](bool saved) {
        if (!self)
            return;
        self->saveRunning_ = false;
        self->BtnSave->setEnabled(static_cast<bool>(self->saver_));
        // Edits made while the save ran are not in the file.
        if (saved && self->doc_.Revision() == revision)
            self->doc_.MarkSaved();
        self->UpdateStatus();
        if (then)
            then(saved);
    });
}
