/*
 * Turns a caption and a value into one debug line for the installed sink or qDebug; the typed
 * helpers convert their value and end in LogText, which holds the LOG_ON test.
 */
#include "common/log.h"

#include "common/options.h"

#include <QDebug>

#include <atomic>

namespace {
void (*g_sink)(const QString &) = nullptr;
}

void SetLogSink(void (*sink)(const QString &line))
{
    g_sink = sink;
}

void LogText(const QString &caption, const QString &text)
{
    // Any thread, while the options dialog may switch it (logLabelClick()).
    if (!std::atomic_ref<bool>(LOG_ON).load(std::memory_order_relaxed))
        return;
    // Joined only after the LOG_ON test, so a switched-off log skips this allocation.
    const QString line = caption + QStringLiteral(" log: ") + text;
    if (g_sink)
        g_sink(line);
    else
        qDebug().noquote() << line;
}

void LogLine(const QString &text)
{
    // With an empty caption the line still starts with " log: ".
    LogText(QString(), text);
}
void LogInt(const QString &caption, qint32 value)
{
    LogText(caption, QString::number(value));
}
void LogUnsigned(const QString &caption, quint32 value)
{
    LogText(caption, QString::number(value));
}
void LogBool(const QString &caption, bool value)
{
    LogText(caption, value ? QStringLiteral("True") : QStringLiteral("False"));
}
