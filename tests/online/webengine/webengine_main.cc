// Entry of the one test program that starts QtWebEngine: private HOME,
// headless Qt, the web engine's sandbox off as root (it ends the process
// otherwise), then GoogleTest.
#include "test_env.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

int main(int argc, char **argv)
{
    testenv::setUpPrivateHome();
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    SetNotifier(&testenv::notifier());
    const int rc = RUN_ALL_TESTS();
    SetNotifier(nullptr);
    testenv::removePrivateHome();
    return rc;
}
