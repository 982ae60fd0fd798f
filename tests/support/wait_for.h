#pragma once
// Waiting on the event loop inside a GoogleTest test. Qt's QTRY_ macros
// report to QTest's own runner, so under GoogleTest a condition that never
// holds would pass unnoticed; these fail the test instead.

#include <QTest>

#include <gtest/gtest.h>

// Runs the event loop until `cond` holds, for 10 s at most; fails the test
// (and returns from it) when it never does.
#define ASSERT_SOON(cond)                                                                                    \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 10000))                             \
        << "still false after 10 s: " #cond
