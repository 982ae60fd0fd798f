#include "shell/widgets/message_box_notifier.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

MessageBoxNotifier::MessageBoxNotifier(QWidget *parent) : parent_(parent) {}

void MessageBoxNotifier::showInfo(const QString &text)
{
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

void MessageBoxNotifier::showInfoNoWait(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text,
                                QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A notice left open never keeps the program running after its windows close.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setModal(false);
    box->show();
}

void MessageBoxNotifier::showWarning(const QString &text)
{
    // Until the main window has its banner, the status bar shows the notice.
    if (auto *w = qobject_cast<QMainWindow *>(parent_.data()))
        w->statusBar()->showMessage(text, 3000);
}
