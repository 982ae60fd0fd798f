#pragma once
// Asks the user through boxes that belong to the window the user is looking
// at (the notifier's owner window): yes/no questions and a folder picker.
// Neither blocks the caller: the answer arrives through the callback once
// the box closes, exactly once; a box that goes away unanswered (its window
// closed) answers No or an empty folder.
// Lives on the UI thread.

#include "common/notifier.h"

#include <QObject>

class MessageBoxNotifier;

class MessageBoxPrompter : public QObject, public Prompter {
    Q_OBJECT
public:
    explicit MessageBoxPrompter(MessageBoxNotifier &notifier);

    void askYesNo(const QString &text, std::function<void(bool yes)> answer) override;
    void pickFolder(const QString &title, const QString &startFolder,
                    std::function<void(const QString &folder)> answer) override;

private:
    MessageBoxNotifier &notifier_;
};
