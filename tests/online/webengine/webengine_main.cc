// Entry of the one test program that starts QtWebEngine: private HOME,
// headless Qt, the web engine's sandbox off as root (it ends the process
// otherwise), then GoogleTest. Like the program, it sets up no shared OpenGL
// context: the web-view module makes it when it loads.
#include "test_env.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

int main(int argc, char **argv)
{
    testenv::setUpPrivateHome();
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    SetNotifier(&testenv::notifier());
    const int rc = RUN_ALL_TESTS();
    SetNotifier(nullptr);
    testenv::removePrivateHome();
    return rc;
}
