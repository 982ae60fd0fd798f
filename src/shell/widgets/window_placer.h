#pragma once
// Keeps the program's windows on the screen: watches every top-level
// window the program shows or hides (an application-wide event filter),
// remembers where each one was when it hid, and places it by
// window_placement when it is shown: the main window back where and as
// large as it was, a tool window beside the main window's transport bar
// or where it was before, the karaoke monitor on a screen of its own.
// Dialogs, menus and tips place themselves.
//
// Thread: UI thread.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

class WindowPlacer : public QObject {
public:
    // Owned by `mainWindow`; `transportBar` is the bar that holds the
    // transport buttons. Install it on the application to watch.
    WindowPlacer(QWidget *mainWindow, QWidget *transportBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handles(const QWidget *w) const;
    void shown(QWidget *w);
    void hidden(QWidget *w);
    // Moves and shrinks a shown window whose frame passes its screen's edge.
    void keepOnScreen(QWidget *w);
    // The window's frame margins, or the main window's while it is not on
    // the screen yet.
    QMargins frameMargins(const QWidget *w) const;

    QPointer<QWidget> main_;
    QPointer<QWidget> transport_;
    QHash<QString, QRect> remembered_; // frames by window name
};
