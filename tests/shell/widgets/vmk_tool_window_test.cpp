// The multitrack tool window: empty at first, a picked main track fills the
// track list and the edits, the boxes tick the not-transposed mask and only
// for existing tracks, a save shows the created panel, "..." resets, and the
// window command clears the next song before showing the tool.

#include "common/notifier.h"
#include "common/paths.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_vmk.h"
#include "test_env.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers each question at once, inside the call, so no real dialog has to be operated. A folder
// pick comes back as an empty string, and a save returns whatever the test last put in `path`.
class SaveAs : public Prompter {
public:
    void askYesNo(const QString &, std::function<void(bool)> answer) override { answer(true); }
    void pickFolder(const QString &, const QString &, std::function<void(const QString &)> answer) override
    {
        answer(QString());
    }
    void pickSaveFile(const QString &, const QString &, const QString &,
                      std::function<void(const QString &)> answer) override
    {
        answer(path);
    }
    QString path;
};

class VmkToolWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        SetupDataPaths(false, root_.path());
        ASSERT_TRUE(CreateDataFolders(false));
        previous_ = CurrentPrompter();
        SetPrompter(&prompter_);
        tracks_ = root_.filePath(QStringLiteral("My Band"));
        QDir().mkpath(tracks_);
        // The file count and the order of these names decide the track count, the list order and
        // the enabled boxes checked later.
        for (const char *name : {"bass.wav", "drums.wav", "voice.mp3"}) {
            QFile f(tracks_ + '/' + QString::fromLatin1(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1000, 'x'));
        }
    }
    // The hooks set by the second test capture that test's locals by reference, so they must not
    // stay installed once its body has returned.
    void TearDown() override
    {
        SetPrompter(previous_);
        GlobalWindowCommands().showMultitrackTool = nullptr;
        GlobalPlayerHooks() = MainWindowPlayerHooks();
        ResetDataPaths();
    }

    QTemporaryDir root_;
    QString tracks_;
    SaveAs prompter_;
    // The prompter found at setup, not owned; it is put back because `prompter_` dies with the
    // fixture.
    Prompter *previous_ = nullptr;
};

} // namespace

// One form goes through the whole cycle, and each stage starts from the state the one before it
// left.
TEST_F(VmkToolWindow, PickEditSaveAndReset)
{
    TFormVmk form;
    // Its widgets are made when it first shows.
    EXPECT_EQ(form.LabelFile, nullptr);
    form.show();
    EXPECT_FALSE(form.PanelClient->isVisible());
    EXPECT_FALSE(form.PanelCreated->isVisible());
    EXPECT_FALSE(form.BottomBar1->isEnabled());
    EXPECT_EQ(form.LabelFile->text(), QStringLiteral("-"));
    EXPECT_EQ(form.LabelFileName->text(),
              QStringLiteral("{select a file in a folder and set as main vmk track}"));
    EXPECT_EQ(form.EditKey->maxLength(), 4);
    EXPECT_EQ(form.EditTitle->maxLength(), 255);

    form.mainTrackPicked(tracks_ + QStringLiteral("/drums.wav"));
    EXPECT_TRUE(form.PanelClient->isVisible());
    EXPECT_TRUE(form.BottomBar1->isEnabled());
    EXPECT_EQ(form.LabelFile->text(), QStringLiteral("drums.wav"));
    EXPECT_EQ(form.LabelTotTracks->text(), QStringLiteral("VMK tracks : 3"));
    EXPECT_EQ(form.EditTitle->text(), QStringLiteral("My Band"));
    // The picked track leads the list although bass.wav sorts before it; the other two follow.
    const QStringList shown{form.LabelInst[0]->text(), form.LabelInst[1]->text(), form.LabelInst[2]->text()};
    EXPECT_EQ(shown, QStringList({"drums.wav", "bass.wav", "voice.mp3"}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(form.CheckBox[i]->isEnabled(), i < 3) << i;

    // Box i stands for bit i, so boxes 0 and 2 give 1 + 4 = 5.
    form.CheckBox[0]->setChecked(true);
    form.CheckBox[2]->setChecked(true);
    EXPECT_EQ(form.tool().notTransposedMask(), 5u);

    form.EditKey->setText(QStringLiteral("Am"));
    // The dialog answers with a .wav name, yet the package is expected as made.vmk: the extension
    // is replaced.
    prompter_.path = root_.filePath(QStringLiteral("made.wav"));
    // Connected before the click, so a signal sent early would still be counted.
    QSignalSpy finished(&form.tool(), &VmkTool::saveFinished);
    form.ButtonSave->click();
    EXPECT_FALSE(form.ButtonSave->isEnabled());
    // Runs the event loop for at most 30 seconds. It is an ASSERT because the checks below mean
    // nothing without a finished save.
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_TRUE(form.ButtonSave->isEnabled());
    EXPECT_TRUE(form.PanelCreated->isVisible());
    EXPECT_FALSE(form.PanelClient->isVisible());
    EXPECT_EQ(form.tool().LastCreatedVmk, root_.filePath(QStringLiteral("made.vmk")));
    EXPECT_TRUE(QFile::exists(form.tool().LastCreatedVmk));

    form.ButtonRemoveExtra->click();
    EXPECT_FALSE(form.PanelCreated->isVisible());
    EXPECT_FALSE(form.PanelClient->isVisible());
    EXPECT_TRUE(form.tool().LastCreatedVmk.isEmpty());
    EXPECT_FALSE(form.BottomBar1->isEnabled());
}

TEST_F(VmkToolWindow, LoadPlaysTheNewPackageAndCommandClearsTheNextSong)
{
    QList<int> nextSongs;
    QStringList started;
    // Both hooks only record their argument, so the test sees what the window asks of the player
    // without playing anything.
    GlobalPlayerHooks().selectNextSong = [&](int index) {
        nextSongs << index;
        return QStringLiteral("STOP");
    };
    GlobalPlayerHooks().startSong = [&](const QString &path) { started << path; };
    // Creating the tool is also expected to register the window command checked next. With no
    // parent given, the test deletes the form itself.
    TFormVmk *form = CreateMultitrackTool(nullptr);
    ASSERT_TRUE(GlobalWindowCommands().showMultitrackTool);
    GlobalWindowCommands().showMultitrackTool();
    // An index of -1, passed exactly once, is how the next song is cleared.
    EXPECT_EQ(nextSongs, QList<int>({-1}));
    EXPECT_TRUE(form->isVisible());

    // Set by hand, so no save is needed. No x.vmk is written here; only the path handed to
    // startSong matters.
    form->tool().LastCreatedVmk = root_.filePath(QStringLiteral("x.vmk"));
    form->ButtonLoad->click();
    EXPECT_EQ(started, QStringList(root_.filePath(QStringLiteral("x.vmk"))));
    EXPECT_FALSE(form->isVisible());
    delete form;
    // With the form deleted the command can still be called, but it must do nothing: the count
    // stays at the 1 from the first call.
    GlobalWindowCommands().showMultitrackTool();
    EXPECT_EQ(nextSongs.size(), 1) << "the command outlives no window";
}
