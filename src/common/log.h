#pragma once
// The debug log: one line "caption log: text" on stderr through qDebug, only
// while the option LOG_ON is set. Never written to a file; never fails.
//
// Threads: any thread but the render thread, which never logs (a line is
// built on the heap and qDebug takes a lock). SetLogSink is for a test's own
// thread, with no other thread logging while it changes the sink.

#include <QString>

void LogText(const QString &caption, const QString &text);
void LogLine(const QString &text);
void LogInt(const QString &caption, qint32 value);
void LogUnsigned(const QString &caption, quint32 value);
void LogBool(const QString &caption, bool value);

// Test hook: receives every line that would be logged (null restores qDebug).
void SetLogSink(void (*sink)(const QString &line));
