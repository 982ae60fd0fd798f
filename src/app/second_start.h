#pragma once
// A second start of the program: it hands its file (or, without one, a
// request to come to the front) to the copy already running, says on
// standard error what it handed over and what that copy answered, and ends
// with a status that tells whether it was taken.
//
// Thread: UI thread, before any window exists.

#include "shell/startup/single_instance.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// The file, or the request, was refused (or could not be handed over).
inline constexpr int kHandOverRefusedStatus = 1;
// Nothing answered for the running copy.
inline constexpr int kHandOverNoAnswerStatus = 3;

struct SecondStartReport {
    QStringList lines;
    int status = 0;
};

// What is said after handing `sent` over ("": only the request to come to
// the front) and getting `answer` from the copy listening at `socketPath`.
// `problem`, when not empty, is why the named file was not handed over:
// the start then fails although the running copy came to the front.
SecondStartReport ReportHandOver(const QString &problem, const QString &sent, const HandOverAnswer &answer,
                                 const QString &socketPath);

// Hands `fileArgument` ("" none) over through `instance` (which found the
// running copy), unless `problem` says why it cannot be opened; writes the
// report to `out` and returns the exit status.
int RunSecondStart(SingleInstance &instance, const QString &fileArgument, const QString &problem,
                   std::FILE *out);
