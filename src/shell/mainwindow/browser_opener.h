#pragma once
// The one way to open the file browser: a purpose, whether the window is
// modal, and a callback that hears what this opening picked. The browser
// window installs itself as the opener when it is built; until then (and
// in tests without it) file and folder purposes fall back to the
// Prompter's pickers, and the import purposes only log.
//
// Rules every opening keeps: the callback runs exactly once, when the
// window closes (or is reopened for another caller), with the file or
// folder picked in this opening, or "" when nothing was picked. The
// browser itself never writes the playing song's side file: a caller that
// wants the pick as the song's side file sets it in its callback.
//
// Thread: UI thread.

#include <QString>

#include <functional>

struct BrowserOpenRequest {
    int purpose = 0;
    bool modal = false;
    // The pick of this opening ("" when none); runs once.
    std::function<void(const QString &picked)> done;
    // A file to mark and make current after the listing (the multitrack
    // tool's main track, purpose 1); "" for none.
    QString preselect;
};

using BrowserWindowOpener = std::function<void(BrowserOpenRequest request)>;
// Installed by the browser window; an empty function removes it.
void SetBrowserWindowOpener(BrowserWindowOpener opener);
bool BrowserWindowInstalled();

// Opens the browser for `purpose`.
void OpenFileBrowser(int purpose, bool modal, std::function<void(const QString &picked)> done = {});
void OpenFileBrowser(BrowserOpenRequest request);

// Shows a side file on the main window at once, by its extension: a
// picture as the background, a text in the text panel, a PDF in the PDF
// view. False (nothing shown) when the file cannot be read or is of no such
// kind.
bool ShowSideFileNow(const QString &path);

// Fills the callers that open the browser: the main window's import
// (the window command showImportBrowser, purpose 0) and the database
// window's services (purposes 0, 7 and 9).
void InstallBrowserCallPoints();
