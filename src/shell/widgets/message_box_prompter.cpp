/*
 * Asks the user questions and picks files or folders without blocking the caller: each request
 * returns once its box is shown, and the result arrives later through a callback. The box is owned
 * by the window the notifier chooses, registered there so it can move to the main window, then
 * shown modally. Its finished and destroyed signals share one answer holder, so whichever comes
 * first settles the result and the other does nothing. The three pickers differ only in dialog
 * setup and join in one common path.
 */
#include "shell/widgets/message_box_prompter.h"

#include "shell/widgets/message_box_notifier.h"

#include <QAbstractButton>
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
        // Set before the call, so an answer that destroys the box cannot run the callback a second
        // time through destroyed.
        given = true;
        if (answer)
            answer(std::move(value));
    }
};

void showInFront(QDialog *box, QWidget *owner)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    // Set before show(), since a change of modality has no effect on a window already visible.
    // With an owner only that window and its parents are blocked, otherwise the whole program.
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
    // A box ended by reject() without a click, as AnswerWaitingBoxes does, has a null clicked
    // button; that differs from Yes, so the answer is false.
    QObject::connect(box, &QMessageBox::finished, box,
                     [one, box](int) { one->give(box->clickedButton() == box->button(QMessageBox::Yes)); });
    // Covers a box deleted along with its owner, where finished never comes. After a normal close
    // this still fires, but finds the answer given.
    QObject::connect(box, &QObject::destroyed, [one] { one->give(false); });
    notifier_.keepInFront(box);
    showInFront(box, owner);
}

void MessageBoxPrompter::askYesNoCancel(const QString &text, std::function<void(Choice choice)> answer)
{
    QWidget *owner = notifier_.ownerWindow();
    auto *box = new QMessageBox(QMessageBox::Question, QApplication::applicationName(), text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    auto one = std::make_shared<OneAnswer<Choice>>();
    one->answer = std::move(answer);
    // Anything but a click on Yes or No, a null button included, counts as Cancel.
    QObject::connect(box, &QMessageBox::finished, box, [one, box](int) {
        QAbstractButton *clicked = box->clickedButton();
        one->give(clicked == box->button(QMessageBox::Yes)  ? Choice::Yes
                  : clicked == box->button(QMessageBox::No) ? Choice::No
                                                            : Choice::Cancel);
    });
    QObject::connect(box, &QObject::destroyed, [one] { one->give(Choice::Cancel); });
    notifier_.keepInFront(box);
    showInFront(box, owner);
}

void MessageBoxPrompter::pickOpenFile(const QString &title, const QString &startFolder, const QString &filter,
                                      std::function<void(const QString &path)> answer)
{
    auto *dialog = new QFileDialog(notifier_.ownerWindow(), title, startFolder, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    pickFile(dialog, std::move(answer));
}

void MessageBoxPrompter::pickSaveFile(const QString &title, const QString &startPath, const QString &filter,
                                      std::function<void(const QString &path)> answer)
{
    auto *dialog = new QFileDialog(notifier_.ownerWindow(), title, QString(), filter);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Selecting the path can set both the folder and the proposed name; an empty one leaves the
    // name blank.
    if (!startPath.isEmpty())
        dialog->selectFile(startPath);
    pickFile(dialog, std::move(answer));
}

// An empty path tells the caller that nothing was picked, whether the dialog was cancelled or
// destroyed. With several paths selected, just the first is passed on.
void MessageBoxPrompter::pickFile(QFileDialog *dialog, std::function<void(const QString &path)> answer)
{
    auto one = std::make_shared<OneAnswer<QString>>();
    one->answer = std::move(answer);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [one, dialog](int result) {
        const QStringList chosen = dialog->selectedFiles();
        one->give(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
    QObject::connect(dialog, &QObject::destroyed, [one] { one->give(QString()); });
    notifier_.keepInFront(dialog);
    showInFront(dialog, dialog->parentWidget());
}

void MessageBoxPrompter::pickFolder(const QString &title, const QString &startFolder,
                                    std::function<void(const QString &folder)> answer)
{
    auto *dialog = new QFileDialog(notifier_.ownerWindow(), title, startFolder);
    // Directory mode makes the selected entry a folder, so the shared path handling returns it
    // unchanged.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    pickFile(dialog, std::move(answer));
}
