/*
 * Opens, pages and closes the one PDF window through the guarded pointer FormPdf. OpenPdf creates
 * the window with hooks back to the main window and registers it; the other routines test the
 * pointer and leave the window uncreated. The window commands lead to the same routines, so keys
 * and player calls act on the same window.
 */
#include "shell/widgets/main_window_pdf.h"

#include "common/log.h"
#include "karaoke/pdf/pdf_pager.h"
#include "karaoke/widgets/form_pdf.h"
#include "library/browser/browser_purpose.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_helpers.h"
#include "shell/widgets/main_window_player_view.h"

#include <QCoreApplication>
#include <QKeyEvent>

// Turns null by itself when the window is destroyed, after which OpenPdf makes a new one.
QPointer<TFormPdf> FormPdf;

namespace {

PdfWindowHooks hooksFor(TwMainW &mainWindow)
{
    // The hooks are kept by the PDF window, so they hold a guarded pointer and do nothing to a
    // main window that is gone.
    const QPointer<TwMainW> w(&mainWindow);
    PdfWindowHooks hooks;
    hooks.songPositionSec = [] { return PlayPositionSec; };
    // The file browser takes the keys while it is the main view.
    hooks.activateMainView = [w] {
        // If the browser cannot be activated, the main window is raised instead.
        if (BrowserIosMode && ActivateForm(AppForm::FileBrowser))
            return;
        if (w) {
            w->raise();
            w->activateWindow();
        }
    };
    hooks.forwardKey = [w](QKeyEvent *event) {
        if (!w)
            return;
        // The copy has its own accepted flag, so the main window's handling leaves the original
        // event unchanged.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                       event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QCoreApplication::sendEvent(w, &copy);
    };
    hooks.warning = [w](const QString &text) {
        if (w)
            w->Warning(text);
    };
    return hooks;
}

} // namespace

void OpenPdf(TwMainW &mainWindow, const QString &fileName)
{
    if (!FormPdf) {
        FormPdf = new TFormPdf(&mainWindow, fileName, hooksFor(mainWindow));
        RegisterForm(AppForm::Pdf, FormPdf);
    }
    FormPdf->Show(fileName);
    LogText(QStringLiteral("pdf finish routine"), fileName);
}

void ClosePdf()
{
    if (FormPdf)
        FormPdf->ButtonCloseClick();
    LogLine(QStringLiteral("close pdf"));
}

void ReopenPdf()
{
    if (FormPdf)
        FormPdf->Show();
    LogLine(QStringLiteral("reopen pdf"));
}

void PdfNextPage()
{
    if (FormPdf)
        FormPdf->GotoNextPage();
    LogLine(QStringLiteral("reopen pdf"));
}

void PdfPrevPage()
{
    if (FormPdf)
        FormPdf->GotoPrevPage();
    LogLine(QStringLiteral("reopen pdf"));
}

void GotoPdfPage(int page)
{
    // Converts to a page index from 0: page 1 becomes 0.
    if (FormPdf)
        FormPdf->GotoPage(page - 1);
}

void CloseExtraFile(TwMainW &mainWindow)
{
    if (FormPdf)
        FormPdf->ButtonCloseClick();
    mainWindow.playerView().setTextPanelVisible(false);
}

void InstallPdfWindowCommands()
{
    WindowCommands &cmd = GlobalWindowCommands();
    cmd.pdfWindowOpen = [] { return PdfWindowVisible; };
    cmd.pdfNextPage = [] { PdfNextPage(); };
    cmd.pdfPrevPage = [] { PdfPrevPage(); };
    cmd.closePdf = [] { ClosePdf(); };
}
