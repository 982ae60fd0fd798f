/*
 * Converts flags, song list ids and scale steps into the values the interface uses, and shows
 * messages on the UI thread. Both message functions go through showOnUiThread, which picks a
 * direct call or a hand-over to the application's thread.
 */
#include "library/library_utils.h"

#include "common/notifier.h"
#include "common/texts.h"

#include <QCoreApplication>
#include <QThread>

bool YNToBool(const QString &text)
{
    return text.trimmed() == QLatin1String("Y");
}

QString BoolToYN(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

QString YNToYesNo(const QString &flag)
{
    return YNToBool(flag) ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString YesNoToYN(const QString &text)
{
    return BoolToYN(text == QLatin1String("Yes"));
}

QString SonglistCaption(int id, const QString &name, int count)
{
    if (id < 1)
        return LngText("LngDefaultOrder", "Default Order");
    QString prefix;
    if (id > 30)
        prefix = QStringLiteral("Shft+Ctrl ");
    else if (id > 20)
        prefix = QStringLiteral("Ctrl ");
    else if (id > 10)
        prefix = QStringLiteral("Shft ");
    // Each block of ten ids runs through F1 to F10 again: id 10 gives 9 % 10 + 1 = F10 with no
    // prefix, id 11 gives "Shft F1" and id 40 "Shft+Ctrl F10".
    const QString text = prefix + 'F' + QString::number((id - 1) % 10 + 1) + QStringLiteral(" - ") + name;
    return QStringLiteral("%1 (%2 songs)").arg(text).arg(count);
}

namespace {
void showOnUiThread(const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        ShowInfoMessage(text);
        return;
    }
    // A blocking queued call to the caller's own thread would deadlock, so the same-thread case
    // has to return before this point.
    QMetaObject::invokeMethod(
        app, [text] { ShowInfoMessage(text); }, Qt::BlockingQueuedConnection);
}
} // namespace

void SyncShowMessage(const QString &text)
{
    showOnUiThread(text);
}

void SyncShowException(const std::exception &e)
{
    showOnUiThread(QString::fromLocal8Bit(e.what()));
}

double ScaleFactorValue(TVLScaleFactor scale)
{
    switch (scale) {
    case vsfXS:
        return 0.8;
    case vsfS:
        return 1.0;
    case vsfM:
        return 1.125;
    case vsfL:
        return 1.25;
    case vsfXL:
        return 1.5;
    }
    return 1.0;
}
