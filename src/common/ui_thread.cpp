/*
 * Compares the calling thread with the one the application object lives in.
 */
#include "common/ui_thread.h"

#include <QCoreApplication>
#include <QThread>

bool OnUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
