#include "shell/widgets/message_box_notifier.h"

#include "common/log.h"
#include "shell/widgets/loading_form.h"
#include "shell/widgets/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <utility>

namespace {

// Puts a shown box on top of its window's stack and asks for the keyboard
// focus. Under X11 an activation asked before the window is mapped is kept
// until it is, so this is safe right after show().
void bringForward(QWidget *box)
{
    box->raise();
    box->activateWindow();
}

QMessageBox *newInfoBox(const QString &text, QWidget *owner)
{
    return new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok,
                           owner);
}

} // namespace

MessageBoxNotifier::MessageBoxNotifier(QWidget *mainWindow)
{
    setParentWidget(mainWindow);
}

MessageBoxNotifier::~MessageBoxNotifier()
{
    if (parent_)
        parent_->removeEventFilter(this);
}

void MessageBoxNotifier::setParentWidget(QWidget *mainWindow)
{
    if (parent_ == mainWindow)
        return;
    if (parent_)
        parent_->removeEventFilter(this);
    parent_ = mainWindow;
    if (parent_)
        parent_->installEventFilter(this);
}

QWidget *MessageBoxNotifier::ownerWindow() const
{
    // A box behind an open modal dialog could not be answered.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // The window the user works in: a box owned by the main window would
    // open behind a tool window such as the file browser.
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    if (parent_ && parent_->isVisible())
        return parent_->window();
    // Before the main window shows, the loading form is what the user sees.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TFormLoading *>(w) && w->isVisible())
            return w;
    return parent_ ? parent_->window() : nullptr;
}

bool MessageBoxNotifier::eventFilter(QObject *watched, QEvent *event)
{
    // Once the main window is up, boxes opened before it (the first-start
    // notice) go in front of it; the window manager would otherwise stack
    // the newer main window above them.
    if (watched == parent_ && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &MessageBoxNotifier::adoptOpenBoxes);
    // The main window brought to the front (a second start's hand-over)
    // while a modal box waits: the box keeps the focus, it alone can be
    // answered.
    if (watched == parent_ && event->type() == QEvent::WindowActivate) {
        if (QWidget *modal = QApplication::activeModalWidget())
            QTimer::singleShot(0, modal, [modal] { bringForward(modal); });
    }
    return QObject::eventFilter(watched, event);
}

void MessageBoxNotifier::adoptOpenBoxes()
{
    openBoxes_.removeAll(nullptr);
    if (!parent_ || !parent_->isVisible())
        return;
    QWidget *main = parent_->window();
    for (const QPointer<QDialog> &box : std::as_const(openBoxes_)) {
        if (!box->isVisible())
            continue;
        // Boxes left without a shown owner (the loading form hides as the
        // main window shows) move to the main window. Re-parenting hides a
        // box: keep its window flags and show it again, centred over it.
        const QWidget *owner = box->parentWidget();
        if (owner != main && (!owner || !owner->isVisible())) {
            box->setParent(main, box->windowFlags());
            box->show();
        }
        bringForward(box);
    }
}

void MessageBoxNotifier::keepInFront(QDialog *box)
{
    openBoxes_.removeAll(nullptr);
    openBoxes_ << box;
}

void MessageBoxNotifier::showInfo(const QString &text)
{
    QWidget *owner = ownerWindow();
    // The box lives on the heap: its owner may go away while it waits.
    QPointer<QMessageBox> box = newInfoBox(text, owner);
    // It blocks its own window and the caller; without a window it blocks
    // the whole program.
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    QTimer::singleShot(0, box, [b = box.data()] { bringForward(b); });
    box->exec();
    delete box;
}

void MessageBoxNotifier::showInfoNoWait(const QString &text)
{
    QMessageBox *box = newInfoBox(text, ownerWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A notice left open never keeps the program running after its windows close.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setModal(false);
    keepInFront(box);
    box->show();
    bringForward(box);
}

void MessageBoxNotifier::showWarning(const QString &text)
{
    // The main window's callout; before the main window exists (or after
    // it is gone) the warning goes to the log.
    if (auto *w = qobject_cast<TwMainW *>(parent_.data()))
        w->Warning(text);
    else
        LogText(QStringLiteral("Warning"), text);
}

int AnswerWaitingBoxes()
{
    int answered = 0;
    // Innermost first: a box opened over another one (its owner) would
    // otherwise be hidden with it and never answered.
    while (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        box->reject();
        ++answered;
        if (QApplication::activeModalWidget() == box)
            break;
    }
    QList<QPointer<QDialog>> waiting;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && (dialog->isModal() || dialog->windowModality() != Qt::NonModal))
            waiting << dialog;
    }
    // An answer may close other boxes: each is looked at again first.
    for (const QPointer<QDialog> &dialog : std::as_const(waiting)) {
        if (dialog && dialog->isVisible()) {
            dialog->reject();
            ++answered;
        }
    }
    return answered;
}
