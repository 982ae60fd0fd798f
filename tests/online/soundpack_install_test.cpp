// The sound pack: what an archive must hold to be installed, that a refused
// pack leaves the banks and the folder as they were, and the download job
// against the local service (an HTML page, a three-file pack, a good pack
// that reloads the engine once, the abort when no data arrives).

#include "common/options.h"
#include "common/worker_stop_list.h"
#include "http_test_util.h"
#include "online/soundpack/sound_pack_download.h"
#include "online/soundpack/sound_pack_install.h"
#include "test_env.h"
#include "zip_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

using httptest::HttpTest;
using httptest::spinUntil;

namespace {

// Installs sound packs of two banks, first by calling InstallSoundPackArchive on archives written
// to disk, then by letting SoundPackDownload fetch them from the local server. Both groups start
// from the folder state that PackFolders lays out and compare the banks folder with it afterwards.
// The job is followed through its signals, which fill lists in the fixture. Its reload and its
// no-data timer are replaced by callbacks, so a test counts the reloads and lets the time run out
// itself.
QByteArray bank(const char *tag)
{
    // Twelve bytes of header: "RIFF", a four-byte size and "sfbk". The length is passed because
    // the zero bytes in the size would otherwise end the string early. The tag added behind it
    // tells one bank from another when contents are compared.
    QByteArray b("RIFF\x10\0\0\0sfbk", 12);
    b += tag;
    return b;
}

// Gives the archive as bytes for the server to send, or nothing when it could not be written. It
// is built under a name of its own and removed again, so it cannot be mistaken for the download's
// file that zipGone() looks for.
QByteArray packBytes(const QString &folder, const std::vector<ziptest::Member> &members)
{
    const QString path = folder + QStringLiteral("/pack-build.zip");
    if (!ziptest::writeZip(path, members))
        return {};
    QByteArray bytes = ziptest::readFile(path);
    QFile::remove(path);
    return bytes;
}

// The data folder's banks folder with the banks installed before, and the
// temporary folder.
struct PackFolders {
    // Fills root and banks, which are empty until then, so it must run before the other methods.
    // The install tests inherit this struct and the job tests hold it as a member, and both call
    // this from their own SetUp().
    void setUp()
    {
        root = testenv::emptyHomeFolder(QStringLiteral("soundpack"));
        ASSERT_FALSE(root.isEmpty());
        banks = root + QStringLiteral("/data/banks");
        ASSERT_TRUE(QDir().mkpath(banks));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/temp")));
        // The banks installed before, and an older pack file.
        ASSERT_TRUE(ziptest::writeFile(banks + QStringLiteral("/H_dataB.gsf2"), bank("old-b")));
        ASSERT_TRUE(ziptest::writeFile(banks + QStringLiteral("/H_dataOpalM.gsf2"), bank("old-opal")));
        // This file tells the two results apart: a refused pack leaves it in place, an installed
        // one removes it.
        ASSERT_TRUE(ziptest::writeFile(banks + QStringLiteral("/H_dataB.dat"), "old dat"));
    }
    QStringList bankFolderFiles() const
    {
        // Sorting by name lets the result be compared with a fixed list, and hidden files are
        // included so that a leftover of that kind shows up too.
        return QDir(banks).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Checks the contents and the complete list of names, since a refused pack must neither change
    // a bank nor leave an extra file behind.
    void expectOldBanksKept()
    {
        EXPECT_EQ(ziptest::readFile(banks + QStringLiteral("/H_dataB.gsf2")), bank("old-b"));
        EXPECT_EQ(ziptest::readFile(banks + QStringLiteral("/H_dataOpalM.gsf2")), bank("old-opal"));
        EXPECT_EQ(bankFolderFiles(),
                  (QStringList{QStringLiteral("H_dataB.dat"), QStringLiteral("H_dataB.gsf2"),
                               QStringLiteral("H_dataOpalM.gsf2")}));
    }
    QString zip(const std::vector<ziptest::Member> &members)
    {
        const QString path = root + QStringLiteral("/temp/_myfile.zip");
        EXPECT_TRUE(ziptest::writeZip(path, members));
        return path;
    }
    QString root;
    QString banks;
};

class SoundPackFolders : public ::testing::Test, public PackFolders {
protected:
    void SetUp() override { setUp(); }
};

// WrongMembers covers the number and the names of the files, compared by base name and without
// regard to case, so x/h_datab.gsf2 is the same bank as H_dataB.gsf2. BadBank is for archives
// whose two names are right but where a file is empty or does not hold a bank.
TEST_F(SoundPackFolders, RefusedPacksLeaveTheBanksAsTheyWere)
{
    const struct {
        const char *what;
        std::vector<ziptest::Member> members;
        SoundPackStatus status;
    } cases[] = {
        {"three files",
         {{"H_dataB.gsf2", bank("b")}, {"H_dataOpalM.gsf2", bank("opal")}, {"readme.txt", "hello"}},
         SoundPackStatus::WrongMembers},
        {"one file", {{"H_dataB.gsf2", bank("b")}}, SoundPackStatus::WrongMembers},
        {"the same bank twice",
         {{"H_dataB.gsf2", bank("b")}, {"x/h_datab.gsf2", bank("b")}},
         SoundPackStatus::WrongMembers},
        {"another name",
         {{"H_dataB.gsf2", bank("b")}, {"H_dataI.gsf2", bank("i")}},
         SoundPackStatus::WrongMembers},
        {"not a bank",
         {{"H_dataB.gsf2", bank("b")}, {"H_dataOpalM.gsf2", "<html>no</html>"}},
         SoundPackStatus::BadBank},
        {"an empty member",
         {{"H_dataB.gsf2", ""}, {"H_dataOpalM.gsf2", bank("opal")}},
         SoundPackStatus::BadBank},
    };
    // The cases share one banks folder that is not laid out again between them, so a change made
    // by one case would also fail the later ones.
    for (const auto &c : cases) {
        const SoundPackResult r = InstallSoundPackArchive(zip(c.members), banks);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
        expectOldBanksKept();
    }
    // An HTML page or a cut file is no archive.
    const QString html = root + QStringLiteral("/temp/page.zip");
    ASSERT_TRUE(ziptest::writeFile(html, "<!DOCTYPE html><html>sorry</html>"));
    EXPECT_EQ(InstallSoundPackArchive(html, banks).status, SoundPackStatus::NotAnArchive);
    expectOldBanksKept();
}

TEST_F(SoundPackFolders, GoodPackReplacesTheBanksByBaseName)
{
    QList<QPair<int, int>> steps;
    // Folders in the member names are dropped, case is ignored and the banks get their usual
    // spelling: pack/h_dataopalm.GSF2 is written as H_dataOpalM.gsf2. Followed literally, the
    // "../" would put the other bank into the data folder, which is looked at below.
    const SoundPackResult r = InstallSoundPackArchive(
        zip({{"pack/h_dataopalm.GSF2", bank("new-opal"), true}, {"../H_DATAB.gsf2", bank("new-b")}}), banks,
        [&](int i, int n) { steps << qMakePair(i, n); });
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(ziptest::readFile(banks + QStringLiteral("/H_dataB.gsf2")), bank("new-b"));
    EXPECT_EQ(ziptest::readFile(banks + QStringLiteral("/H_dataOpalM.gsf2")), bank("new-opal"));
    // The older pack file went; nothing was written outside the folder.
    EXPECT_EQ(bankFolderFiles(),
              (QStringList{QStringLiteral("H_dataB.gsf2"), QStringLiteral("H_dataOpalM.gsf2")}));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/data/H_DATAB.gsf2")));
    // Progress is reported once for each bank, counted from 1, with the total as the second
    // number.
    EXPECT_EQ(steps, (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
}

// The download job against the local service.
class SoundPackJob : public HttpTest {
protected:
    void SetUp() override
    {
        // Only this override is run by the test framework, so the base class's preparation has to
        // be called here, before the server is used.
        HttpTest::SetUp();
        folders.setUp();
        testenv::notifier().clear();
        // Switched off first, so that a true later on can only come from an installed pack.
        USE_SOUND_REMAP = false;
    }
    // The callbacks and signal handlers capture this fixture, so the job must not outlive it;
    // tests hold it in a local variable.
    std::unique_ptr<SoundPackDownload> makeJob()
    {
        SoundPackSetup setup;
        setup.url = server.url(QStringLiteral("_download/H_dataEM.vsf2"));
        setup.zipPath = folders.root + QStringLiteral("/temp/_myfile.zip");
        setup.banksFolder = folders.banks;
        setup.reload = [this] { ++reloads; };
        // Keeps the job's 15-second check instead of starting a timer, so a test can run it at the
        // moment it chooses.
        setup.startOneShot = [this](int ms, std::function<void()> fire) {
            EXPECT_EQ(ms, 15000);
            noDataCheck = std::move(fire);
        };
        auto job = std::make_unique<SoundPackDownload>(setup);
        QObject::connect(job.get(), &SoundPackDownload::finished,
                         [this](SoundPackDownload::Outcome o) { outcomes << o; });
        QObject::connect(job.get(), &SoundPackDownload::statusChanged,
                         [this](const QString &s) { statuses << s; });
        return job;
    }
    void serve(const LocalHttpReply &reply)
    {
        server.route(QStringLiteral("/_download/H_dataEM.vsf2"), reply);
    }
    void runToEnd(SoundPackDownload &job)
    {
        job.start();
        ASSERT_TRUE(spinUntil([&] { return !outcomes.isEmpty(); }));
        // The reload is queued after the outcome; let queued calls run.
        spinUntil([] { return false; }, 50);
    }
    // Looks for the .part file as well, so that an unfinished download left behind is noticed too.
    bool zipGone() const
    {
        return !QFileInfo::exists(folders.root + QStringLiteral("/temp/_myfile.zip")) &&
               !QFileInfo::exists(folders.root + QStringLiteral("/temp/_myfile.zip.part"));
    }

    PackFolders folders;
    int reloads = 0;
    // Empty until the job has asked for its timer.
    std::function<void()> noDataCheck;
    // A list and not a single value, so that a job finishing twice fails the comparison with one
    // outcome.
    QList<SoundPackDownload::Outcome> outcomes;
    QStringList statuses;
};

TEST_F(SoundPackJob, HtmlPageInstallsNothing)
{
    serve(LocalHttpReply::text("<!DOCTYPE html><html>Not here</html>"));
    auto job = makeJob();
    runToEnd(*job);
    EXPECT_EQ(outcomes, QList{SoundPackDownload::Outcome::Failed});
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(USE_SOUND_REMAP);
    // A page that is no archive does not even count as a completed download. The three-file pack
    // does, as it is a real archive and is refused only at the install.
    EXPECT_FALSE(statuses.contains(QStringLiteral("Download Completed")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Loading new sounds")));
    folders.expectOldBanksKept();
    EXPECT_TRUE(zipGone());
}

TEST_F(SoundPackJob, ThreeFilePackInstallsNothing)
{
    serve(LocalHttpReply::text(packBytes(
        folders.root,
        {{"H_dataB.gsf2", bank("b")}, {"H_dataOpalM.gsf2", bank("opal")}, {"extra.gsf2", bank("x")}})));
    auto job = makeJob();
    runToEnd(*job);
    EXPECT_EQ(outcomes, QList{SoundPackDownload::Outcome::Failed});
    EXPECT_TRUE(statuses.contains(QStringLiteral("Download Completed")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Loading new sounds")));
    EXPECT_EQ(reloads, 0);
    folders.expectOldBanksKept();
    EXPECT_TRUE(zipGone());
}

TEST_F(SoundPackJob, GoodPackInstallsAndReloadsOnce)
{
    serve(LocalHttpReply::text(packBytes(
        folders.root, {{"H_dataB.gsf2", bank("new-b")}, {"H_dataOpalM.gsf2", bank("new-opal"), true}})));
    auto job = makeJob();
    runToEnd(*job);
    ASSERT_EQ(outcomes, QList{SoundPackDownload::Outcome::Installed});
    ASSERT_TRUE(spinUntil([&] { return reloads > 0; }));
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(USE_SOUND_REMAP);
    EXPECT_EQ(ziptest::readFile(folders.banks + QStringLiteral("/H_dataB.gsf2")), bank("new-b"));
    EXPECT_FALSE(QFileInfo::exists(folders.banks + QStringLiteral("/H_dataB.dat")));
    EXPECT_TRUE(zipGone());
    EXPECT_TRUE(job->started());
    // This status may come later than the outcome and the reload, so it is waited for separately.
    ASSERT_TRUE(spinUntil([&] { return statuses.contains(QStringLiteral("Completed")); }));
    // A check after the data arrived aborts nothing.
    ASSERT_TRUE(noDataCheck);
    noDataCheck();
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(SoundPackJob, NoDataAbortsAndInstallsNothing)
{
    // The head goes out, no byte of the body.
    serve(LocalHttpReply::held(
        packBytes(folders.root, {{"H_dataB.gsf2", bank("new-b")}, {"H_dataOpalM.gsf2", bank("new-opal")}}),
        0));
    auto job = makeJob();
    job->start();
    // From here on the transfer is running but stuck before its first body byte, the situation the
    // no-data check is meant for.
    ASSERT_TRUE(server.waitForHeld(1));
    // True only once body data has arrived, not as soon as start() is called; the check aborts
    // while it is still false.
    EXPECT_FALSE(job->started());
    // The worker can be stopped by the program's exit while it runs.
    EXPECT_EQ(GlobalWorkerStopList().count(), 1);
    ASSERT_TRUE(noDataCheck);
    noDataCheck();
    EXPECT_EQ(testenv::notifier().infos,
              QStringList{QStringLiteral("Internet connection not found\n\rOPERATION ABORTED")});
    // The server is still holding the reply here, so the abort must end the job without waiting
    // for the transfer to finish.
    ASSERT_TRUE(spinUntil([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes, QList{SoundPackDownload::Outcome::Aborted});
    server.release();
    // The worker may leave the stop list a little after the outcome is reported, so the count is
    // polled.
    EXPECT_TRUE(spinUntil([] { return GlobalWorkerStopList().count() == 0; }));
    EXPECT_EQ(reloads, 0);
    folders.expectOldBanksKept();
    EXPECT_TRUE(zipGone());
}

TEST_F(SoundPackJob, FirstBytesMeanStarted)
{
    const QByteArray pack =
        packBytes(folders.root, {{"H_dataB.gsf2", bank("new-b")}, {"H_dataOpalM.gsf2", bank("new-opal")}});
    // Ten bytes of the body go out and the rest is held, so the transfer has begun but cannot
    // finish before release().
    serve(LocalHttpReply::held(pack, 10));
    auto job = makeJob();
    job->start();
    ASSERT_TRUE(server.waitForHeld(1));
    ASSERT_TRUE(spinUntil([&] { return job->started(); }));
    // The same call that aborts a transfer without data must do nothing now, and the job goes on
    // to install the pack once the rest arrives.
    noDataCheck();
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    server.release();
    ASSERT_TRUE(spinUntil([&] { return !outcomes.isEmpty(); }));
    EXPECT_EQ(outcomes, QList{SoundPackDownload::Outcome::Installed});
}

} // namespace
