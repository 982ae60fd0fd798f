// Tap synchronisation in the karaoke editor's window (offscreen, fake
// player port, questions from a queue): the four openings and their
// questions, the memo's focus rule, cutting and re-cutting the memo, the
// long-line question, arming (the focus leaves the memo, the sync view
// shows the pieces, the song starts), taps at the port's position through
// Enter, Backspace taking a tap back with a seek, END as one undo step, the
// last tap ending the synchronisation, and loading a text file.

#include "karaoke_editor_fixture.h"

#include "karaoke/widgets/sync_text_view.h"
#include "test_env.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

using editortest::EditorWindowTest;
using editortest::QueuePrompter;

const QString kAskNewLyrics = QStringLiteral(
    "yesno: Do you want to synchronize new lyrics for this song? The current lyrics will be overwritten.");
const QString kAskAddLyrics = QStringLiteral("yesno: Do you want to add a new piece of text to synchronize? "
                                             "It will be merged with the existing lyrics.");
const QString kAskAddChords = QStringLiteral(
    "yesno: Do you want to add new chords to synchronize? They will be merged with the existing chords.");
// Arrives as a notifier message and not as a question, hence no "yesno: " in front.
const QString kChordsInfo =
    QStringLiteral("Write the chords one below the other, then press Rec to synchronize them one by one.");

// Opens the tap panel through its real buttons and plays the song by hand: a test sets
// port.position and sends a key, and that position becomes the time of the tapped piece.
class TapSyncWindow : public EditorWindowTest {
protected:
    void SetUp() override
    {
        // Tests that loop call SetUp again by hand, and seeks, stops and playPauses would carry
        // over. The port is replaced before the base SetUp, which fills its model and builds the
        // window on it.
        port = editortest::FakePort();
        EditorWindowTest::SetUp();
        script.asked.clear();
        script.yesNo.clear();
        script.choices.clear();
        script.files.clear();
        SetPrompter(&script);
        testenv::notifier().clear();
        // A global that arming can change, so it is cleared before and after each round.
        CueStartMs = 0;
        showEditor();
    }
    void TearDown() override
    {
        CueStartMs = 0;
        testenv::notifier().clear();
        EditorWindowTest::TearDown();
    }
    // Finds a widget by its object name and type. A wrong name is reported here with the name,
    // before the caller uses the pointer.
    template <class W = QPushButton> W *child(const char *name)
    {
        auto *w = editor->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPlainTextEdit *memo() { return child<QPlainTextEdit>("MemoLyricsInput"); }
    // The yes is queued before the click because the question is asked and answered inside it. The
    // text goes in before the mode is chosen, so that choosing a mode cuts the new text.
    void openNewLyrics(const QString &text, const char *mode = "RadioModeWord")
    {
        script.yesNo.push_back(true);
        child("BtnNewSyncroLyrics")->click();
        ASSERT_TRUE(child<QWidget>("LayoutInsertText")->isVisible());
        memo()->setPlainText(text);
        child<QRadioButton>(mode)->click();
    }
    // Sends a press without a release, so the button has to act as soon as it goes down.
    void pressRec() { QTest::mousePress(child("BtnRec"), Qt::LeftButton); }
    // Goes to whichever widget has the focus, which is how the tests notice a wrong focus. The
    // cast picks the Qt::Key overload of keyClick over the one for characters.
    void key(int k) { QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(k)); }
    // The lyric blocks as "text@ms" ("$" for a line break).
    QStringList lyricBlocks() const
    {
        QStringList out;
        // Keeps the document's order and the trailing spaces, so a word piece reads "Ciao @1000".
        for (const TSylBlock &b : editor->doc().Blocks())
            if (b.Kind != bkChord)
                out << QStringLiteral("%1@%2")
                           .arg(b.Kind == bkNewLine ? QStringLiteral("$") : b.Text)
                           .arg(b.Pos);
        return out;
    }
    QStringList chordBlocks() const
    {
        QStringList out;
        for (const TSylBlock &b : editor->doc().Blocks())
            if (b.Kind == bkChord)
                out << QStringLiteral("%1@%2").arg(b.Text).arg(b.Pos);
        return out;
    }

    QueuePrompter script;
};

TEST_F(TapSyncWindow, EachOpeningAsksThenPreparesThePanel)
{
    // One row is a button, the answer given and the channel state at the click, followed by what
    // the panel and the player must show.
    struct Case {
        const char *button;
        bool answer;
        int channelState;
        QString question; // empty: the chords' information message instead
        bool opened;
        bool modesEnabled;
        QString memoText;
        int stops;
        std::vector<bool> playPauses;
    };
    // The two "New" openings stop the song and fill the memo with the current text or chords. The
    // "Add" openings start with an empty memo and, at state 1, call playPause(false) once; at
    // state 3 the player is left alone. A refusal leaves the player untouched, and the chord
    // openings disable the cutting modes.
    const Case cases[] = {
        {"BtnNewSyncroLyrics", true, 1, kAskNewLyrics, true, true, "Twinkle twinkle\nlittle star", 1, {}},
        {"BtnNewSyncroLyrics", false, 1, kAskNewLyrics, false, false, "", 0, {}},
        {"BtnNewSyncroChords", true, 1, QString(), true, false, "C\nG", 1, {}},
        {"BtnAddSyncroLyrics", true, 1, kAskAddLyrics, true, true, "", 0, {false}},
        {"BtnAddSyncroChords", true, 3, kAskAddChords, true, false, "", 0, {}},
        {"BtnAddSyncroChords", false, 1, kAskAddChords, false, false, "", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.answer ? " yes" : " no"));
        TearDown();
        SetUp();
        port.state = c.channelState;
        script.yesNo.push_back(c.answer);
        child(c.button)->click();
        // Opening new chords asks nothing, so the answer queued above stays unused until the next
        // SetUp clears it.
        if (c.question.isEmpty()) {
            EXPECT_TRUE(script.asked.isEmpty());
            EXPECT_EQ(testenv::notifier().infos, QStringList{kChordsInfo});
        } else {
            EXPECT_EQ(script.asked, QStringList{c.question});
        }
        EXPECT_EQ(child<QWidget>("LayoutInsertText")->isVisible(), c.opened);
        // The input panel and the preview take turns: exactly one of them is visible.
        EXPECT_EQ(child<QWidget>("LayoutPreview")->isVisible(), !c.opened);
        EXPECT_EQ(child("BtnEndSync")->isEnabled(), c.opened);
        EXPECT_EQ(port.stops, c.stops);
        EXPECT_EQ(port.playPauses, c.playPauses);
        // After a refusal there is no prepared panel left to look at.
        if (!c.opened)
            continue;
        EXPECT_EQ(memo()->toPlainText(), c.memoText);
        EXPECT_EQ(child<QRadioButton>("RadioModeSyb")->isEnabled(), c.modesEnabled);
        EXPECT_TRUE(child("BtnOpenTxt")->isEnabled());
        EXPECT_EQ(child("BtnRec")->text(), "Rec");
        EXPECT_FALSE(child("BtnRecUndo")->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), memo());
        // Opening the panel only prepares the synchronization; it takes Rec to arm it.
        EXPECT_FALSE(editor->syncRecorder().Armed());
    }
}

TEST_F(TapSyncWindow, NoShortcutActsInTheMemoAndArmingTakesTheFocusFromIt)
{
    openNewLyrics(QString());
    ASSERT_EQ(QApplication::focusWidget(), memo());
    // Taken before typing, so that a key which reached the document as an edit would show in the
    // count.
    const int blocks = editor->doc().BlockCount();
    // Space (play/pause), Delete, "+" (zoom) and Enter are typing here.
    for (int k : {Qt::Key_C, Qt::Key_I, Qt::Key_A, Qt::Key_O, Qt::Key_Space, Qt::Key_Plus, Qt::Key_Return})
        key(k);
    // Removes the line break that Return typed, which leaves "ciao +".
    key(Qt::Key_Backspace);
    EXPECT_EQ(memo()->toPlainText(), "ciao +");
    EXPECT_TRUE(port.playPauses.empty());
    EXPECT_EQ(editor->doc().BlockCount(), blocks);

    memo()->setPlainText(QStringLiteral("Ciao amore\nti amo"));
    pressRec();
    EXPECT_TRUE(editor->syncRecorder().Armed());
    EXPECT_EQ(testenv::notifier().infos, QStringList{"Press Enter or click Tap to record"});
    // With the focus on the window itself, the next Enter is a tap and no longer a new line in the
    // memo.
    EXPECT_EQ(QApplication::focusWidget(), editor.get());
    EXPECT_FALSE(memo()->isVisible());
    QScrollArea *view = editor->syncView().ScrollBox();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->parentWidget(), child<QWidget>("SyncViewHolder"));
    EXPECT_EQ(view->parentWidget()->parentWidget(), child<QWidget>("LayoutInsertText"));
    // No release was sent after the press, yet the button must not stay down, or its next press
    // would not look like a new one.
    EXPECT_FALSE(child("BtnRec")->isDown());
    // The pieces are "Ciao ", "amore", the line break, "ti " and "amo".
    EXPECT_EQ(editor->syncView().Layout().Blocks().size(), 5u);
    EXPECT_EQ(child("BtnRec")->text(), "Tap");
    EXPECT_EQ(child("BtnRec")->toolTip(), "[Enter] key to sync");
    EXPECT_FALSE(child<QRadioButton>("RadioModeWord")->isEnabled());
    EXPECT_FALSE(child("BtnOpenTxt")->isEnabled());
    // A new synchronisation plays the stopped song from its start.
    EXPECT_EQ(CueStartMs, 1);
    // SetUp left the port stopped at state 0, and arming starts it with a single playPause(true).
    EXPECT_EQ(port.playPauses, std::vector<bool>{true});
}

TEST_F(TapSyncWindow, EnterTapsBackspaceSeeksBackAndEndIsOneUndoStep)
{
    // Read before the panel opens, to compare with the document after END and after the undo.
    const QStringList oldLyrics = lyricBlocks();
    const QStringList oldChords = chordBlocks();
    openNewLyrics(QStringLiteral("Ciao amore\nti amo"));
    pressRec();
    ASSERT_TRUE(editor->syncRecorder().Armed());
    // The fake's playPause only records the call, so the test has to set the playing state itself.
    port.state = 1;

    for (qint64 at : {1000, 2000, 3000}) {
        port.position = at;
        key(Qt::Key_Return);
    }
    // Three taps move the index by four: the tap on "amore" also stamps the line break after it.
    // The index names the next piece to tap, while the view marks the last one tapped, "ti " at 3.
    EXPECT_EQ(editor->syncRecorder().Index(), 4);
    EXPECT_EQ(editor->syncView().Layout().CurrentIndex(), 3);
    EXPECT_TRUE(child("BtnRecUndo")->isEnabled());

    // Backspace: "ti" is untapped, the song goes back to "amore" (2,000 ms).
    key(Qt::Key_Backspace);
    // Just "ti " is taken back. The line break at index 2 keeps its 2000 ms, and the view marks
    // index 1, "amore", since a break is not a piece to sing.
    EXPECT_EQ(editor->syncRecorder().Index(), 3);
    EXPECT_EQ(port.seeks, std::vector<qint64>{2000});
    EXPECT_EQ(editor->syncView().Layout().CurrentIndex(), 1);

    port.position = 3500;
    // Retakes "ti " with the mouse at 3500; the button and the Enter key must lead to the same
    // tap.
    QTest::mousePress(child("BtnRec"), Qt::LeftButton);
    EXPECT_EQ(editor->syncRecorder().Index(), 4);

    // END with "amo" untapped: the tapped pieces replace the lyrics, the
    // chords stay, and one undo brings the old lyrics back.
    child("BtnEndSync")->click();
    EXPECT_FALSE(editor->syncRecorder().Armed());
    // "ti " carries the second time, 3500, and not the 3000 that was taken back. The line break
    // has the time of the piece before it, and "amo" is left out because it was never tapped.
    EXPECT_EQ(lyricBlocks(), (QStringList{"Ciao @1000", "amore@2000", "$@2000", "ti @3500"}));
    EXPECT_EQ(chordBlocks(), oldChords);
    EXPECT_FALSE(child<QWidget>("LayoutInsertText")->isVisible());
    EXPECT_TRUE(child<QWidget>("LayoutPreview")->isVisible());
    EXPECT_FALSE(child("BtnEndSync")->isEnabled());
    EXPECT_FALSE(child("BtnRecUndo")->isEnabled());
    EXPECT_EQ(editor->doc().SelectedIdx(), -1);
    EXPECT_TRUE(editor->doc().IsDirty());

    // Enter no longer taps.
    port.position = 9000;
    // A tap accepted here would add or move a block to 9000.
    key(Qt::Key_Return);
    EXPECT_EQ(lyricBlocks().size(), 4);

    editor->Undo();
    EXPECT_EQ(lyricBlocks(), oldLyrics);
    EXPECT_EQ(chordBlocks(), oldChords);
}

// Checks that the synchronization ends by itself, without END, when no piece is left.
TEST_F(TapSyncWindow, TheLastTapCompletesAndEnds)
{
    openNewLyrics(QStringLiteral("la la\ndo"), "RadioModeLine");
    pressRec();
    // Drops the message that arming gave, so the check below sees just the closing one.
    testenv::notifier().clear();
    port.position = 400;
    key(Qt::Key_Return);
    port.position = 900;
    // Enter on the keypad is a different key code from Return, and both have to tap.
    key(Qt::Key_Enter);
    EXPECT_EQ(testenv::notifier().infos, QStringList{"Synchronization completed"});
    EXPECT_FALSE(editor->syncRecorder().Armed());
    // Line mode keeps "la la" whole. The first tap stamps it and its line break at 400, so the
    // second tap is already the last.
    EXPECT_EQ(lyricBlocks(), (QStringList{"la la@400", "$@400", "do@900"}));
    EXPECT_EQ(child("BtnRec")->text(), "Rec");
}

TEST_F(TapSyncWindow, AChordMergeKeepsTheOldChords)
{
    const QStringList oldLyrics = lyricBlocks();
    script.yesNo.push_back(true);
    child("BtnAddSyncroChords")->click();
    // Spaces around a chord and the blank line must not count: two chords remain, and two taps
    // finish the merge.
    memo()->setPlainText(QStringLiteral("  Am \n\nF"));
    pressRec();
    port.position = 5000;
    key(Qt::Key_Return);
    port.position = 6000;
    key(Qt::Key_Return);
    // The merged list is in time order, old chords first because the new ones were tapped later,
    // at 5000 and 6000.
    EXPECT_EQ(chordBlocks(), (QStringList{"C@1000", "G@3500", "Am@5000", "F@6000"}));
    EXPECT_EQ(lyricBlocks(), oldLyrics);
    // A merge resumes the paused song where it stands.
    EXPECT_EQ(port.playPauses, std::vector<bool>{false});
    // SetUp cleared the value to 0; the 1 that a new synchronization sets would restart the song
    // from its beginning.
    EXPECT_NE(CueStartMs, 1);
}

TEST_F(TapSyncWindow, LongLinesAreWrappedOnlyWhenTheUserSaysYes)
{
    // 59 characters, so in line mode it is one piece over the limit of 50.
    const QString line = QStringLiteral("uno due tre quattro cinque sei sette otto nove dieci undici");
    ASSERT_GT(line.size(), 50);
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        TearDown();
        SetUp();
        openNewLyrics(line, "RadioModeLine");
        // Forgets the question of the opening, leaving the wrap question as the only entry.
        script.asked.clear();
        // Queued after openNewLyrics has used up its own yes; queued earlier, a "no" would refuse
        // the opening.
        script.yesNo.push_back(yes);
        pressRec();
        EXPECT_EQ(script.asked,
                  QStringList{"yesno: Some lines exceed 50 characters. Do you want to optimize by "
                              "automatically wrapping the longer lines?"});
        // Both answers go on to arm; "no" declines the wrapping and not the synchronization.
        ASSERT_TRUE(editor->syncRecorder().Armed());
        // Adds up the pieces between two line breaks, so it measures the length of a line however
        // many pieces it was cut into.
        int longest = 0, run = 0;
        for (const TSyncBlock &b : editor->syncRecorder().Blocks()) {
            run = b.IsNewLine ? 0 : run + static_cast<int>(b.Text.size());
            longest = std::max(longest, run);
        }
        if (yes) {
            EXPECT_LE(longest, 50);
        } else {
            // Unwrapped, the line still measures its full 59 characters.
            EXPECT_EQ(longest, line.size());
        }
    }
}

TEST_F(TapSyncWindow, RecTrimsTheMemoAndModeButtonsRecutWhilePrepared)
{
    openNewLyrics(QStringLiteral("Ciao amore"), "RadioModeLine");
    // Choosing a mode cuts the memo at once, before Rec is pressed. The second value of each block
    // tells whether it is a line break.
    EXPECT_EQ(editor->syncRecorder().Blocks(), (TSyncBlocks{{"Ciao amore", false}}));
    child<QRadioButton>("RadioModeWord")->click();
    EXPECT_EQ(editor->syncRecorder().Blocks(), (TSyncBlocks{{"Ciao ", false}, {"amore", false}}));
    child<QRadioButton>("RadioModeSyb")->click();
    EXPECT_EQ(editor->syncRecorder().Blocks().size(), 4u); // Ciao, a, mo, re

    child<QRadioButton>("RadioModeLine")->click();
    memo()->setPlainText(QStringLiteral("\n  \n   Ciao\n\nti\n \n"));
    pressRec();
    // Blank lines at both ends and the indent of the first line go. The blank line between the two
    // words stays, and so becomes two line breaks in a row in the blocks.
    EXPECT_EQ(memo()->toPlainText(), "Ciao\n\nti");
    EXPECT_EQ(editor->syncRecorder().Blocks(),
              (TSyncBlocks{{"Ciao", false}, {QString(), true}, {QString(), true}, {"ti", false}}));

    // An empty memo arms nothing.
    TearDown();
    // Rec armed the recorder above, and the empty-memo case needs a window that is merely
    // prepared.
    SetUp();
    openNewLyrics(QStringLiteral(" \n "));
    pressRec();
    EXPECT_FALSE(editor->syncRecorder().Armed());
    // The memo stays in view, so the user can still type the missing text.
    EXPECT_TRUE(memo()->isVisible());
}

TEST_F(TapSyncWindow, OpenTxtLoadsATextFileIntoTheMemo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("lyrics.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // UTF-16 little-endian with its byte-order mark, Windows line ends.
        const QString text = QStringLiteral("Perch\u00E9\r\namore");
        // These two bytes are the mark that tells the reader which UTF-16 byte order follows.
        f.write("\xFF\xFE");
        // Two bytes per code unit: 13 units, 26 bytes. They are written as they lie in memory,
        // which fits the mark on a little-endian machine.
        f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    openNewLyrics(QStringLiteral("typed"));
    script.asked.clear();
    // One answer for each of the two clicks: the text file first, then a folder that can be picked
    // but not read as text.
    script.files = {file, dir.path()};
    child("BtnOpenTxt")->click();
    ASSERT_EQ(script.asked.size(), 1);
    // Checks the title and the filter but not the start folder between them.
    EXPECT_TRUE(script.asked[0].startsWith("open: Open a text file | "));
    EXPECT_TRUE(script.asked[0].endsWith(" | Text files (*.txt);;All files (*)"));
    // The byte-order mark is gone, the two-character line end has become a single "\n", and the
    // typed text has been replaced.
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("Perch\u00E9\namore"));

    // A folder cannot be read: the memo keeps its text and the user is told.
    testenv::notifier().clear();
    child("BtnOpenTxt")->click();
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("Perch\u00E9\namore"));
    EXPECT_EQ(testenv::notifier().infos, QStringList{"The text file could not be read: " + dir.path()});
}

} // namespace
