// The karaoke editor's window on the offscreen platform with a fake player
// port: its controls and their focus rules, loading, the keys (Esc stops and
// never closes, shortcuts stay out of the text input, auto-repeat releases),
// closing with and without changes, the font sizes written back, the tool
// bar's commands, the context menu and the pitch warning.

#include "karaoke_editor_fixture.h"

#include "karaoke/widgets/karaoke_editor_timeline.h"
#include "karaoke/widgets/song_book_widget.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace {

using editortest::EditorWindowTest;

// Looks a button up by its object name. EXPECT is used because googletest's ASSERT macros can't
// stand in a function that returns a value; a wrong name is reported, but the caller still gets
// null.
QPushButton *button(TFormKaraokeEditor &w, const char *name)
{
    auto *b = w.findChild<QPushButton *>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// Delivers one half of a key stroke straight to the target, whichever widget has the focus. This
// lets a test hold a key down, or mark an event as auto-repeat, which QTest::keyClick does not
// offer.
void sendKey(QWidget *target, QEvent::Type type, int key, const QString &text, bool autoRepeat = false,
             Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The event can live on the stack because sendEvent handles it before returning and does not
    // take ownership.
    QKeyEvent e(type, key, mods, text, autoRepeat);
    QApplication::sendEvent(target, &e);
}

TEST_F(EditorWindowTest, ControlsTextsAndFocusRules)
{
    EXPECT_EQ(editor->windowTitle(), "Karaoke Editor");
    EXPECT_EQ(editor->size(), QSize(1200, 682));
    // The starting zoom of 0.15 against the maximum of 0.5, which counts as 100%.
    EXPECT_EQ(editor->findChild<QLabel *>("LblZoom")->text(), "30%");
    EXPECT_FALSE(button(*editor, "BtnUndo")->isEnabled());
    EXPECT_FALSE(button(*editor, "BtnRedo")->isEnabled());
    EXPECT_FALSE(button(*editor, "BtnEndSync")->isEnabled());
    EXPECT_EQ(button(*editor, "BtnDelete")->text(), "Del");
    EXPECT_EQ(button(*editor, "BtnDelete")->toolTip(), "Delete [Canc]");
    EXPECT_EQ(button(*editor, "BtnUndo")->toolTip(), "Undo [Ctrl + Z]");
    EXPECT_EQ(button(*editor, "BtnInsertChord")->toolTip(), "Insert chord");
    EXPECT_EQ(button(*editor, "BtnEdit")->toolTip(), "Edit text (F2)");
    EXPECT_EQ(button(*editor, "BtnNewSyncroLyrics")->text(), "New Syncro (Lyrics)");
    EXPECT_TRUE(button(*editor, "BtnNewSyncroChords")->toolTip().startsWith("\"CHORDS\" Start a new sync"));
    EXPECT_EQ(editor->findChild<QLabel *>("LabelTime")->text(), "00:00");
    EXPECT_EQ(editor->findChild<QLabel *>("LabelMet")->text(), "0:0");
    // Asked relative to the editor because the window itself is not shown in this test;
    // isVisible() would be false for every child.
    EXPECT_FALSE(editor->findChild<QWidget *>("LayoutInsertText")->isVisibleTo(editor.get()));

    // Nothing but a text input takes the keyboard focus, and no button is a
    // default button: Enter, Space and the arrows reach the window.
    auto *memo = editor->findChild<QPlainTextEdit *>("MemoLyricsInput");
    for (QWidget *w : editor->findChildren<QWidget *>()) {
        // The memo's viewport and scroll bars are children of their own, so they are left out
        // together with it.
        if (w == memo || memo->isAncestorOf(w))
            continue; // the tap memo is the one text input
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSlider *>(w) ||
            qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QProgressBar *>(w) ||
            qobject_cast<KaraokeEditorTimeline *>(w) || qobject_cast<SongBookWidget *>(w)) {
            EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
        }
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            // Both flags matter: a button with autoDefault can become the dialog's default when it
            // gets the focus, and would then take Enter.
            EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
            EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        }
    }
}

TEST_F(EditorWindowTest, LoadsTheLyricModelAndChordsIntoBlocksAndPreview)
{
    // Eight marks (one a line break) and two chords.
    EXPECT_EQ(editor->doc().BlockCount(), 10);
    EXPECT_EQ(editor->doc().EditorLengthMs(), 61000u);
    EXPECT_EQ(editor->statusText(), "Blocks: 10  |  Cursor: 0:00.000");
    // One line break among the eight marks splits the seven syllables into two lines.
    EXPECT_EQ(editor->preview()->book().Lines().size(), 2u);
    EXPECT_EQ(editor->preview()->book().Chords().size(), 2u);
    EXPECT_FALSE(editor->doc().IsDirty());
    EXPECT_EQ(port.nextCleared, 0); // the opener clears the next song, not LoadData
}

// WCAG's contrast ratio of two opaque colours.
double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            // The sRGB curve turned back into linear light: a straight part for very dark values
            // and a power curve above it. Channel values are first scaled from 0-255 to 0-1.
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        // The weights add up to 1, so white has a luminance of 1 and black of 0.
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(EditorWindowTest, ThePreviewsTextsCanBeReadOnItsGround)
{
    const TSongBook &book = editor->preview()->book();
    // With a translucent ground the real contrast would depend on what lies behind it, and the
    // ratios below would mean nothing.
    ASSERT_EQ(qAlpha(book.BackgroundColor()), 255); // its own ground, not the window's
    for (const quint32 text : {book.FontColor(), book.FontColorOver(), book.FontColorChords()})
        EXPECT_GE(contrast(text, book.BackgroundColor()), 4.5) << std::hex << text;
}

// The smallest screen a host meets is 1024 px wide: the tool bar wraps
// instead of making the window wider than that, and every button stays in it.
TEST_F(EditorWindowTest, TheWindowFitsA1024PixelScreenWithEveryToolButtonInIt)
{
    EXPECT_LE(editor->minimumSizeHint().width(), 1024);
    // Narrower than the limit, so the bar has to lay its buttons out in less room than the screen
    // gives. Showing the window and processing the events lets the layout settle before any
    // geometry is read.
    editor->resize(1000, 650);
    editor->show();
    QCoreApplication::processEvents();
    const QWidget *bar = editor->findChild<QWidget *>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    // Only direct children, because geometry() is relative to a widget's own parent. The rectangle
    // of a deeper child could not be compared with the bar's.
    for (const QWidget *button : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden children are skipped, as the layout gives them no place and their geometry says
        // nothing.
        if (!button->isVisibleTo(editor.get()))
            continue;
        EXPECT_TRUE(bar->rect().contains(button->geometry())) << button->objectName().toStdString();
    }
}

TEST_F(EditorWindowTest, EscStopsTheSongAndKeepsTheWindowOpen)
{
    showEditor();
    // The cursor starts away from zero, so the check below can tell that Esc moved it back.
    editor->SetCurrentPos(2500);
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_EQ(port.stops, 1);
    EXPECT_EQ(editor->doc().CurrentPos(), 0u);
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(EditorWindowTest, KeysReachThePortAndTheDocument)
{
    showEditor();
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::NoModifier);
    ASSERT_EQ(port.playPauses.size(), 1u);
    // Space and O reach the same port call and differ only in the flag: false for Space, true for
    // O.
    EXPECT_FALSE(port.playPauses[0]);
    QTest::keyClick(editor.get(), Qt::Key_O);
    ASSERT_EQ(port.playPauses.size(), 2u);
    EXPECT_TRUE(port.playPauses[1]);
    QTest::keyClick(editor.get(), Qt::Key_F);
    QTest::keyClick(editor.get(), Qt::Key_R);
    // F seeks forward by 3 and R back by 3, in that order. The extra parentheses keep the comma in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(port.relatives, (std::vector<double>{3, -3}));
    QTest::keyClick(editor.get(), Qt::Key_T);
    EXPECT_EQ(port.speeds, (std::vector<double>{1.0}));
    QTest::keyClick(editor.get(), Qt::Key_Plus, Qt::NoModifier);
    // From 30% the key takes a larger step than one notch of the wheel, which reaches 35%.
    EXPECT_EQ(editor->findChild<QLabel *>("LblZoom")->text(), "38%");

    // Ctrl+A selects every syllable and line break; Delete removes them,
    // Ctrl+Z brings them back.
    QTest::keyClick(editor.get(), Qt::Key_A, Qt::ControlModifier);
    // The eight marks out of ten blocks; the two chords are not selected, which is why two blocks
    // are left after Delete.
    EXPECT_EQ(editor->doc().Selection().size(), 8u);
    QTest::keyClick(editor.get(), Qt::Key_Delete);
    EXPECT_EQ(editor->doc().BlockCount(), 2);
    EXPECT_TRUE(button(*editor, "BtnUndo")->isEnabled());
    QTest::keyClick(editor.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->doc().BlockCount(), 10);
    EXPECT_TRUE(button(*editor, "BtnRedo")->isEnabled());
}

TEST_F(EditorWindowTest, ShortcutsDoNotActWhileTheTextInputHasTheFocus)
{
    showEditor();
    // The input panel starts hidden, and a widget inside a hidden parent can't take the focus.
    editor->findChild<QWidget *>("LayoutInsertText")->show();
    auto *memo = editor->findChild<QPlainTextEdit *>("MemoLyricsInput");
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), memo);
    // Each of these characters is a shortcut when the window has the focus: seek forward, play,
    // seek back and zoom in. Here they must end up as plain text.
    QTest::keyClicks(memo, QStringLiteral("f r+"));
    EXPECT_EQ(memo->toPlainText(), "f r+");
    // Even when the window gets the keys first.
    sendKey(editor.get(), QEvent::KeyPress, Qt::Key_F, QStringLiteral("f"));
    sendKey(editor.get(), QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(port.relatives.empty());
    EXPECT_TRUE(port.playPauses.empty());
    EXPECT_EQ(editor->findChild<QLabel *>("LblZoom")->text(), "30%");
    // Esc still stops the song.
    sendKey(editor.get(), QEvent::KeyPress, Qt::Key_Escape, QString());
    EXPECT_EQ(port.stops, 1);
    // Taking the focus off the memo is enough to bring the shortcuts back. The single 3 below also
    // shows that none of the earlier presses was kept for later.
    editor->setFocus();
    QTest::keyClick(editor.get(), Qt::Key_F);
    EXPECT_EQ(port.relatives, (std::vector<double>{3}));
}

TEST_F(EditorWindowTest, HeldTempoKeysEndOnlyOnTheRealRelease)
{
    showEditor();
    sendKey(editor.get(), QEvent::KeyPress, Qt::Key_PageUp, QString());
    EXPECT_TRUE(port.tempoUp);
    // Auto-repeat sends release/press pairs while the key is held.
    sendKey(editor.get(), QEvent::KeyRelease, Qt::Key_PageUp, QString(), true);
    EXPECT_TRUE(port.tempoUp);
    // The repeated press must not disturb the held state either; the tempo key counts as held
    // until a release comes without the auto-repeat mark.
    sendKey(editor.get(), QEvent::KeyPress, Qt::Key_PageUp, QString(), true);
    sendKey(editor.get(), QEvent::KeyRelease, Qt::Key_PageUp, QString(), false);
    EXPECT_FALSE(port.tempoUp);
    sendKey(editor.get(), QEvent::KeyPress, Qt::Key_PageDown, QString());
    EXPECT_TRUE(port.tempoDown);
    sendKey(editor.get(), QEvent::KeyRelease, Qt::Key_PageDown, QString());
    EXPECT_FALSE(port.tempoDown);
}

TEST_F(EditorWindowTest, ClosingWithoutChangesDoesNotAsk)
{
    showEditor();
    // close() returns true only if the window accepted the close event. An unchanged document lets
    // it through without a question.
    EXPECT_TRUE(editor->close());
    EXPECT_TRUE(prompter.threeWay.isEmpty());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(EditorWindowTest, ClosingWithChangesAsksSaveDiscardOrCancel)
{
    showEditor();
    QTest::mouseClick(button(*editor, "BtnInsertSyl"), Qt::LeftButton);
    ASSERT_TRUE(editor->doc().IsDirty());

    // Cancel: the window stays with its work.
    prompter.nextChoice = Prompter::Choice::Cancel;
    // Cancel refuses the close event, so close() returns false and the inserted syllable stays.
    EXPECT_FALSE(editor->close());
    EXPECT_EQ(prompter.threeWay.size(), 1);
    EXPECT_TRUE(editor->isVisible());

    // Save without a writer: nothing is lost, the window stays and says so.
    prompter.nextChoice = Prompter::Choice::Yes;
    EXPECT_FALSE(editor->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->doc().IsDirty());
    EXPECT_EQ(editor->statusText(), "Not saved: the changes stay in the editor.");

    // Save with a writer that succeeds: saved, then closed.
    int saves = 0;
    // The saver reports its result through the callback and not by a return value. This one counts
    // its calls, and since the count is above zero after the increment, it always reports success.
    editor->setSaver([&saves](TKaraokeEditorDoc &, std::function<void(bool)> done) { done(++saves > 0); });
    EXPECT_TRUE(button(*editor, "BtnSave")->isEnabled());
    // Still false although the save succeeds: this close is refused while the save runs, and the
    // window closes by itself after the success is reported. The events must be processed before
    // that can be seen. The earlier answer Yes is still in force.
    EXPECT_FALSE(editor->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(editor->doc().IsDirty());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(EditorWindowTest, DiscardClosesAndAFailedSaveKeepsTheWindow)
{
    showEditor();
    // A writer that always fails, to show that a failed save counts like none: the window and the
    // changes stay.
    editor->setSaver([](TKaraokeEditorDoc &, std::function<void(bool)> done) { done(false); });
    QTest::keyClick(editor.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor.get(), Qt::Key_Delete);
    ASSERT_TRUE(editor->doc().IsDirty());
    prompter.nextChoice = Prompter::Choice::Yes;
    editor->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->isVisible());
    // No drops the changes, so the failing saver does not stand in the way. Each attempt to close
    // asks once, which makes two questions in all.
    prompter.nextChoice = Prompter::Choice::No;
    editor->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(prompter.threeWay.size(), 2);
}

TEST_F(EditorWindowTest, FontSizesStayInRangeAndAreWrittenBackAtClose)
{
    showEditor();
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(button(*editor, "BtnBlockFontInc"), Qt::LeftButton);
    EXPECT_EQ(editor->blockFontSize(), 14);
    EXPECT_EQ(editor->timeline()->fonts().block.pointSize(), 14);
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(button(*editor, "BtnSyncroFontInc"), Qt::LeftButton);
    // Ten presses end at 32. The preview takes the new size at once and shows its chords smaller,
    // at 28.
    EXPECT_EQ(editor->syncroFontSize(), 32);
    EXPECT_EQ(editor->preview()->book().FontSize(), 32);
    EXPECT_EQ(editor->preview()->book().FontSizeChords(), 28);
    // Changing font sizes does not make the document dirty, so the window closes without asking.
    // Closing is the step that copies both sizes into the global options.
    ASSERT_TRUE(editor->close());
    EXPECT_EQ(KAREDITORFBLOCKSIZE, 14);
    EXPECT_EQ(KAREDITORFSYNCROSIZE, 32);

    // The next window starts with them; out-of-range options are clamped.
    TFormKaraokeEditor next(port);
    EXPECT_EQ(next.blockFontSize(), 14);
    // One value far above and one far below the range, set straight in the globals. The
    // constructor has to clamp what it reads, since the buttons' own limits are not involved here.
    KAREDITORFBLOCKSIZE = 40;
    KAREDITORFSYNCROSIZE = 3;
    TFormKaraokeEditor clamped(port);
    EXPECT_EQ(clamped.blockFontSize(), TFormKaraokeEditor::kBlockFontMax);
    EXPECT_EQ(clamped.syncroFontSize(), TFormKaraokeEditor::kSyncroFontMin);
}

TEST_F(EditorWindowTest, ToolBarInsertsAtTheCursorAndTheChordButtonInsertsAChord)
{
    showEditor();
    editor->SetCurrentPos(12345);
    QTest::mouseClick(button(*editor, "BtnInsertChord"), Qt::LeftButton);
    // An insert selects the block it made, so each new block is found through the selection.
    const TSylBlock *chord = editor->doc().Block(editor->doc().SelectedIdx());
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->Kind, bkChord);
    EXPECT_EQ(chord->Text, "C");
    // The cursor stands at 12,345 ms, but the block is put on the 10 ms grid, here at 12,340.
    EXPECT_EQ(chord->Pos, 12340u);
    QTest::mouseClick(button(*editor, "BtnInsertNL"), Qt::LeftButton);
    EXPECT_EQ(editor->doc().Block(editor->doc().SelectedIdx())->Kind, bkNewLine);
    QTest::mouseClick(button(*editor, "BtnInsertSyl"), Qt::LeftButton);
    EXPECT_EQ(editor->doc().Block(editor->doc().SelectedIdx())->Text, "new");
    // Ten blocks from the song plus the chord, the line break and the syllable.
    EXPECT_EQ(editor->doc().BlockCount(), 13);
    // The preview shows the new syllable.
    EXPECT_EQ(editor->preview()->book().Lines().size(), 3u);
}

TEST_F(EditorWindowTest, EditAsksForTheTextAndStoresTheCleanedAnswer)
{
    showEditor();
    QStringList asked;
    QString reply = QStringLiteral("%%hello");
    // Replaces the input box: it keeps the caption, prompt and text it was given and answers at
    // once. The reply is captured by reference, so it must outlive the asker's calls.
    editor->setTextAsker([&](const QString &caption, const QString &prompt, const QString &text,
                             std::function<void(bool, const QString &)> answer) {
        asked << caption << prompt << text;
        answer(true, reply);
    });
    editor->SetCurrentPos(1000);
    QTest::keyClick(editor.get(), Qt::Key_F2); // nothing selected: no box
    EXPECT_TRUE(asked.isEmpty());
    // Moving the cursor selected nothing, but inserting does, so the second F2 has a block to
    // edit.
    QTest::mouseClick(button(*editor, "BtnInsertSyl"), Qt::LeftButton);
    QTest::keyClick(editor.get(), Qt::Key_F2);
    EXPECT_EQ(asked, (QStringList{"Edit", "Text:", "new"}));
    // The leading percent signs are removed before the text is stored.
    EXPECT_EQ(editor->doc().Block(editor->doc().SelectedIdx())->Text, "hello");
}

TEST_F(EditorWindowTest, ContextMenuEnablingFollowsTheSelectionAndClipboard)
{
    showEditor();
    editor->PopupMenuPopup();
    // The actions are taken once and looked at again after the second popup, so the menu must
    // update the same objects and not build new ones. The checks go by position, which is why the
    // count is asserted first.
    const QList<QAction *> items = editor->popup()->actions();
    ASSERT_EQ(items.size(), 10);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[5]->isEnabled());
    EXPECT_FALSE(items[6]->isEnabled());
    EXPECT_FALSE(items[8]->isEnabled());
    EXPECT_FALSE(items[9]->isEnabled());
    EXPECT_EQ(items[3]->text(), "Insert chord");

    QTest::mouseClick(button(*editor, "BtnInsertSyl"), Qt::LeftButton);
    QTest::keyClick(editor.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(editor->statusText(), "Copied 1 blocks");
    editor->PopupMenuPopup();
    // Items 5 and 6 follow the selection, which the insert has made. Item 9 is the paste, enabled
    // now that the clipboard holds a block.
    EXPECT_TRUE(items[5]->isEnabled());
    EXPECT_TRUE(items[6]->isEnabled());
    EXPECT_TRUE(items[9]->isEnabled());
    // The menu's paste acts at the cursor.
    editor->SetCurrentPos(30000);
    // trigger() does nothing on a disabled action, so this works only because the popup has just
    // enabled the item.
    items[9]->trigger();
    EXPECT_EQ(editor->statusText(), "Pasted 1 blocks at 0:30.000");
}

TEST_F(EditorWindowTest, OptimizeAsksFirst)
{
    showEditor();
    prompter.nextAnswer = false;
    QTest::mouseClick(button(*editor, "BtnOptimize"), Qt::LeftButton);
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions[0], "Do you want to optimize the lyrics and its line breaks?");
    // The refusal must leave the document untouched, so the dirty flag after the second press can
    // come only from the accepted run.
    EXPECT_FALSE(editor->doc().IsDirty());
    prompter.nextAnswer = true;
    QTest::mouseClick(button(*editor, "BtnOptimize"), Qt::LeftButton);
    EXPECT_TRUE(editor->doc().IsDirty());
    // The break between 2,500 and 3,500 ms sits at three quarters of the pause.
    bool found = false;
    for (const TSylBlock &b : editor->doc().Blocks())
        if (b.Kind == bkNewLine) {
            // The pause is 1,000 ms long, so the break belongs at 2,500 + 0.75 * 1,000 = 3,250 ms.
            EXPECT_EQ(b.Pos, 3250u);
            found = true;
        }
    // Without this the test would also pass if optimizing had removed the line break, as the loop
    // would then check nothing.
    EXPECT_TRUE(found);
}

TEST_F(EditorWindowTest, TimerMirrorsTheMainWindowTransport)
{
    showEditor();
    port.state = 1;
    port.time = QStringLiteral("01:05");
    port.barBeat = QStringLiteral("12:3");
    port.seekBar = 42.4;
    // The timer's handler is called directly, so the test does not wait for a tick. It copies the
    // port's values into the controls; state 1 shows the pause sign on the play button.
    editor->TimerKaraokeEditorTimer();
    EXPECT_EQ(button(*editor, "ButtonPlay")->text(), "||");
    EXPECT_EQ(editor->findChild<QLabel *>("LabelTime")->text(), "01:05");
    EXPECT_EQ(editor->findChild<QLabel *>("LabelMet")->text(), "12:3");
    // The bar holds whole numbers, so 42.4 is shown as 42.
    EXPECT_EQ(editor->findChild<QProgressBar *>("ProgressSeek")->value(), 42);
    // The seek bar's release seeks by percent.
    auto *seek = editor->findChild<QProgressBar *>("ProgressSeek");
    QTest::mouseClick(seek, Qt::LeftButton, {}, QPoint(seek->width() / 4, seek->height() / 2));
    ASSERT_EQ(port.percents.size(), 1u);
    // A click at a quarter of the width asks for 25 percent. The integer division can lose part of
    // a pixel, hence the tolerance.
    EXPECT_NEAR(port.percents[0], 25.0, 1.0);
}

TEST_F(EditorWindowTest, PitchWarningOnceAndResetOnYes)
{
    // Set before the window is shown, because showing it is what leads to the question. The events
    // are processed afterwards so that a question put off until then is asked too.
    KeyShift = 2;
    prompter.nextAnswer = true;
    showEditor();
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(KeyShift, 0);
    // Yes resets the shift in the global and tells the player as well, with exactly one call.
    EXPECT_EQ(port.keys, (std::vector<int>{0}));
    EXPECT_NE(port.model.ChordMarks[0].text, "C"); // back by two semitones
    EXPECT_EQ(port.lyricsReplaced, 1);
    editor->hide();
    showEditor();
    QCoreApplication::processEvents();
    // Showing the window a second time adds no question.
    EXPECT_EQ(prompter.questions.size(), 1);
}

} // namespace
