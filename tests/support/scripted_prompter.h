#pragma once
// A prompter for tests: records each yes/no question and answers it at once
// with `nextAnswer`; folder picks are cancelled.

#include "common/notifier.h"

#include <QStringList>

class ScriptedPrompter : public Prompter {
public:
    void askYesNo(const QString &text, std::function<void(bool)> answer) override
    {
        questions << text;
        answer(nextAnswer);
    }
    void pickFolder(const QString &, const QString &, std::function<void(const QString &)> answer) override
    {
        answer(QString());
    }
    QStringList questions;
    bool nextAnswer = false;
};
