// The multitrack tool's logic: the folder scan (2 to 16 tracks, the main
// track first, its two messages), the not-transposed mask, the target's
// extension, the proposed name, the texts the header cannot hold, and the
// save through the package builder: the question, the package read back,
// the target kept whole when packing fails, and the player's own track
// tables never touched.

#include "common/paths.h"
#include "common/player_state.h"
#include "common/worker_stop_list.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/vmk_tool.h"
#include "engine/multitrack/zipper.h"
#include "engine/player/playing_song.h"
#include "scripted_prompter.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs VmkTool on folders of small made-up tracks and checks both what the tool holds in memory
// and the packages it leaves on disk. A scan fills the track list, the texts and flags become a
// header, and a worker packs the files and reports through saveFinished, which the tests await in
// a Qt event loop. The dialogs are answered by a scripted prompter. The data paths, prompter,
// notifier, stage streams and worker stop list are global to the process, so the fixture or the
// test sets them up before use and puts back what it changed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A fatal assertion leaves only this helper, not the test that called it; that test goes on
    // and fails later on the absent or short file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened and an empty file both give an empty array, so comparing the
    // result with "OLD" also proves that the file is still there.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty temporary folder
// and a fresh prompter. The global prompter pointer aims into this object between SetUp and
// TearDown.
class VmkToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder must exist before the data paths are pointed at it, as the later steps create
        // their folders below it.
        ASSERT_TRUE(root_.isValid());
        SetupDataPaths(false, root_.path());
        ASSERT_TRUE(CreateDataFolders(false));
        // The notifier outlives a single test. Clearing it makes the later infos.contains checks
        // speak of this test's messages only.
        testenv::notifier().clear();
        // The previous prompter is kept because the one installed next is a member and dies with
        // the fixture.
        previousPrompter_ = CurrentPrompter();
        SetPrompter(&prompter_);
    }
    void TearDown() override
    {
        // This has to happen before the fixture is destroyed, or the global pointer would be left
        // aiming at a dead prompter.
        SetPrompter(previousPrompter_);
        ResetDataPaths();
    }

    // A folder "name" holding `count` tracks t01.wav, t02.mp3, ... plus files
    // of other kinds; returns its path.
    QString folder(const QString &name, int count)
    {
        // Odd numbers become wav and even ones mp3, with the number padded to two digits: count 3
        // gives t01.wav, t02.mp3 and t03.wav. Tests rebuild these names by the same rule.
        const QString dir = root_.filePath(name);
        QDir().mkpath(dir);
        for (int i = 1; i <= count; ++i) {
            const QString file =
                QStringLiteral("t%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(i % 2 ? "wav" : "mp3");
            // Size and filling both depend on the number, so no two tracks are alike: t01.wav is
            // 501 bytes of value 1, t02.mp3 is 502 bytes of value 2.
            writeFile(dir + '/' + file, QByteArray(500 + i, char(i)));
        }
        // These two must not be counted: the scan of a folder made with count 1 is expected to
        // find 1 file, not 3.
        writeFile(dir + "/notes.txt", "x");
        writeFile(dir + "/other.ogg", "x");
        return dir;
    }

    QTemporaryDir root_;
    ScriptedPrompter prompter_;
    Prompter *previousPrompter_ = nullptr;
};

} // namespace

TEST_F(VmkToolTest, ScanTakesTwoToSixteenTracks)
{
    // The rows sit on both sides of the two limits. One track is refused with a message, while 17
    // and 20 are accepted, cut to 16 and still give a message with the real number found.
    const struct {
        int files;
        bool accepted;
        int tracks;
        const char *message; // part of the message, "" for none
    } cases[] = {
        {1, false, 0, "is not valid or not have 2 or more files"},
        {2, true, 2, ""},
        {16, true, 16, ""},
        {17, true, 16, "have 17 file.\r\nMax 16 tracks are allowed"},
        {20, true, 16, "have 20 file.\r\nMax 16 tracks are allowed"},
    };
    for (const auto &c : cases) {
        // The count is part of the folder name, so the files of one row do not add to those of the
        // next.
        const QString dir = folder(QStringLiteral("f%1").arg(c.files), c.files);
        VmkTool tool;
        const VmkScanResult r = tool.ScanTrackFolder(dir + "/t01.wav");
        EXPECT_EQ(r.accepted, c.accepted) << c.files;
        EXPECT_EQ(r.found, c.files) << c.files;
        EXPECT_EQ(tool.VmkTrackCount, c.tracks) << c.files;
        if (*c.message) {
            EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.message))) << r.message.toStdString();
            EXPECT_TRUE(r.message.contains("\"" + QDir::toNativeSeparators(dir) + "\""))
                << r.message.toStdString();
        } else {
            EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
        }
        if (c.accepted) {
            EXPECT_EQ(tool.VmkTrackNames[0], QStringLiteral("t01.wav"));
            EXPECT_EQ(tool.trackPaths().size(), c.tracks);
            // The files that are no tracks begin with "n" and "o", so a last name starting with
            // "t" shows that neither took a slot.
            EXPECT_TRUE(tool.VmkTrackNames[c.tracks - 1].startsWith('t'));
            // Checks that the slot after the last track is empty. With 2 tracks that is index 2;
            // with 16 there is no such slot, so the index is held at 15 and the second condition
            // lets the row pass.
            EXPECT_TRUE(tool.VmkTrackNames[std::min(c.tracks, 15)].isEmpty() || c.tracks == 16);
        }
    }
}

TEST_F(VmkToolTest, MainTrackStaysFirstAndTheListingFillsTheRest)
{
    const QString dir = folder(QStringLiteral("many"), 20);
    VmkTool tool;
    // The chosen track is 18th in name order, beyond the limit of 16, so a plain cut of the
    // listing would have lost it.
    ASSERT_TRUE(tool.ScanTrackFolder(dir + "/t18.mp3").accepted);
    ASSERT_EQ(tool.VmkTrackCount, 16);
    EXPECT_EQ(tool.VmkTrackNames[0], QStringLiteral("t18.mp3"));
    // With t18.mp3 in slot 0, fifteen slots remain and take t01 to t15. The tracks t16, t17, t19
    // and t20 are left out.
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(tool.VmkTrackNames[i],
                  QStringLiteral("t%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(i % 2 ? "wav" : "mp3"));
    EXPECT_EQ(tool.folderName(), QStringLiteral("many"));
}

TEST_F(VmkToolTest, RefusedFolderKeepsTheTracksAndNotTransposedFlags)
{
    VmkTool tool;
    ASSERT_TRUE(tool.ScanTrackFolder(folder(QStringLiteral("good"), 3) + "/t02.mp3").accepted);
    tool.setNotTransposed(1, true);
    tool.setNotTransposed(2, true);
    // The list is copied before the refused scan, so a partly replaced track list would show up in
    // the comparison.
    const QStringList before = tool.trackPaths();
    EXPECT_FALSE(tool.ScanTrackFolder(folder(QStringLiteral("lonely"), 1) + "/t01.wav").accepted);
    EXPECT_EQ(tool.trackPaths(), before);
    // Bit n of the mask stands for track n: tracks 1 and 2 give 2 + 4 = 6.
    EXPECT_EQ(tool.notTransposedMask(), 6u);
    // A new scan starts with no box ticked.
    ASSERT_TRUE(tool.ScanTrackFolder(folder(QStringLiteral("other"), 4) + "/t01.wav").accepted);
    EXPECT_EQ(tool.notTransposedMask(), 0u);
}

TEST_F(VmkToolTest, HeaderCarriesTextsMainTrackAndMask)
{
    VmkTool tool;
    ASSERT_TRUE(tool.ScanTrackFolder(folder(QStringLiteral("hdr"), 4) + "/t03.wav").accepted);
    // Boxes 1 and 3 are tracks 0 and 2.
    tool.setNotTransposed(0, true);
    tool.setNotTransposed(2, true);
    tool.setNotTransposed(16, true); // no such track: ignored
    // The last argument becomes HasSyncLyrics. The mask is 5 because tracks 0 and 2 give 1 + 4,
    // and index 16 lies past the last slot, 15.
    const VMK_HEADER h = tool.buildHeader({"T", "A", "Au", "G", "C#m7"}, true);
    EXPECT_EQ(h.NotTransposedMask, 5u);
    EXPECT_EQ(h.MainTrack, QStringLiteral("t03.wav"));
    EXPECT_EQ(h.Key, QStringLiteral("C#m7"));
    EXPECT_TRUE(h.HasSyncLyrics);
    EXPECT_FALSE(h.HasChords);
    // buildHeader leaves the name table empty, even though the scan found four tracks; the main
    // track's name is carried in its own field.
    for (const QString &n : h.TrackNames)
        EXPECT_TRUE(n.isEmpty());
}

// Works on strings alone and needs no data folders, hence no fixture. Only the last extension is
// replaced, so my.song.wav becomes my.song.vmk. A dot in a folder name or at the start of a file
// name does not count as an extension, and the ending is appended there.
TEST(VmkToolNames, TargetAlwaysEndsInVmk)
{
    const struct {
        const char *chosen;
        const char *target;
    } cases[] = {
        {"/x/song.mp3", "/x/song.vmk"}, {"/x/song", "/x/song.vmk"},
        {"/x/song.vmk", "/x/song.vmk"}, {"/x/my.song.wav", "/x/my.song.vmk"},
        {"/x.y/song", "/x.y/song.vmk"}, {"/x/.hidden", "/x/.hidden.vmk"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VmkTargetPath(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.target)) << c.chosen;

    // Quotes, brackets and slashes are dropped while blanks stay. The two blanks around the
    // removed slash therefore end up side by side after "live".
    EXPECT_EQ(VmkProposedFileName(QStringLiteral("My \"Song\" (live) / a\\b 'x'")),
              QStringLiteral("My Song live  ab x"));
}

TEST(VmkToolNames, TextsTheHeaderCannotHold)
{
    VMK_HEADER h;
    h.Title = QStringLiteral("Caf\u00e9 \u266b \u266b");
    h.Artist = QStringLiteral("\u0416\u0435\u043d\u044f");
    h.Author = QStringLiteral("Ok \u20ac"); // the euro sign has a byte
    h.GenNote = QStringLiteral("emoji \U0001F3B5");
    h.Key = QStringLiteral("C#m7b");
    h.MainTrack = QStringLiteral("main.wav");
    // Four of the five texts are reported, in the order title, artist, note, key. The title's
    // accented letter passes and its repeated note sign is named once; the author's text fits as a
    // whole.
    const QStringList out = VmkUnstorableTexts(h);
    ASSERT_EQ(out.size(), 4) << out.join('|').toStdString();
    EXPECT_EQ(out[0], QStringLiteral("Title: \u266b"));
    EXPECT_EQ(out[1], QStringLiteral("Artist: \u0416\u0435\u043d\u044f"));
    // This character takes two UTF-16 units in a QString and must be reported as one whole
    // character, not as two halves.
    EXPECT_EQ(out[2], QStringLiteral("Gen.Note: \U0001F3B5"));
    EXPECT_EQ(out[3], QStringLiteral("Key: too long"));
    h = VMK_HEADER();
    h.Title = QStringLiteral("Plain");
    EXPECT_TRUE(VmkUnstorableTexts(h).isEmpty());
}

TEST_F(VmkToolTest, SaveWritesThePackageUnderTheVmkName)
{
    VmkTool tool;
    const QString dir = folder(QStringLiteral("Band Song"), 3);
    ASSERT_TRUE(tool.ScanTrackFolder(dir + "/t02.mp3").accepted);
    tool.setNotTransposed(2, true);
    const QString outDir = root_.filePath("out");
    QDir().mkpath(outDir);
    // An older package of that name stays until the new one is whole.
    writeFile(outDir + "/song.vmk", "OLD");
    // The name chosen in the dialog ends in mp3, so the save has to go to song.vmk, where the
    // older package lies.
    prompter_.saveAs = outDir + "/song.mp3";

    // The player's loaded package tables stay as they are.
    StageStreams().VmkTrackCount = 2;
    StageStreams().VmkTrackPaths[0] = QStringLiteral("/player/main.wav");
    StageStreams().VmkNotTransposed[1] = true;

    // Both spies are attached before the click, since saveStarted is emitted while ButtonSaveClick
    // is still running.
    QSignalSpy started(&tool, &VmkTool::saveStarted);
    QSignalSpy finished(&tool, &VmkTool::saveFinished);
    const int workersBefore = GlobalWorkerStopList().count();
    tool.ButtonSaveClick(
        {QStringLiteral("Band (Song)"), QStringLiteral("Artist"), {}, {}, QStringLiteral("Am")});
    // No event loop has run since the click, so these checks see the save under way: one more
    // worker registered and the old package still readable under the target name.
    ASSERT_EQ(started.count(), 1);
    EXPECT_TRUE(tool.saving());
    EXPECT_EQ(GlobalWorkerStopList().count(), workersBefore + 1);
    EXPECT_EQ(readAll(outDir + "/song.vmk"), QByteArray("OLD"));
    // Waiting runs an event loop, which lets the result reach this thread. The time limit keeps a
    // stuck worker from hanging the test.
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(GlobalWorkerStopList().count(), workersBefore);

    EXPECT_EQ(prompter_.saveStarts, QStringList(QDir(ExportedSongsFolder).filePath("Band Song")));
    EXPECT_TRUE(prompter_.saveFilters.at(0).contains("*.vmk"));
    // No question is asked, because the texts fit the header; the existing song.vmk does not raise
    // one through the prompter either.
    EXPECT_TRUE(prompter_.questions.isEmpty());
    EXPECT_EQ(tool.LastCreatedVmk, outDir + "/song.vmk");
    EXPECT_FALSE(QFile::exists(outDir + "/song.mp3"));
    EXPECT_TRUE(testenv::notifier().infos.contains(QStringLiteral("File saved correctly")));

    VMK_HEADER header;
    ASSERT_TRUE(ReadVmkHeader(tool.LastCreatedVmk, header));
    EXPECT_EQ(header.Title, QStringLiteral("Band (Song)"));
    EXPECT_EQ(header.MainTrack, QStringLiteral("t02.mp3"));
    EXPECT_EQ(header.NotTransposedMask, 4u);
    EXPECT_FALSE(header.HasSyncLyrics) << "the main track is no playable song";
    QStringList members;
    ASSERT_TRUE(ListZipMembers(tool.LastCreatedVmk, members));
    // Three tracks and the header record make four members.
    EXPECT_EQ(members.size(), 4);

    EXPECT_EQ(StageStreams().VmkTrackCount, 2);
    EXPECT_EQ(StageStreams().VmkTrackPaths[0], QStringLiteral("/player/main.wav"));
    EXPECT_TRUE(StageStreams().VmkNotTransposed[1]);
    // The tables are global and TearDown does not touch them, so they are emptied here for the
    // tests that follow.
    StageStreams().VmkTrackCount = 0;
    StageStreams().VmkTrackPaths[0].clear();
    StageStreams().VmkNotTransposed[1] = false;
}

// The header's lyrics flag comes from the owner's probe of the main track:
// set only when the track opens and lyrics were found with it; a tool
// without a probe says none.
TEST_F(VmkToolTest, LyricsFlagFollowsTheProbeOfTheMainTrack)
{
    const QString dir = folder(QStringLiteral("probed"), 2);
    // The flag needs both halves of the answer: a track that opens without lyrics gives false, and
    // so does one with lyrics that does not open.
    const struct {
        bool probe;
        VmkTrackCheck answer;
        bool flag;
    } cases[] = {
        {true, {true, ktLRC}, true},
        {true, {true, ktLyrics}, true},
        {true, {true, ktNoKar}, false},
        {true, {false, ktLRC}, false},
        {false, {}, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The trace takes the value of n now, before the increment further down, so a failure
        // names the row by its index from 0.
        SCOPED_TRACE(n);
        VmkTool tool;
        ASSERT_TRUE(tool.ScanTrackFolder(dir + "/t02.mp3").accepted);
        QStringList asked;
        if (c.probe) {
            // The probe refers to variables of this round of the loop. That holds because the save
            // is awaited before the round ends.
            tool.setTrackProbe([&asked, &c](const QString &path) {
                asked << path;
                return c.answer;
            });
        }
        prompter_.saveAs = root_.filePath(QStringLiteral("probed%1.vmk").arg(n++));
        QSignalSpy finished(&tool, &VmkTool::saveFinished);
        tool.ButtonSaveClick({QStringLiteral("T"), {}, {}, {}, {}});
        // The wait counts only signals that arrive after it begins, so a save that has already
        // finished must be noticed through the count first.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30'000));
        ASSERT_TRUE(finished.at(0).at(0).toBool());
        VMK_HEADER header;
        ASSERT_TRUE(ReadVmkHeader(tool.LastCreatedVmk, header));
        EXPECT_EQ(header.HasSyncLyrics, c.flag);
        // The probe is asked exactly once, about the main track and not about the other track in
        // the folder.
        EXPECT_EQ(asked, c.probe ? QStringList(dir + "/t02.mp3") : QStringList());
    }
}

TEST_F(VmkToolTest, FailedPackKeepsTheOldTarget)
{
    VmkTool tool;
    const QString dir = folder(QStringLiteral("vanishing"), 3);
    ASSERT_TRUE(tool.ScanTrackFolder(dir + "/t01.wav").accepted);
    // Deleted after the scan, so the tool still lists the track and packing meets a source file
    // that is gone.
    QFile::remove(dir + "/t03.wav");
    writeFile(root_.filePath("keep.vmk"), "OLD");
    prompter_.saveAs = root_.filePath("keep.vmk");
    QSignalSpy finished(&tool, &VmkTool::saveFinished);
    tool.ButtonSaveClick({QStringLiteral("T"), {}, {}, {}, {}});
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30'000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(readAll(root_.filePath("keep.vmk")), QByteArray("OLD"));
    EXPECT_TRUE(tool.LastCreatedVmk.isEmpty());
    EXPECT_TRUE(testenv::notifier().infos.contains(QStringLiteral("Error while creating VMK")));
}

TEST_F(VmkToolTest, UnstorableCharactersAreNamedBeforeSaving)
{
    VmkTool tool;
    ASSERT_TRUE(tool.ScanTrackFolder(folder(QStringLiteral("ask"), 2) + "/t01.wav").accepted);
    prompter_.saveAs = root_.filePath("asked.vmk");
    const VmkToolTexts texts{QStringLiteral("\u266b Song"), {}, {}, {}, {}};

    // The prompter refuses first. The question must name the field and the character, and the
    // refusal must leave neither a started save nor a file.
    prompter_.nextAnswer = false;
    QSignalSpy started(&tool, &VmkTool::saveStarted);
    tool.ButtonSaveClick(texts);
    ASSERT_EQ(prompter_.questions.size(), 1);
    EXPECT_TRUE(prompter_.questions[0].contains(QStringLiteral("Title: \u266b")));
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(QFile::exists(prompter_.saveAs));

    prompter_.nextAnswer = true;
    QSignalSpy finished(&tool, &VmkTool::saveFinished);
    tool.ButtonSaveClick(texts);
    // The spy has counted since before the refused attempt, so 1 means that only the accepted
    // click started a save.
    EXPECT_EQ(started.count(), 1);
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_TRUE(QFile::exists(prompter_.saveAs));

    // A cancelled dialog saves nothing.
    prompter_.saveAs.clear();
    tool.ButtonSaveClick(texts);
    EXPECT_EQ(started.count(), 1);
}

TEST_F(VmkToolTest, StoppingTheProgramEndsARunningPack)
{
    VmkTool tool;
    const QString dir = folder(QStringLiteral("big"), 2);
    // Replaces the 501-byte track with 8,388,608 bytes, so that packing takes long enough to be
    // stopped midway.
    writeFile(dir + "/t01.wav", QByteArray(8 << 20, 'a'));
    ASSERT_TRUE(tool.ScanTrackFolder(dir + "/t01.wav").accepted);
    // Starts the worker directly, without dialog or question, as only the stopping is under test.
    ASSERT_TRUE(tool.startSave(tool.buildHeader({QStringLiteral("T"), {}, {}, {}, {}}, false),
                               root_.filePath("stopped.vmk")));
    EXPECT_TRUE(tool.saving());
    // The returned list is expected to be empty within five seconds, and the tool must then report
    // itself idle although the test has not awaited saveFinished.
    EXPECT_TRUE(GlobalWorkerStopList().stopAll(std::chrono::milliseconds(5000)).isEmpty());
    EXPECT_FALSE(tool.saving());
}
