// The message boxes of the program's notifier.

#include "shell/widgets/message_box_notifier.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

TEST(MainWindowNotifier, ANoticeLeftOpenDoesNotKeepTheProgramRunning)
{
    MessageBoxNotifier notifier;
    notifier.showInfoNoWait(QStringLiteral("FIRST START - No Option files found!Default options will be used."));
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w))
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_FALSE(box->testAttribute(Qt::WA_QuitOnClose));
    box->close();
}

// A box opened while the user works in a tool window (the file browser
// importing a folder) belongs to that window, so it opens in front of it
// instead of behind it with the main window.
TEST(MainWindowNotifier, ABoxBelongsToTheWindowTheUserWorksIn)
{
    QWidget mainWindow;
    mainWindow.show();
    QWidget tool(&mainWindow, Qt::Tool);
    tool.show();
    MessageBoxNotifier notifier;
    notifier.setParentWidget(&mainWindow);

    QApplication::setActiveWindow(&tool);
    ASSERT_EQ(QApplication::activeWindow(), &tool);
    EXPECT_EQ(notifier.ownerWindow(), &tool);

    QApplication::setActiveWindow(&mainWindow);
    EXPECT_EQ(notifier.ownerWindow(), &mainWindow);
}
