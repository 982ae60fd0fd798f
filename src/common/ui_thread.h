#pragma once
// Entry points that only the UI thread may run assert it. The check is a
// Q_ASSERT: active in debug builds (the sanitizer and thread-sanitizer
// builds), gone in release builds.

#include <QtGlobal>

// True on the thread of the application object, and in programs without one.
bool OnUiThread();

#define VONLIRA_ASSERT_UI_THREAD() Q_ASSERT_X(OnUiThread(), Q_FUNC_INFO, "called off the UI thread")
