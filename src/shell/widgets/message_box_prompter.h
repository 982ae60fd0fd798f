#pragma once
// Asks the user through boxes that belong to the window the user is looking
// at (the notifier's owner window): questions and file and folder pickers.
// Neither blocks the caller: the answer arrives through the callback once
// the box closes, exactly once; a box that goes away unanswered (its window
// closed) answers No, Cancel or an empty path.
// Lives on the UI thread.

#include "common/notifier.h"

#include <QObject>

class MessageBoxNotifier;
class QFileDialog;

class MessageBoxPrompter : public QObject, public Prompter {
    Q_OBJECT
public:
    explicit MessageBoxPrompter(MessageBoxNotifier &notifier);

    void askYesNo(const QString &text, std::function<void(bool yes)> answer) override;
    void pickFolder(const QString &title, const QString &startFolder,
                    std::function<void(const QString &folder)> answer) override;
    void askYesNoCancel(const QString &text, std::function<void(Choice choice)> answer) override;
    void pickOpenFile(const QString &title, const QString &startFolder, const QString &filter,
                      std::function<void(const QString &path)> answer) override;
    void pickSaveFile(const QString &title, const QString &startPath, const QString &filter,
                      std::function<void(const QString &path)> answer) override;

private:
    void pickFile(QFileDialog *dialog, std::function<void(const QString &path)> answer);
    MessageBoxNotifier &notifier_;
};
