/*
 * Decides whether a close of the main window goes through, and ends the program along one path of
 * the shared ShutdownFlow. Once the flow has started, a further close just gets its closeAllowed()
 * answer. The question is asked without blocking: the query refuses the close, and YES later runs
 * the flow and closes the window a second time. EndProgramWithoutQuestion takes the same way with
 * ConfirmExit cleared, or drives the flow directly when no window is visible.
 */
#include "shell/widgets/main_window_shutdown.h"

#include "common/options.h"
#include "shell/mainwindow/shutdown_flow.h"
#include "shell/startup/startup.h"
#include "shell/widgets/close_form.h"
#include "shell/widgets/external_close_watcher.h"
#include "shell/widgets/main_window.h"

#include <QCoreApplication>
#include <QPointer>

TCloseForm *ExitConfirmation(TwMainW &window)
{
    return window.findChild<TCloseForm *>(QStringLiteral("CloseForm"), Qt::FindDirectChildrenOnly);
}

bool MainWindowCloseQuery(TwMainW &window)
{
    ShutdownFlow &flow = GlobalShutdownFlow();
    // Has to come first: the close repeated after YES arrives here again and would otherwise ask
    // once more.
    if (flow.started())
        return flow.closeAllowed();
    if (EmbeddedMode) {
        window.timerEvent().stop();
        flow.run(ShutdownPath::Embedded);
        return flow.closeAllowed();
    }
    if (!ConfirmExit) {
        flow.run(ShutdownPath::Unconfirmed);
        return true;
    }
    // Ask first; the close goes on only when YES is chosen.
    TCloseForm *form = ExitConfirmation(window);
    // The form is created and connected once. A later close finds it as a child by its object
    // name, so the handler is not connected twice.
    if (!form) {
        form = new TCloseForm(&window);
        QPointer<TwMainW> guarded(&window);
        QObject::connect(form, &QDialog::finished, &window, [guarded](int result) {
            if (result != TCloseForm::kCloseFormYes || !guarded)
                return;
            GlobalShutdownFlow().run(ShutdownPath::Confirmed);
            guarded->close();
        });
    }
    if (!form->isVisible())
        form->open();
    form->raise();
    form->activateWindow();
    return false;
}

void InstallShutdown()
{
    TwMainW::creationHooks().closeQuery = [](TwMainW &w) { return MainWindowCloseQuery(w); };
    InstallExternalCloseWatcher();
}

void EndProgramWithoutQuestion(TwMainW *window)
{
    // Cleared before close(), so that outside the embedded mode the query skips the question.
    ConfirmExit = false;
    if (window) {
        // An open confirmation is answered by this end.
        if (TCloseForm *form = ExitConfirmation(*window); form && form->isVisible())
            form->reject();
        if (window->isVisible()) {
            window->close();
            return;
        }
    }
    ShutdownFlow &flow = GlobalShutdownFlow();
    if (!flow.started())
        flow.run(EmbeddedMode ? ShutdownPath::Embedded : ShutdownPath::Unconfirmed);
    else if (flow.closeAllowed())
        QCoreApplication::quit();
}
