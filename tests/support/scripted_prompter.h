#pragma once
// Prompters for tests: one records each question and answers it at once
// (`nextAnswer`, `nextChoice`, `saveAs`); folder picks are cancelled.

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
    // Three-way questions are recorded apart and answered with `nextChoice`.
    void askYesNoCancel(const QString &text, std::function<void(Choice)> answer) override
    {
        threeWay << text;
        answer(nextChoice);
    }
    // A save pick records the proposed path and filter and answers `saveAs`
    // (empty: cancelled).
    void pickSaveFile(const QString &, const QString &start, const QString &filter,
                      std::function<void(const QString &)> answer) override
    {
        saveStarts << start;
        saveFilters << filter;
        answer(saveAs);
    }
    QStringList questions, threeWay, saveStarts, saveFilters;
    bool nextAnswer = false;
    Choice nextChoice = Choice::Cancel;
    QString saveAs;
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
