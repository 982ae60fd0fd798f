// The UI-thread check of entry points that only the UI thread may run.

#include "common/ui_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

bool onUiThreadFromWorker()
{
    // Starts as true, so a worker that never stored its answer would fail the test.
    bool result = true;
    std::thread worker([&result] { result = OnUiThread(); });
    worker.join();
    return result;
}

// Unused in release builds, where the death test that calls it is skipped.
[[maybe_unused]] void uiOnlyEntryPoint()
{
    VONLIRA_ASSERT_UI_THREAD();
}

TEST(UiThread, TheApplicationThreadIsTheUiThreadAndAWorkerIsNot)
{
    EXPECT_TRUE(OnUiThread());
    EXPECT_FALSE(onUiThreadFromWorker());
}

TEST(UiThreadDeathTest, AnEntryPointCalledFromAWorkerStopsTheDebugBuild)
{
#ifdef QT_NO_DEBUG
    GTEST_SKIP() << "the check is compiled out of release builds";
#else
    // This style runs the test program afresh for the child, as threads and a bare fork mix badly.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uiOnlyEntryPoint(); // fine here
    EXPECT_DEATH(
        {
            std::thread worker(uiOnlyEntryPoint);
            worker.join();
        },
        "called off the UI thread");
#endif
}

} // namespace
