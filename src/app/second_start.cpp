/*
 * Sends the running copy a file path, or an empty one as a bare request to come forward, then
 * turns its answer into printed lines and an exit status; a problem with the file still lets the
 * empty request go out.
 */
#include "app/second_start.h"

#include "common/texts.h"

SecondStartReport ReportHandOver(const QString &problem, const QString &sent, const HandOverAnswer &answer,
                                 const QString &socketPath)
{
    SecondStartReport report;
    if (!problem.isEmpty())
        report.lines << problem;
    if (sent.isEmpty())
        report.lines << LngText("LngHandOverRaise", "Asked the running copy to come to the front.");
    else
        report.lines << LngText("LngHandOverFile", "Handed over to the running copy: %1").arg(sent);
    switch (answer.outcome) {
    case HandOverAnswer::Outcome::Taken:
        report.lines << LngText("LngHandOverTaken", "The running copy accepted it.");
        // With a problem, what was accepted is only the request to come forward, not the file, so
        // Taken gives status 1 here and 0 otherwise.
        report.status = problem.isEmpty() ? 0 : kHandOverRefusedStatus;
        break;
    case HandOverAnswer::Outcome::Refused:
        report.lines << LngText("LngHandOverRefused", "The running copy refused it.");
        if (!answer.reason.isEmpty())
            report.lines << answer.reason;
        report.status = kHandOverRefusedStatus;
        break;
    case HandOverAnswer::Outcome::NoAnswer:
        report.lines
            << LngText("LngHandOverNoAnswer", "The running copy did not answer at %1.").arg(socketPath);
        report.status = kHandOverNoAnswerStatus;
        break;
    }
    return report;
}

int RunSecondStart(SingleInstance &instance, const QString &fileArgument, const QString &problem,
                   std::FILE *out)
{
    QString why = problem;
    QString path = why.isEmpty() ? HandOverPathFor(fileArgument) : QString();
    // No file system opens a path this long; the message has no room for it.
    if (path.toUtf8().size() > kMaxHandOverBytes) {
        why = LngText("LngHandOverPathTooLong", "The path is too long to hand over.");
        // Emptied, the path makes the send below a bare request to come forward, while `why` keeps
        // the status non-zero even when that is accepted.
        path.clear();
    }
    // The send happens while the arguments are evaluated, so nothing is printed until it has
    // returned.
    const SecondStartReport report = ReportHandOver(why, path, instance.send(path), instance.socketPath());
    for (const QString &line : report.lines)
        std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
    std::fflush(out);
    return report.status;
}
