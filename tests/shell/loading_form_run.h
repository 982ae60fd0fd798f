#pragma once
// Runs a loading form as the program does: shown, then the event loop until
// it has made every window (true) or failed (false). The 20 s bound is a
// guard, not a wait.

#include "shell/widgets/loading_form.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

inline bool RunLoadingForm(TFormLoading &form)
{
    bool ok = false;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&form, &TFormLoading::finished, &loop, [&] {
        ok = ended = true;
        loop.quit();
    });
    QObject::connect(&form, &TFormLoading::failed, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    form.show();
    if (!ended)
        loop.exec();
    return ok;
}
