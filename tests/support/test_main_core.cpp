// Test entry: private HOME, headless Qt, a recording notifier, then GoogleTest.
#include "test_env.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testenv::setUpPrivateHome();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    SetNotifier(&testenv::notifier());
    const int rc = RUN_ALL_TESTS();
    SetNotifier(nullptr);
    testenv::removePrivateHome();
    return rc;
}
