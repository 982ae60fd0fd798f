/*
 * Notes a window's frame while it is mapped and gives it back when the window is next shown. A
 * show event leads to placeFor(), which gathers the screens, sizes and transport rectangle for
 * PlaceToolWindow(); shown() applies the answer at once and checks it again after two delays. The
 * rectangles passed between these steps are frames with their decoration, so margins are added or
 * removed wherever a client size is read or set.
 */
#include "shell/widgets/window_placer.h"

#include "shell/mainwindow/window_placement.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// Windows with the same object name, or unnamed ones of the same class, share one remembered
// frame, and the last one noted wins.
QString keyOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QRect frameOf(const QWidget *w, const QMargins &m)
{
    return w->geometry().marginsAdded(m);
}

} // namespace

WindowPlacer::WindowPlacer(QWidget *mainWindow, QWidget *transportBar)
    : QObject(mainWindow), main_(mainWindow), transport_(transportBar)
{
}

bool WindowPlacer::handles(const QWidget *w) const
{
    if (!w || !w->isWindow() || qobject_cast<const QDialog *>(w) || qobject_cast<const QMenu *>(w))
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

bool WindowPlacer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    switch (type) {
    case QEvent::Show:
        // A spontaneous show comes from the window system, such as a restore from the taskbar, and
        // leaves the window where it is.
        if (!event->spontaneous() && handles(w))
            shown(w);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Qt takes a window off the screen before it sends the hide event,
        // so its place is noted each time it changes while it is shown.
        if (handles(w))
            remember(w);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Each margin is the gap between frame and client edge: a frame starting at x 100 around a client
// at 104 gives a left margin of 4. Before a window is mapped its frame is not known yet, hence the
// fallbacks.
QMargins WindowPlacer::frameMargins(const QWidget *w) const
{
    for (const QWidget *x : {w, static_cast<const QWidget *>(main_.data())}) {
        if (!x || !x->testAttribute(Qt::WA_Mapped))
            continue;
        const QRect f = x->frameGeometry();
        const QRect g = x->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                        f.bottom() - g.bottom());
    }
    return lastMargins_;
}

void WindowPlacer::remember(QWidget *w)
{
    // These states are skipped so that the last normal frame stays remembered and is not replaced
    // by a full-screen or maximised one.
    if (!w->isVisible() || w->isFullScreen() || w->isMinimized() || w->isMaximized() ||
        !w->testAttribute(Qt::WA_Mapped))
        return;
    lastMargins_ = frameMargins(w);
    remembered_.insert(keyOf(w), frameOf(w, lastMargins_));
}

void WindowPlacer::keepOnScreen(QWidget *w)
{
    if (!w->isVisible() || w->isFullScreen() || w->isMaximized() || w->isMinimized())
        return;
    const QRect frame = w->frameGeometry();
    const QScreen *screen = w->screen();
    if (!screen || screen->availableGeometry().contains(frame))
        return;
    const QMargins m = frameMargins(w);
    // resize() takes the client size but move() takes the frame's corner. With margins of 4 at the
    // left, right and bottom and 30 on top, extra is 8 by 34, so a fitted frame of 800 by 600
    // gives a client of 792 by 566.
    const QSize extra(m.left() + m.right(), m.top() + m.bottom());
    const QRect fitted = FitRectInScreen(frame, screen->availableGeometry(), w->minimumSize() + extra);
    w->resize(fitted.size() - extra);
    w->move(fitted.topLeft());
}

std::optional<QRect> WindowPlacer::placeFor(QWidget *w) const
{
    const auto it = remembered_.constFind(keyOf(w));
    std::optional<QRect> remembered;
    if (it != remembered_.cend())
        remembered = *it;
    // The main window's first place is its own (fitted at its first show).
    if (w == main_ && !remembered)
        return std::nullopt;
    ToolWindowRequest r;
    for (const QScreen *s : QGuiApplication::screens())
        r.screens.push_back(s->availableGeometry());
    const QScreen *mainScreen = main_ ? main_->screen() : QGuiApplication::primaryScreen();
    // indexOf() gives -1 for a screen not in the list; the first screen is used then.
    r.mainScreen = std::max(0, static_cast<int>(QGuiApplication::screens().indexOf(mainScreen)));
    // In all other cases the rectangle stays null, which intersects nothing, so a self-placed
    // window then keeps its place.
    if (transport_ && w != main_ && transport_->isVisible() && main_ && main_->isVisible())
        r.transport = QRect(transport_->mapToGlobal(QPoint(0, 0)), transport_->size());
    const QMargins m = frameMargins(w);
    const QSize extra(m.left() + m.right(), m.top() + m.bottom());
    r.size = w->size() + extra;
    r.minimum = w->minimumSize() + extra;
    r.remembered = remembered;
    r.ownScreen = w->inherits("TFormKaraokeMonitor");
    // A window that placed itself keeps its place, inside the screen,
    // unless that place covers the transport buttons.
    if (!remembered && w->testAttribute(Qt::WA_Moved) && !frameOf(w, m).intersects(r.transport))
        r.remembered = frameOf(w, m);
    return PlaceToolWindow(r);
}

void WindowPlacer::shown(QWidget *w)
{
    if (w->isFullScreen() || w->isMaximized() || (w->windowState() & Qt::WindowMinimized))
        return;
    const std::optional<QRect> frame = placeFor(w);
    if (frame) {
        const QMargins m = frameMargins(w);
        const QRect client = frame->marginsRemoved(m);
        if (client.size() != w->size())
            w->resize(client.size());
        if (frame->topLeft() != w->pos())
            w->move(frame->topLeft());
    }
    // Once the window manager has framed the window: a window manager that
    // placed it elsewhere (openbox does so with a window shown again) is
    // overruled, and a frame that passes the screen's edge is brought in.
    for (const int ms : {150, 600}) {
        // The placer as context drops the call if it is destroyed first, and the QPointer covers a
        // window deleted during the wait.
        QTimer::singleShot(ms, this, [this, guarded = QPointer<QWidget>(w), frame] {
            if (!guarded || !guarded->isVisible())
                return;
            const bool placedByUs = !guarded->isFullScreen() && !guarded->isMaximized() &&
                                    !(guarded->windowState() & Qt::WindowMinimized);
            if (frame && placedByUs && guarded->frameGeometry().topLeft() != frame->topLeft())
                guarded->move(frame->topLeft());
            // Runs after the move so that staying on the screen wins over the chosen place;
            // remember() comes last to store the settled frame.
            keepOnScreen(guarded);
            remember(guarded);
        });
    }
}
