#pragma once
// Keeps the program's windows on the screen: watches every top-level
// window the program shows or hides (an application-wide event filter),
// remembers where each one was last while it was shown, and places it by
// window_placement when it is shown: the main window back where and as
// large as it was, a tool window beside the main window's transport bar
// or where it was before, the karaoke monitor on a screen of its own.
// Dialogs, menus and tips place themselves.
//
// Thread: UI thread.

#include <QHash>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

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
    // The frame a window being shown gets, or nothing where it keeps its own.
    std::optional<QRect> placeFor(QWidget *w) const;
    // Notes where a shown window is, as the place it comes back to.
    void remember(QWidget *w);
    // Moves and shrinks a shown window whose frame passes its screen's edge.
    void keepOnScreen(QWidget *w);
    // The window's frame margins, or the main window's while it is not on
    // the screen yet, or the last ones seen while neither is.
    QMargins frameMargins(const QWidget *w) const;

    QPointer<QWidget> main_;
    QPointer<QWidget> transport_;
    QHash<QString, QRect> remembered_; // frames by window name
    QMargins lastMargins_;
};
