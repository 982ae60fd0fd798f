// Message boxes open in front of the window the user sees: they belong to it
// (a transient window, which window managers keep above its parent), the
// modal one blocks that window, and the box takes the keyboard focus. Before
// the main window shows that window is the loading form, and a notice opened
// then moves in front of the main window when it appears.

#include "engine_window_world.h"
#include "loading_form_run.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "shell/startup/command_line.h"
#include "shell/startup/startup.h"
#include "shell/widgets/loading_form.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/message_box_notifier.h"
#include "test_env.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// What a box looks like to the user and to the window manager.
struct BoxState {
    bool found = false;
    QWidget *parent = nullptr;
    QWindow *transientParent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool visible = false;
    bool active = false;
    bool focusInside = false;
    QString text;
};

BoxState stateOf(QMessageBox *box)
{
    BoxState s;
    if (!box)
        return s;
    s.found = true;
    s.parent = box->parentWidget();
    s.transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
    s.modality = box->windowModality();
    s.visible = box->isVisible();
    s.active = box->isActiveWindow() && QApplication::activeWindow() == box;
    QWidget *focus = QApplication::focusWidget();
    s.focusInside = focus && (focus == box || box->isAncestorOf(focus));
    s.text = box->text();
    return s;
}

// The information boxes now open.
QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            out << b;
    return out;
}

// Lets queued calls and the platform's activation events through.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class NoticeInFront : public ::testing::Test {
protected:
    void SetUp() override { SetNotifier(&notifier_); }
    void TearDown() override
    {
        for (QMessageBox *b : openBoxes())
            b->close();
        settle();
        notifier_.setParentWidget(nullptr);
        SetNotifier(&testenv::notifier());
    }

    // A shown, active main window the notifier knows.
    void showMainWindow()
    {
        main_ = std::make_unique<QMainWindow>();
        main_->resize(400, 300);
        notifier_.setParentWidget(main_.get());
        main_->show();
        main_->activateWindow();
        settle();
    }

    MessageBoxNotifier notifier_;
    std::unique_ptr<QMainWindow> main_;
};

TEST_F(NoticeInFront, NoticeWithoutWaitingBelongsToTheMainWindowAndTakesTheFocus)
{
    showMainWindow();
    ShowInfoMessageNoWait(QStringLiteral("a notice"));
    settle();
    const QList<QMessageBox *> boxes = openBoxes();
    ASSERT_EQ(boxes.size(), 1);
    const BoxState s = stateOf(boxes.first());
    EXPECT_EQ(s.parent, main_.get());
    EXPECT_EQ(s.transientParent, main_->windowHandle());
    EXPECT_EQ(s.modality, Qt::NonModal);
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.focusInside);
    EXPECT_FALSE(boxes.first()->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(NoticeInFront, ModalMessageBlocksTheMainWindowAndTakesTheFocus)
{
    showMainWindow();
    BoxState seen;
    // Looks at the box once it is up, then answers it.
    QTimer::singleShot(0, [&] {
        settle();
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        seen = stateOf(box);
        if (box)
            box->button(QMessageBox::Ok)->click();
    });
    // A guard, not a wait: a box that never showed must not hang the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QMessageBox *b : openBoxes())
            b->reject();
    });
    guard.start(10000);
    ShowInfoMessage(QStringLiteral("an error the user must see"));
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, QStringLiteral("an error the user must see"));
    EXPECT_EQ(seen.parent, main_.get());
    EXPECT_EQ(seen.transientParent, main_->windowHandle());
    EXPECT_EQ(seen.modality, Qt::WindowModal);
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(seen.focusInside);
    EXPECT_TRUE(openBoxes().isEmpty());
}

TEST_F(NoticeInFront, ModalMessageKeepsTheFocusWhenTheMainWindowIsBroughtToTheFront)
{
    showMainWindow();
    BoxState seen;
    QTimer::singleShot(0, [&] {
        settle();
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A second start's hand-over raises and activates the main window.
        main_->raise();
        main_->activateWindow();
        settle();
        seen = stateOf(box);
        if (box)
            box->button(QMessageBox::Ok)->click();
    });
    ShowInfoMessage(QStringLiteral("still waiting"));
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(seen.focusInside);
}

TEST_F(NoticeInFront, ModalMessageWithoutAnyWindowBlocksTheProgram)
{
    BoxState seen;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        seen = stateOf(box);
        if (box)
            box->button(QMessageBox::Ok)->click();
    });
    ShowInfoMessage(QStringLiteral("no window yet"));
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.parent, nullptr);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

TEST_F(NoticeInFront, NoticeOverAnOpenModalDialogCanBeAnswered)
{
    showMainWindow();
    QDialog dialog(main_.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    settle();
    ShowInfoMessageNoWait(QStringLiteral("over the dialog"));
    settle();
    const QList<QMessageBox *> boxes = openBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->parentWidget(), &dialog);
    EXPECT_TRUE(stateOf(boxes.first()).active);
}

// The real start in a fresh HOME: the first-start notice opens while the
// main window is being built, in front of the loading form, and is in front
// of the main window, with the focus, once that shows.
class FirstStartNotice : public NoticeInFront {
protected:
    void SetUp() override
    {
        NoticeInFront::SetUp();
        testenv::emptyHomeFolder(QStringLiteral("Documents"));
        audio::setManualClock(true);
        audio::setSimulatedDevices({QStringLiteral("Card A")});
        ApplyCommandLine(CommandLine());
    }
    void TearDown() override
    {
        NoticeInFront::TearDown();
        TwMainW::creationHooks() = TwMainW::CreationHooks();
        enginewindow::tearDown();
        audio::setSimulatedDevices({});
    }
};

TEST_F(FirstStartNotice, OpensInFrontOfTheLoadingFormThenOfTheMainWindow)
{
    TFormLoading loading(false);
    QList<BoxState> duringCreation;
    TwMainW *main = nullptr;
    loading.setWindowFactory(LoadingWindow::MainWindow, [&]() -> QWidget * {
        main = new TwMainW;
        notifier_.setParentWidget(main);
        settle();
        for (QMessageBox *b : openBoxes())
            duringCreation << stateOf(b);
        return main;
    });
    RunLoadingForm(loading);
    ASSERT_TRUE(loading.isDone());
    settle();

    ASSERT_EQ(duringCreation.size(), 1);
    EXPECT_TRUE(duringCreation.first().text.startsWith(QStringLiteral("FIRST START")));
    EXPECT_EQ(duringCreation.first().parent, &loading);
    EXPECT_EQ(duringCreation.first().transientParent, loading.windowHandle());

    const QList<QMessageBox *> boxes = openBoxes();
    ASSERT_EQ(boxes.size(), 1);
    const BoxState s = stateOf(boxes.first());
    EXPECT_TRUE(s.text.startsWith(QStringLiteral("FIRST START")));
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(loading.isVisible());
    EXPECT_EQ(s.parent, main);
    EXPECT_EQ(s.transientParent, main->windowHandle());
    EXPECT_EQ(s.modality, Qt::NonModal);
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.focusInside);
    boxes.first()->close();
    settle();
    EXPECT_TRUE(main->close());
    notifier_.setParentWidget(nullptr);
}

} // namespace
