// The program's prompter: questions and the file and folder pickers answer
// once, through the callback, when the user closes them.

#include "shell/widgets/message_box_notifier.h"
#include "shell/widgets/message_box_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Finds the dialog that a prompter call has just opened. The calls in these tests give no pointer
// to it, so the search goes through the application's top-level widgets and takes the first
// visible one of type T. The visibility test matters because a dialog that was closed but not yet
// deleted is still in that list. The result is null when nothing matches, so callers assert on it
// before use.
template <typename T> T *openDialog()
{
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

struct StagePrompter : ::testing::Test {
    // Must stay above the prompter, which is built from it. Members are constructed in the order
    // of declaration and destroyed in reverse, so the notifier exists for the prompter's whole
    // life.
    MessageBoxNotifier notifier;
    MessageBoxPrompter prompter{notifier};
};

} // namespace

TEST_F(StagePrompter, YesNoAnswersOnceWithTheButtonPressed)
{
    struct Case {
        QMessageBox::StandardButton press;
        bool expected;
    };
    // Each round opens a new box, so the box of the round before must be hidden by then or
    // openDialog could return the old one.
    for (const Case &c : {Case{QMessageBox::Yes, true}, Case{QMessageBox::No, false}}) {
        int calls = 0;
        // An optional keeps "not answered yet" apart from "answered no", which a plain bool could
        // not do.
        std::optional<bool> answer;
        prompter.askYesNo(QStringLiteral("Delete all song from this list ? "), [&](bool yes) {
            ++calls;
            answer = yes;
        });
        EXPECT_FALSE(answer.has_value()); // the caller is not blocked
        QMessageBox *box = openDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Delete all song from this list ? ");
        // Clicking the box's real button sends the answer along the same path as a user's click.
        box->button(c.press)->click();
        QApplication::processEvents();
        // An empty optional never equals a bool, so this also fails when no answer came at all.
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(StagePrompter, ABoxClosedOrDestroyedWithoutAnAnswerMeansNo)
{
    int calls = 0;
    std::optional<bool> answer;
    prompter.askYesNo(QStringLiteral("Go on?"), [&](bool yes) {
        ++calls;
        answer = yes;
    });
    QMessageBox *box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    box->close();
    QApplication::processEvents();
    // Closing has to produce a real "no": an optional still empty would not equal false.
    EXPECT_EQ(answer, false);

    prompter.askYesNo(QStringLiteral("Go on?"), [&](bool yes) {
        ++calls;
        answer = yes;
    });
    box = openDialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    // Clears the "no" of the first box. Without this the check after the delete would pass on the
    // old answer.
    answer.reset();
    // No events are processed after the delete, so the answer has to arrive while the box is being
    // destroyed.
    delete box;
    EXPECT_EQ(answer, false);
    // The count runs over both boxes, one answer each. A box that answered on closing and again on
    // its own destruction would push it past 2.
    EXPECT_EQ(calls, 2);
}

TEST_F(StagePrompter, TheFolderPickerGivesTheChosenFolderOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("songs"));
    std::optional<QString> folder;
    prompter.pickFolder(QStringLiteral("Choose"), dir.path(), [&](const QString &f) { folder = f; });
    auto *picker = openDialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    // Nothing is selected inside the picker; the folder it stands in is expected to be the answer.
    picker->setDirectory(dir.path() + QStringLiteral("/songs"));
    static_cast<QDialog *>(picker)->accept(); // QFileDialog::accept checks the choice
    QApplication::processEvents();
    ASSERT_TRUE(folder.has_value());
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make equal folders differ as text.
    EXPECT_EQ(QDir(*folder).canonicalPath(), QDir(dir.path() + QStringLiteral("/songs")).canonicalPath());

    folder.reset();
    prompter.pickFolder(QStringLiteral("Choose"), dir.path(), [&](const QString &f) { folder = f; });
    picker = openDialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    picker->reject();
    QApplication::processEvents();
    // Cancelling must still call back, with an empty string. Had the callback not run, the
    // optional would be empty and would not equal QString().
    EXPECT_EQ(folder, QString());
}

TEST_F(StagePrompter, YesNoCancelAnswersWithTheButtonAndCancelWhenClosed)
{
    struct Case {
        QMessageBox::StandardButton press; // NoButton: the box is closed
        Prompter::Choice expected;
    };
    // Three rounds press a button and the fourth closes the box, which must give the same Cancel
    // as the button does.
    for (const Case &c : {Case{QMessageBox::Yes, Prompter::Choice::Yes}, Case{QMessageBox::No, Prompter::Choice::No},
                          Case{QMessageBox::Cancel, Prompter::Choice::Cancel},
                          Case{QMessageBox::NoButton, Prompter::Choice::Cancel}}) {
        int calls = 0;
        std::optional<Prompter::Choice> answer;
        prompter.askYesNoCancel(QStringLiteral("Save the changes?"), [&](Prompter::Choice choice) {
            ++calls;
            answer = choice;
        });
        QMessageBox *box = openDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        if (c.press == QMessageBox::NoButton)
            box->close();
        else
            box->button(c.press)->click();
        QApplication::processEvents();
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(StagePrompter, TheFilePickersGiveTheChosenPathOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is really created, since the open picker is in ExistingFile mode and would not
    // accept a name that is not on disk.
    const QString song = dir.filePath(QStringLiteral("song.kar"));
    QFile file(song);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    std::optional<QString> picked;
    prompter.pickOpenFile(QStringLiteral("Open"), dir.path(), QStringLiteral("Songs (*.kar)"),
                          [&](const QString &path) { picked = path; });
    auto *picker = openDialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFile);
    // Typed into the name field, as a user would.
    auto *nameEdit = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameEdit, nullptr);
    nameEdit->setText(QStringLiteral("song.kar"));
    // The cast reaches accept() through QDialog, where it is public. The call is virtual, so the
    // file dialog's own version still runs.
    static_cast<QDialog *>(picker)->accept();
    QApplication::processEvents();
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(QFileInfo(*picked).canonicalFilePath(), QFileInfo(song).canonicalFilePath());

    picked.reset();
    // This file is never created, so accepting the name raises no question about replacing it.
    // Nothing is typed either: the name has to be filled in from the path passed to pickSaveFile.
    const QString target = dir.filePath(QStringLiteral("new.vls"));
    prompter.pickSaveFile(QStringLiteral("Save"), target, QString(), [&](const QString &path) { picked = path; });
    picker = openDialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->acceptMode(), QFileDialog::AcceptSave);
    static_cast<QDialog *>(picker)->accept();
    QApplication::processEvents();
    ASSERT_TRUE(picked.has_value());
    // Only the name is compared, because canonicalFilePath() gives an empty string for a file that
    // does not exist.
    EXPECT_EQ(QFileInfo(*picked).fileName(), QStringLiteral("new.vls"));

    picked.reset();
    prompter.pickOpenFile(QStringLiteral("Open"), dir.path(), QString(), [&](const QString &path) { picked = path; });
    picker = openDialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    picker->reject();
    QApplication::processEvents();
    EXPECT_EQ(picked, QString());
}
