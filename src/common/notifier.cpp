/*
 * Forwards user messages to the installed notifier, or to qInfo when none is set. The pointers are
 * not owned: whoever installs an object must replace it before destroying it.
 */
#include "common/notifier.h"

#include <QDebug>

#include <atomic>

namespace {
std::atomic<Notifier *> g_notifier{nullptr};
std::atomic<Prompter *> g_prompter{nullptr};
} // namespace

void SetNotifier(Notifier *notifier)
{
    g_notifier = notifier;
}
Notifier *CurrentNotifier()
{
    return g_notifier;
}
void SetPrompter(Prompter *prompter)
{
    g_prompter = prompter;
}
Prompter *CurrentPrompter()
{
    return g_prompter;
}

void ShowInfoMessage(const QString &text)
{
    // Loaded once, so the null test and the call use the same object.
    if (Notifier *n = g_notifier)
        n->showInfo(text);
    else
        qInfo().noquote() << "info:" << text;
}

void ShowInfoMessageNoWait(const QString &text)
{
    if (Notifier *n = g_notifier)
        n->showInfoNoWait(text);
    else
        qInfo().noquote() << "info:" << text;
}

void ShowWarning(const QString &text)
{
    if (Notifier *n = g_notifier)
        n->showWarning(text);
    else
        qInfo().noquote() << "warning:" << text;
}
