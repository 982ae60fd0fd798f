// Ending the program by a signal: SignalClose turns SIGTERM and SIGINT into a
// call on the UI thread, and the built program, sent either signal in the
// middle of a song, ends like a window close with exit status 0 and lists
// that song in both history files.

#include "shell/startup/signal_close.h"

#include "program_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

TEST(SignalClose, TurnsEachSignalIntoOneCloseRequest)
{
    SignalClose close;
    ASSERT_TRUE(close.install({SIGTERM, SIGINT}));
    QSignalSpy spy(&close, &SignalClose::closeRequested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(waitFor([&] { return spy.size() == 2; }, 5000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(spy.at(1).at(0).toInt(), SIGINT);
}

TEST(SignalClose, OneHolderAtATimeAndThePreviousHandlerComesBack)
{
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        SignalClose first;
        ASSERT_TRUE(first.install());
        SignalClose second;
        EXPECT_FALSE(second.install());
        EXPECT_FALSE(second.isInstalled());
        struct sigaction during = {};
        ::sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    } // the second one, which holds nothing, goes first and must not undo the first
    struct sigaction after = {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    SignalClose again; // the pair was given back
    EXPECT_TRUE(again.install());
}

#ifdef VONLIRA_PROGRAM

namespace {

using programtest::LongKar;

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One run of the program in its own HOME, playing one song.
struct ProgramRun {
    int signalNumber = 0;
    QTemporaryDir home;
    testenv::ChildProgram process;
    QDateTime optionsSavedBefore;

    QString optionsFile() const { return home.filePath("Documents/Vonlira Gold/vlopt.ini"); }
    QString historyFolder() const { return home.filePath("Documents/Vonlira Gold/History"); }
    QString historyFile(const char *suffix) const
    {
        const QStringList names =
            QDir(historyFolder()).entryList({QStringLiteral("*__*") + suffix}, QDir::Files);
        return names.size() == 1 ? QDir(historyFolder()).filePath(names.first()) : QString();
    }

    bool start(const QString &song) { return programtest::StartProgramInHome(process, home, {song}); }
};

} // namespace

// The program plays in real time: each run waits until its start-up is done,
// lets the song play 30 s, then sends the signal. Both runs go at once; under
// the thread sanitizer on a loaded machine the song may start many seconds
// late. The debug log, which would say when it starts, stops the start at
// its message boxes.
TEST(ProgramEnd, SignalMidSongEndsLikeACloseAndListsTheSongInBothFiles)
{
    QTemporaryDir songs;
    ASSERT_TRUE(songs.isValid());
    const QString song = songs.filePath("Signal Song.kar");
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LongKar());
    }

    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const int sig : {SIGTERM, SIGINT}) {
        runs.push_back(std::make_unique<ProgramRun>());
        runs.back()->signalNumber = sig;
        ASSERT_TRUE(runs.back()->start(song)) << VONLIRA_PROGRAM;
    }
    // The History folder's read-me is the last thing start-up writes; the
    // song starts as the main window first shows, right after.
    for (auto &run : runs) {
        ASSERT_TRUE(
            waitFor([&] { return QFile::exists(run->historyFolder() + "/_README_LEGGIMI.txt"); }, 60000))
            << "no start-up in time";
        ASSERT_TRUE(run->process.running());
    }
    // Bounded: the program must still be running after 30 s of the song.
    QDeadlineTimer played(30000);
    for (auto &run : runs)
        EXPECT_FALSE(run->process.waitForEnd(int(played.remainingTime()))) << "ended on its own";
    for (auto &run : runs) {
        run->optionsSavedBefore = QFileInfo(run->optionsFile()).lastModified();
        ::kill(pid_t(run->process.processId()), run->signalNumber);
    }

    for (auto &run : runs) {
        SCOPED_TRACE(run->signalNumber);
        ASSERT_TRUE(run->process.waitForEnd(30000)) << "did not end on the signal";
        EXPECT_EQ(run->process.exitCode(), 0);

        const QString txt = readText(run->historyFile(".txt"));
        const QString csv = readText(run->historyFile(".csv"));
        EXPECT_TRUE(txt.contains("\t\t\tSignal Song\r\n")) << txt.toStdString();
        const QStringList rows = csv.split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), 2) << csv.toStdString();
        EXPECT_TRUE(rows[1].startsWith("Signal Song,")) << csv.toStdString();
        // The played seconds: the song starts only once the window shows,
        // which a loaded machine delays, so any real share of the 30 s counts.
        const int playedSeconds = rows[1].section(',', -1).toInt();
        EXPECT_GE(playedSeconds, 2) << csv.toStdString();
        EXPECT_LE(playedSeconds, 60) << csv.toStdString();
        // The options were saved again, as a close saves them.
        const QDateTime saved = QFileInfo(run->optionsFile()).lastModified();
        EXPECT_TRUE(saved.isValid() &&
                    (!run->optionsSavedBefore.isValid() || saved > run->optionsSavedBefore));
    }
}

#endif
