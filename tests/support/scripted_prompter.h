#pragma once
// Prompters for tests: one records each yes/no question and answers it at once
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

// A prompter whose yes/no answer waits until the test gives it (`pending`),
// for questions that must stay open while something else happens.
class PendingPrompter : public Prompter {
public:
    void askYesNo(const QString &text, std::function<void(bool)> answer) override
    {
        questions << text;
        pending = std::move(answer);
    }
    void pickFolder(const QString &, const QString &, std::function<void(const QString &)> answer) override
    {
        answer(QString());
    }
    QStringList questions;
    std::function<void(bool)> pending;
};
