/*
 * Routes each request to open the file browser to the installed window opener, or to the
 * prompter's pickers while none is installed. A request passes the purpose check before either
 * route, and its callback travels with it, so the caller gets the answer there and not as a return
 * value. Separately, a side file can be put straight onto the player view, and the import command
 * and database window are wired to these functions.
 */
#include "shell/mainwindow/browser_opener.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "engine/player/player_view.h"
#include "library/browser/browser_purpose.h"
#include "library/db_window_hooks.h"
#include "shell/mainwindow/window_commands.h"

#include <QFileInfo>

namespace {

BrowserWindowOpener &windowOpener()
{
    // A function-local static is built on first use, so installing an opener does not depend on
    // the initialization order of other globals.
    static BrowserWindowOpener opener;
    return opener;
}

// The masks as a file-dialog filter: "Files (*.txt *.pdf)".
QString dialogFilter(const QString &masks)
{
    QString list = masks;
    // Masks arrive separated by semicolons, while the dialog filter wants spaces: "*.txt;*.pdf"
    // becomes "*.txt *.pdf".
    list.replace(QLatin1Char(';'), QLatin1Char(' '));
    return LngText("LngBrowserFilesFilter", "Files") + QStringLiteral(" (") + list + QLatin1Char(')');
}

void openWithPrompter(const BrowserOpenRequest &request)
{
    const BrowserPurposeInfo info = BrowserPurposeFor(request.purpose);
    Prompter *prompter = CurrentPrompter();
    // Import has no picker to fall back on, and without a prompter nothing can be asked. The
    // callback still runs with an empty pick, so a waiting caller gets its answer.
    if (info.select == BrowserSelectAction::Import || !prompter) {
        LogLine(QStringLiteral("file browser requested, purpose %1").arg(request.purpose));
        if (request.done)
            request.done(QString());
        return;
    }
    // An absent callback is replaced by one that does nothing, so the prompter can call what it
    // receives without testing it.
    if (info.select == BrowserSelectAction::UseFolder)
        prompter->pickFolder(
            LngText("LngSelectFolder", "Select this folder"), BrowserDocumentsFolder(),
            request.done ? request.done : [](const QString &) {});
    else
        prompter->pickOpenFile(
            LngText("LngSelect", "Select"), QString(), dialogFilter(info.masks),
            request.done ? request.done : [](const QString &) {});
}

bool endsWithAny(const QString &upper, std::initializer_list<const char *> endings)
{
    for (const char *e : endings)
        if (upper.endsWith(QLatin1String(e)))
            return true;
    return false;
}

} // namespace

void SetBrowserWindowOpener(BrowserWindowOpener opener)
{
    windowOpener() = std::move(opener);
}

bool BrowserWindowInstalled()
{
    return static_cast<bool>(windowOpener());
}

void OpenFileBrowser(int purpose, bool modal, std::function<void(const QString &picked)> done)
{
    BrowserOpenRequest request;
    request.purpose = purpose;
    request.modal = modal;
    request.done = std::move(done);
    OpenFileBrowser(std::move(request));
}

void OpenFileBrowser(BrowserOpenRequest request)
{
    // Checked before choosing a route, so neither the window nor the fallback sees an unknown
    // purpose.
    if (!IsBrowserPurpose(request.purpose)) {
        LogLine(QStringLiteral("file browser: unknown purpose %1").arg(request.purpose));
        if (request.done)
            request.done(QString());
        return;
    }
    if (windowOpener())
        windowOpener()(std::move(request));
    else
        openWithPrompter(request);
}

bool ShowSideFileNow(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    // Upper-casing once makes the tests below ignore case: "photo.Jpg" matches "JPG".
    const QString upper = path.toUpper();
    PlayerView &view = CurrentPlayerView();
    if (endsWithAny(upper, {"JPG", "BMP", "PNG", "GIF", "JPEG"})) {
        view.showBackgroundPicture(path, PIC_OPACITY / 100.0);
        view.setTextPanelVisible(false);
        return true;
    }
    if (upper.endsWith(QLatin1String("TXT"))) {
        view.openTextFile(path);
        view.setTextPanelVisible(true);
        return true;
    }
    if (upper.endsWith(QLatin1String("PDF"))) {
        // Any PDF already shown is closed before the new one is opened.
        view.closePdf();
        view.openPdf(path);
        view.setTextPanelVisible(false);
        return true;
    }
    return false;
}

void InstallBrowserCallPoints()
{
    // Both hooks open the browser as modal; the database window chooses its own purpose, the
    // import command has a fixed one.
    GlobalWindowCommands().showImportBrowser = [] { OpenFileBrowser(BrowserPurposes::ImportSongs, true); };
    DatabaseWindowServices().openBrowser = [](int purpose, std::function<void(const QString &)> picked) {
        OpenFileBrowser(purpose, true, std::move(picked));
    };
}
