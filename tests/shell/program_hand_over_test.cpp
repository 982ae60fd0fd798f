// The built program, playing, handed a 3 GiB file named .kar by a second
// start: the program does not grow by the file's size and runs on. (What the
// user sees of it, the message and the song that plays on, is tested with the
// real window in tests/shell/startup_open_refused_test.cpp.)

#include "program_process.h"
#include "sparse_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#ifdef VONLIRA_PROGRAM

namespace {

using programtest::LongKar;
using programtest::ResidentKib;
using programtest::WaitFor;

} // namespace

TEST(ProgramHandOver, AHugeFileHandedOverDoesNotGrowThePlayingProgram)
{
    QTemporaryDir songs;
    ASSERT_TRUE(songs.isValid());
    const QString song = songs.filePath("Playing Song.kar");
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LongKar());
    }
    const QString huge = songs.filePath("huge.kar");
    ASSERT_TRUE(testenv::writeSparseFile(huge, "MThd", testenv::kHugeFileSize));
    // A small file that is no song either: what a refusal costs by itself
    // (its message box, the sanitizer's bookkeeping).
    const QString broken = songs.filePath("broken.kar");
    ASSERT_TRUE(testenv::writeSparseFile(broken, "MThd", 4000));

    QTemporaryDir home;
    testenv::ChildProgram first;
    ASSERT_TRUE(programtest::StartProgramInHome(first, home, {song})) << VONLIRA_PROGRAM;
    // The History folder's read-me is the last thing start-up writes; the
    // song starts as the main window first shows, right after. Start-up
    // under the sanitizers on a busy machine can take a minute or more.
    const QString readme = home.filePath("Documents/Vonlira Gold/History/_README_LEGGIMI.txt");
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(readme); }, 180000)) << "no start-up in time";

    // The most the program holds in the 3 s after a second start hands it `file`.
    const auto handOver = [&](const QString &file) {
        testenv::ChildProgram second;
        EXPECT_TRUE(programtest::StartProgramInHome(second, home, {file}));
        EXPECT_TRUE(second.waitForEnd(60000)) << "the second start did not hand over";
        qint64 most = 0;
        QElapsedTimer watched;
        watched.start();
        while (watched.elapsed() < 3000 && first.running()) {
            most = std::max(most, ResidentKib(first.processId()));
            QThread::msleep(50);
        }
        return most;
    };
    qint64 before = handOver(broken);
    ASSERT_GT(before, 0);
    // Once the window shows, the program prepares its SoundFont and
    // synthesisers in the background: the baseline is taken when its memory
    // has settled (a second that adds less than 2 MB), not while it grows.
    for (int second = 0; second < 60 && first.running(); ++second) {
        qint64 most = 0;
        QElapsedTimer watched;
        watched.start();
        while (watched.elapsed() < 1000) {
            most = std::max(most, ResidentKib(first.processId()));
            QThread::msleep(50);
        }
        const bool settled = most - before < 2 * 1024;
        before = std::max(before, most);
        if (settled)
            break;
    }
    // Reading the file whole would take seconds and gigabytes.
    const qint64 most = handOver(huge);
    EXPECT_LT(most - before, 50 * 1024) << before << " KiB before, at most " << most << " KiB after";
    EXPECT_TRUE(first.running());
    first.kill();
    first.waitForEnd(30000);
}

#endif
