#pragma once
// The built program run as a user would run it, in a HOME of its own, for the
// tests that end it by a signal or drive it over its host connection.

#include "../support/child_program.h"
#include "../support/smf_builder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace programtest {

// Polls `done` every 20 ms until it holds (true) or `ms` have passed (false).
inline bool WaitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A process's resident memory in KiB, from /proc (0 when unreadable).
inline qint64 ResidentKib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace programtest

#ifdef VONLIRA_PROGRAM

namespace programtest {

// A 60 s karaoke song: one syllable and one note on every second quarter
// (500 ms per quarter).
inline QByteArray LongKar()
{
    constexpr quint16 kPpq = 480;
    smf::Track conductor;
    conductor.tempo(0, 500000).end();
    smf::Track words;
    words.text(0, "@KMIDI KARAOKE FILE");
    for (int k = 0; k < 60; ++k)
        words.lyric(k == 0 ? 0 : 2 * kPpq, (k % 4 == 0 ? QByteArray("\\la") : QByteArray(" la")));
    words.end();
    smf::Track notes;
    for (int k = 0; k < 60; ++k)
        notes.noteOn(k == 0 ? 0 : kPpq, 0, 60 + k % 12, 90).noteOff(kPpq, 0, 60 + k % 12);
    notes.end();
    return smf::header(1, 3, kPpq) + conductor.chunk() + words.chunk() + notes.chunk();
}

// The environment of a program run in `home`: its HOME, runtime and XDG
// folders inside it, its windows offscreen ("NAME=value" entries for
// testenv::ChildProgram).
inline QStringList ProgramEnvironment(const QTemporaryDir &home)
{
    return {QStringLiteral("HOME=") + home.path(),
            QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath("run"),
            QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(".config"),
            QStringLiteral("XDG_DATA_HOME=") + home.filePath(".local/share"),
            QStringLiteral("XDG_CACHE_HOME=") + home.filePath(".cache"),
            QStringLiteral("QT_QPA_PLATFORM=offscreen")};
}

// Starts the built program with `arguments` in `home` (ProgramEnvironment()),
// its output dropped; its standard error goes to the test's, or with
// keepErrors to `process`.
inline bool StartProgramInHome(testenv::ChildProgram &process, const QTemporaryDir &home,
                               const QStringList &arguments, bool keepErrors = false)
{
    if (!home.isValid() || !QDir(home.path()).mkpath("run"))
        return false;
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    process.setErrors(keepErrors ? testenv::ChildProgram::Errors::Captured
                                 : testenv::ChildProgram::Errors::Inherited);
    return process.start(QStringList{QStringLiteral(VONLIRA_PROGRAM)} + arguments, false,
                         ProgramEnvironment(home));
}

} // namespace programtest

#endif
