#pragma once
// How logic talks to the user without opening a window itself. Windows
// implement these interfaces; tests install fakes. Call from the UI thread;
// worker threads post to it first.

#include <QString>

#include <functional>

class Notifier {
public:
    virtual ~Notifier() = default;
    // A modal information box with one OK button.
    virtual void showInfo(const QString &text) = 0;
    // The main window's non-blocking banner that hides itself.
    virtual void showWarning(const QString &text) = 0;
    // An information box shown without waiting for the user to close it.
    virtual void showInfoNoWait(const QString &text) { showInfo(text); }
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // A yes/no question; the answer arrives through the callback, possibly later.
    virtual void askYesNo(const QString &text, std::function<void(bool yes)> answer) = 0;
    // A folder picker; an empty path means cancelled.
    virtual void pickFolder(const QString &title, const QString &startFolder,
                            std::function<void(const QString &folder)> answer) = 0;

    enum class Choice { Yes, No, Cancel };
    // A yes/no/cancel question. A prompter that cannot ask answers Cancel.
    virtual void askYesNoCancel(const QString &text, std::function<void(Choice choice)> answer)
    {
        (void)text;
        if (answer)
            answer(Choice::Cancel);
    }
    // An existing file to open; `filter` is a file-dialog filter such as
    // "Pictures (*.jpg *.png)". An empty path means cancelled, which is also
    // what a prompter that cannot ask answers.
    virtual void pickOpenFile(const QString &title, const QString &startFolder, const QString &filter,
                              std::function<void(const QString &path)> answer)
    {
        (void)title, (void)startFolder, (void)filter;
        if (answer)
            answer(QString());
    }
    // A file name to save under (it may exist; the dialog asks before
    // replacing). An empty path means cancelled.
    virtual void pickSaveFile(const QString &title, const QString &startPath, const QString &filter,
                              std::function<void(const QString &path)> answer)
    {
        (void)title, (void)startPath, (void)filter;
        if (answer)
            answer(QString());
    }
};

// The installed notifier (may be null: messages then go to the debug log).
void SetNotifier(Notifier *notifier);
Notifier *CurrentNotifier();

void SetPrompter(Prompter *prompter);
Prompter *CurrentPrompter();

// Every error the user must see goes through here.
void ShowInfoMessage(const QString &text);
void ShowInfoMessageNoWait(const QString &text);
// The 3-second banner of the main window.
void ShowWarning(const QString &text);
