#include "shell/widgets/message_box_prompter.h"

#include "shell/widgets/message_box_notifier.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <memory>
#include <utility>

namespace {

// Calls the answer once: with the box's result, or with the default when
// the box is destroyed without one.
template <typename T> struct OneAnswer {
    std::function<void(T)> answer;
    bool given = false;
    void give(T value)
    {
        if (given)
            return;
        given = true;
        if (answer)
            answer(std::move(value));
    }
};

void showInFront(QDialog *box, QWidget *owner)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace

MessageBoxPrompter::MessageBoxPrompter(MessageBoxNotifier &notifier) : notifier_(notifier) {}

void MessageBoxPrompter::askYesNo(const QString &text, std::function<void(bool yes)> answer)
{
    QWidget *owner = notifier_.ownerWindow();
    auto *box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(), text,
                                QMessageBox::Yes | QMessageBox::No, owner);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    auto one = std::make_shared<OneAnswer<bool>>();
    one->answer = std::move(answer);
    QObject::connect(box, &QMessageBox::finished, box,
                     [one, box](int) { one->give(box->clickedButton() == box->button(QMessageBox::Yes)); });
    QObject::connect(box, &QObject::destroyed, [one] { one->give(false); });
    notifier_.keepInFront(box);
    showInFront(box, owner);
}

void MessageBoxPrompter::pickFolder(const QString &title, const QString &startFolder,
                                    std::function<void(const QString &folder)> answer)
{
    QWidget *owner = notifier_.ownerWindow();
    auto *dialog = new QFileDialog(owner, title, startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    auto one = std::make_shared<OneAnswer<QString>>();
    one->answer = std::move(answer);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [one, dialog](int result) {
        const QStringList chosen = dialog->selectedFiles();
        one->give(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    QObject::connect(dialog, &QObject::destroyed, [one] { one->give(QString()); });
    notifier_.keepInFront(dialog);
    showInFront(dialog, owner);
}
