#include "shell/widgets/external_close_watcher.h"

#include "common/log.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_helpers.h"
#include "shell/widgets/main_window_shutdown.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>

namespace {

// The main window whose native window is `id`, when it is still that one.
TwMainW *mainWindowWithId(WId id)
{
    auto *w = qobject_cast<TwMainW *>(FormFor(AppForm::MainWindow));
    return w && w->internalWinId() == id ? w : nullptr;
}

} // namespace

bool ExternalCloseWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const WId id = static_cast<const xcb_destroy_notify_event_t *>(message)->window;
    if (!mainWindowWithId(id))
        return false;
    // Decided after the event: a window the program re-creates has a new
    // id by then, one it deletes is gone.
    QTimer::singleShot(0, qApp, [id] {
        TwMainW *w = mainWindowWithId(id);
        if (!w)
            return;
        LogLine(QStringLiteral("main window destroyed from outside: the program ends"));
        EndProgramWithoutQuestion(w);
    });
    return false;
}

void InstallExternalCloseWatcher()
{
    static ExternalCloseWatcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new ExternalCloseWatcher;
    qApp->installNativeEventFilter(watcher);
}
