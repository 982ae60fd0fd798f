#pragma once
// Shows the program's messages: information boxes, and the short-lived
// warning callout of the main window. Every box belongs to the window the user is looking at, so
// the window manager keeps it above that window (an X11 transient), and it
// is raised and given the keyboard focus when it opens: the main window once
// it is shown, the loading form before that. Boxes opened without waiting
// during start-up move over to the main window when it first shows.
// Lives on the UI thread.

#include "common/notifier.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

class MessageBoxNotifier : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit MessageBoxNotifier(QWidget *mainWindow = nullptr);
    ~MessageBoxNotifier() override;

    // The main window (null at the end of the run). Boxes open when it is
    // shown are moved in front of it.
    void setParentWidget(QWidget *mainWindow);

    void showInfo(const QString &text) override;
    void showInfoNoWait(const QString &text) override;
    void showWarning(const QString &text) override;

    // The window a box opened now belongs to: an open modal dialog, else the
    // active window, else the shown main window, else the shown loading
    // form, else the main window even while hidden; null when none exists.
    QWidget *ownerWindow() const;
    // A box that stays open without blocking (a notice, a question): it
    // moves in front of the main window when that first shows.
    void keepInFront(QDialog *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adoptOpenBoxes();

    QPointer<QWidget> parent_;
    QList<QPointer<QDialog>> openBoxes_;
};

// Answers every box that waits for the user (questions, modal messages,
// file dialogs, modal tool dialogs) as Cancel / No, and returns how many
// there were. An end the user did not ask for in the window (a signal, the
// session) calls it first: the answers then reach their callers while the
// program is whole, and no box holds the end up.
int AnswerWaitingBoxes();
