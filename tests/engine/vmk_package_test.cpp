// Multitrack packages: packing and unpacking, member names, the main track,
// Info-ZIP interoperability, failed packs and building on a worker thread.

#include "child_program.h"
#include "common/log.h"
#include "common/options.h"
#include "common/paths.h"
#include "engine/multitrack/vmk_file_creator.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"
#include "test_env.h"
#include "zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <limits>

namespace {

// A file that cannot be opened reads as empty, so a comparison of two results proves something
// only if one of them is known to have content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT macros need a function that returns void, and a failure leaves only this function:
// the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Shared by the tests that watch the log. Each clears it before it installs the sink, and removes
// the sink before it counts the lines.
QStringList logged;
void recordLog(const QString &line)
{
    logged << line;
}

// Gives each test its own data root in a fresh temporary folder, so working folders, packages and
// build folders of one test are not seen by the next. TearDown puts the paths back before root_ is
// destroyed and its folder is removed.
class VmkPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        // The paths have to point into the temporary root before the folders are made, or they
        // would be created elsewhere.
        SetupDataPaths(false, root_.path());
        ASSERT_TRUE(CreateDataFolders(false));
        tracks_ = root_.filePath("tracks");
        QDir().mkpath(tracks_);
        // The notifier is shared by the tests, and the creator tests count its warnings from zero.
        testenv::notifier().clear();
    }
    void TearDown() override { ResetDataPaths(); }

    // A track file with content that tells it apart.
    QString track(const QString &name, int size = 3000)
    {
        const QString path = tracks_ + '/' + name;
        QByteArray bytes(size, '\0');
        // The start value comes from the length and first letter of the name, and each byte adds
        // 7, modulo 256. "a.wav" starts at 5 * 13 + 97 = 162 and "b.wav" at 163. Two names with
        // the same length and first letter get the same bytes, so files that a test must tell
        // apart need to differ in one of these.
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + name.size() * 13 + name.at(0).unicode()) & 0xFF);
        writeFile(path, bytes);
        return path;
    }

    // Packs a package the way the tool does, synchronously.
    QString package(const QString &name, const VMK_HEADER &header, const QStringList &tracks)
    {
        // Each package gets its own header folder, because the header file has the same name in
        // all of them. The header is added after the tracks and so becomes the last member.
        const QString headerPath = WriteVmkHeader(header, root_.filePath("hdr-" + name));
        EXPECT_FALSE(headerPath.isEmpty());
        const QString target = root_.filePath(name);
        QString error;
        // EXPECT and not ASSERT, since a function that returns a value cannot use the fatal
        // macros. The main track is not checked against the files here, which lets a test pack a
        // header that names a missing track.
        EXPECT_TRUE(ZipPackage(target, kVmkPassword, QStringList(tracks) << headerPath, true, &error))
            << error.toStdString();
        return target;
    }

    static VMK_HEADER header(const QString &mainTrack)
    {
        // A mask that is not zero lets a test see that the field survived the trip through the
        // archive, not just that it was left at its default.
        VMK_HEADER h;
        h.Title = "Song";
        h.MainTrack = mainTrack;
        h.NotTransposedMask = 4;
        return h;
    }

    QTemporaryDir root_;
    QString tracks_;
};

bool haveInfoZip()
{
    return !QStandardPaths::findExecutable("zip").isEmpty() &&
           !QStandardPaths::findExecutable("unzip").isEmpty();
}

// Returns -1 when the program does not start, so that a caller that expects 0 fails in that case
// as well. The wait is bounded to 30 s.
int run(const QString &program, const QStringList &args, const QString &folder = QString())
{
    testenv::ChildProgram p;
    if (!p.start(QStringList{program} + args, false, {}, folder))
        return -1;
    return p.wait(30'000);
}

// Looks at the archive through libzip itself, so that the member names, the storing and the
// encryption are checked without relying on the reader under test.
TEST_F(VmkPackage, MembersAreStoredEncryptedUnderBareNames)
{
    const QString target = package("a.vmk", header("voice.wav"), {track("voice.wav"), track("band.mp3")});
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(target).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(za, nullptr);
    ASSERT_EQ(zip_get_num_entries(za, 0), 3);
    // In the order they were packed, tracks first and the header last, without the folders of the
    // paths handed to the packer.
    const char *names[] = {"voice.wav", "band.mp3", "_vmkheader.h"};
    for (int i = 0; i < 3; ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, zip_uint64_t(i), 0, &st), 0);
        EXPECT_STREQ(st.name, names[i]);
        EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
        EXPECT_EQ(st.encryption_method, ZIP_EM_TRAD_PKWARE);
    }
    // Closes the archive without writing anything to it.
    zip_discard(za);

    // Without the password nothing comes out.
    QString error;
    EXPECT_FALSE(UnzipPackage(target, QString(), root_.filePath("nopass"), &error));
    EXPECT_TRUE(UnzipPackage(target, kVmkPassword, root_.filePath("out"), &error)) << error.toStdString();
    EXPECT_EQ(readAll(root_.filePath("out/band.mp3")), readAll(tracks_ + "/band.mp3"));
    // The progress is a global value, and it has to stand at 100 once an unpack has succeeded.
    EXPECT_EQ(ZipProgress.load(), 100);
}

TEST_F(VmkPackage, InfoZipOpensOurPackages)
{
    if (!haveInfoZip())
        GTEST_SKIP() << "Info-ZIP zip/unzip not installed";
    const QString target = package("b.vmk", header("voice.wav"), {track("voice.wav"), track("click.wav")});
    const QString out = root_.filePath("unzipped");
    // The password goes on the command line, so unzip does not stop to ask for it; -q keeps its
    // output quiet.
    ASSERT_EQ(run("unzip", {"-q", "-P", kVmkPassword, target, "-d", out}), 0);
    EXPECT_EQ(readAll(out + "/voice.wav"), readAll(tracks_ + "/voice.wav"));
    EXPECT_EQ(readAll(out + "/click.wav"), readAll(tracks_ + "/click.wav"));
    // The header member has to come out as the complete fixed-size record, since a shorter one is
    // refused by the reader.
    EXPECT_EQ(readAll(out + "/_vmkheader.h").size(), VmkLayout::kSize);
    // A wrong password fails there too.
    EXPECT_NE(run("unzip", {"-q", "-o", "-P", "wrong", target, "-d", root_.filePath("wrong")}), 0);
}

TEST_F(VmkPackage, PackagesMadeByInfoZipOpen)
{
    if (!haveInfoZip())
        GTEST_SKIP() << "Info-ZIP zip/unzip not installed";
    const QString hdr = WriteVmkHeader(header("Lead.WAV"), root_.filePath("hdr"));
    const QString target = root_.filePath("infozip.vmk");
    // The files are given by full path, and -j drops the folders so that the members get bare
    // names. With -0 they are stored without compression, as in the packages made here.
    ASSERT_EQ(run("zip", {"-q", "-j", "-0", "-P", kVmkPassword, target, track("Lead.WAV"), track("bass.mp3"),
                          track("drums.wav"), hdr}),
              0);
    VMK_HEADER h;
    ASSERT_TRUE(ReadVmkHeader(target, h));
    EXPECT_EQ(h.MainTrack, "Lead.WAV");
    EXPECT_EQ(h.NotTransposedMask, 4u);
    QStringList paths;
    ASSERT_TRUE(LoadVmkPackage(target, VmkWorkFolder(0), h, paths));
    const QString folder = VmkWorkFolder(0);
    // The main track comes first and the others follow by name. The header was unpacked as well
    // but is not a track, so it is not in the list.
    EXPECT_EQ(paths, QStringList({folder + "/Lead.WAV", folder + "/bass.mp3", folder + "/drums.wav"}));
    EXPECT_EQ(readAll(paths[2]), readAll(tracks_ + "/drums.wav"));
}

// An archive whose member names try to leave the destination folder.
TEST_F(VmkPackage, HostileMemberNamesStayInTheFolder)
{
    const QString target = root_.filePath("hostile.zip");
    int code = 0;
    // Built with libzip directly, because the packer under test writes bare names only and could
    // not produce these members.
    zip_t *za = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    const char *names[] = {
        "../escape.wav", "../../etc/x.mp3", "/abs/root.wav", "dir\\..\\..\\win.wav", "sub/dir/", "..",
        "ok.wav",        "other/ok.wav"};
    for (const char *name : names) {
        // With the last argument 0 libzip does not free the buffer. It reads it no earlier than
        // zip_close, so the bytes must live until then, which string literals do.
        zip_source_t *src = zip_source_buffer(za, name, std::strlen(name), 0); // content = the name
        ASSERT_GE(zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(za), 0);

    // Two levels below the root, so that a member that climbed out by one or two folders would
    // land inside the temporary root, where the checks below look for it.
    const QString dest = root_.filePath("deep/dest");
    QString error;
    ASSERT_TRUE(UnzipPackage(target, QString(), dest, &error)) << error.toStdString();
    QStringList files = QDir(dest).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Both kinds of slash end a folder part, and only the last part is kept. Of the eight members,
    // "sub/dir/" and ".." have no file name left and the second ok.wav is a repeat, which leaves
    // five files.
    EXPECT_EQ(files, QStringList({"escape.wav", "ok.wav", "root.wav", "win.wav", "x.mp3"}));
    // The first member of a base name wins; later ones are skipped.
    EXPECT_EQ(readAll(dest + "/ok.wav"), "ok.wav");
    // The content is the full member name, which proves that this file came from the member with
    // the backslashes.
    EXPECT_EQ(readAll(dest + "/win.wav"), "dir\\..\\..\\win.wav");
    EXPECT_FALSE(QFile::exists(root_.filePath("deep/escape.wav")));
    EXPECT_FALSE(QFile::exists(root_.filePath("escape.wav")));

    QStringList members;
    ASSERT_TRUE(ListZipMembers(target, members));
    // The listing shortens names by the same rule but keeps archive order and repeats, so ok.wav
    // appears twice here and once on disk.
    EXPECT_EQ(members, QStringList({"escape.wav", "x.mp3", "root.wav", "win.wav", "ok.wav", "ok.wav"}));
}

// Selection works on names alone, so no archive is needed. An exact match of the main track is
// preferred, then one that ignores case and trailing blanks, and the result carries the member's
// own spelling: "LEAD.wav  " selects "lead.WAV". A main track with a folder part matches nothing,
// even if its last part is a member.
TEST_F(VmkPackage, MainTrackMatching)
{
    struct Case {
        const char *name;
        QString mainTrack;
        QStringList members;
        bool ok;
        QStringList tracks;
    };
    const Case cases[] = {
        {"exact",
         "b.wav",
         {"c.mp3", "b.wav", "a.WAV", "_vmkheader.h", "vmk_syn.vtx"},
         true,
         {"b.wav", "a.WAV", "c.mp3"}},
        {"other case, trailing blanks", "LEAD.wav  ", {"x.mp3", "lead.WAV"}, true, {"lead.WAV", "x.mp3"}},
        {"exact spelling wins", "Lead.wav", {"lead.wav", "Lead.wav"}, true, {"Lead.wav", "lead.wav"}},
        {"only the main track", "one.mp3", {"one.mp3", "_vmkheader.h"}, true, {"one.mp3"}},
        {"not a member", "gone.wav", {"a.wav", "b.wav"}, false, {}},
        {"not a track", "_vmkheader.h", {"a.wav", "_vmkheader.h"}, false, {}},
        {"folder part", "sub/a.wav", {"a.wav", "b.wav"}, false, {}},
        {"windows folder part", "..\\a.wav", {"a.wav", "b.wav"}, false, {}},
        {"empty", "   ", {"a.wav"}, false, {}},
    };
    for (const Case &c : cases) {
        const VmkTrackSelection s = SelectVmkTracks(c.mainTrack, c.members);
        EXPECT_EQ(s.ok, c.ok) << c.name;
        EXPECT_EQ(s.tracks, c.tracks) << c.name;
        // The error text is set exactly when the selection fails, so a caller may test either one.
        EXPECT_EQ(s.ok, s.error.isEmpty()) << c.name;
    }
}

TEST_F(VmkPackage, MoreThanSixteenTracks)
{
    // Twenty names from t20 down to t01, so that the order of the result can only come from
    // sorting. The leading zero makes text order equal to number order.
    QStringList members;
    for (int i = 20; i >= 1; --i)
        members << QString("t%1.wav").arg(i, 2, 10, QLatin1Char('0'));
    const VmkTrackSelection s = SelectVmkTracks("t10.wav", members);
    ASSERT_TRUE(s.ok);
    // The main track takes one of the sixteen places and the other fifteen go to the first names
    // in order. t10 has moved to the front, so t01 to t09 fill places 1 to 9 and t11 to t16 fill
    // 10 to 15.
    ASSERT_EQ(s.tracks.size(), 16);
    EXPECT_EQ(s.tracks[0], "t10.wav");
    EXPECT_EQ(s.tracks[1], "t01.wav");
    EXPECT_EQ(s.tracks[9], "t09.wav");
    EXPECT_EQ(s.tracks[10], "t11.wav");
    EXPECT_EQ(s.tracks[15], "t16.wav");
    // The names beyond the limit are reported and not silently lost, and the selection still
    // counts as good.
    EXPECT_EQ(s.dropped, QStringList({"t17.wav", "t18.wav", "t19.wav", "t20.wav"}));
}

TEST_F(VmkPackage, HeaderIsReadWithoutUnpacking)
{
    // The loaded song's tracks sit in the working folder.
    const QString work = VmkWorkFolder(0);
    QDir().mkpath(work);
    writeFile(work + "/playing.wav", "loaded song");

    // The header says Voice.mp3 while the packed file is voice.MP3. Reading has to accept the
    // difference in case and still return the header's own spelling.
    VMK_HEADER written = header("Voice.mp3");
    written.Artist = "Someone";
    const QString target = package("c.vmk", written, {track("voice.MP3"), track("keys.wav")});
    VMK_HEADER h;
    ASSERT_TRUE(ReadVmkHeader(target, h));
    EXPECT_EQ(h, written);
    // Reading a header must not clear or fill the working folder, since the song being played has
    // its files there.
    EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList({"playing.wav"}));
}

// Five packages that are wrong in different ways: a main track that is not a member, no header, a
// cut header, a file that is no archive and a path that does not exist.
TEST_F(VmkPackage, InvalidPackagesAreRefused)
{
    LOG_ON = true;
    logged.clear();
    SetLogSink(recordLog);
    const QString noMain = package("nomain.vmk", header("missing.wav"), {track("a.wav"), track("b.wav")});
    const QString noHeader = root_.filePath("noheader.vmk");
    ASSERT_TRUE(ZipPackage(noHeader, kVmkPassword, {track("a.wav"), track("b.wav")}, true));
    const QString shortHeader = root_.filePath("short.vmk");
    {
        const QString dir = root_.filePath("short");
        QDir().mkpath(dir);
        // 6000 of the record's 6597 bytes. The file is written by hand into its own folder because
        // it must have the header's member name, and the fixture's helper writes complete headers
        // only.
        writeFile(dir + "/_vmkheader.h", EncodeVmkHeader(header("a.wav")).left(6000));
        ASSERT_TRUE(ZipPackage(shortHeader, kVmkPassword, {track("a.wav"), dir + "/_vmkheader.h"}, true));
    }
    const QString notZip = root_.filePath("text.vmk");
    writeFile(notZip, "not an archive");

    for (const QString &path : {noMain, noHeader, shortHeader, notZip, root_.filePath("absent.vmk")}) {
        VMK_HEADER h;
        QStringList tracks;
        EXPECT_FALSE(ReadVmkHeader(path, h)) << path.toStdString();
        EXPECT_FALSE(LoadVmkPackage(path, VmkWorkFolder(0), h, tracks)) << path.toStdString();
        // A refused package must not hand out a partial track list.
        EXPECT_TRUE(tracks.isEmpty());
    }
    SetLogSink(nullptr);
    LOG_ON = false;
    // Five packages, each tried by ReadVmkHeader and by LoadVmkPackage, give ten lines: one for
    // each refusal.
    EXPECT_EQ(logged.filter("readVmk exception").size(), 10);
    // A package that cannot be unpacked leaves no working folder behind.
    EXPECT_FALSE(QFileInfo::exists(VmkWorkFolder(0)));
}

// Loading removes the files directly in the working folder, so that tracks of the last song do not
// mix with the new ones, but it does not go into subfolders.
TEST_F(VmkPackage, UnpackingClearsEarlierFilesOnly)
{
    const QString work = VmkWorkFolder(0);
    QDir().mkpath(work + "/keep");
    writeFile(work + "/old.wav", "old");
    writeFile(work + "/keep/inside.txt", "kept");
    const QString target = package("d.vmk", header("new.wav"), {track("new.wav"), track("two.mp3")});
    VMK_HEADER h;
    QStringList tracks;
    ASSERT_TRUE(LoadVmkPackage(target, VmkWorkFolder(0), h, tracks));
    // The header file is left beside the tracks, although it is not in the list of tracks.
    EXPECT_EQ(QDir(work).entryList(QDir::Files, QDir::Name),
              QStringList({"_vmkheader.h", "new.wav", "two.mp3"}));
    EXPECT_TRUE(QFile::exists(work + "/keep/inside.txt"));
    EXPECT_EQ(tracks, QStringList({work + "/new.wav", work + "/two.mp3"}));
}

TEST_F(VmkPackage, FailedPackLeavesTheOldPackageWhole)
{
    const QString target = package("e.vmk", header("a.wav"), {track("a.wav"), track("b.wav")});
    const QByteArray before = readAll(target);
    // Without this check an unreadable package would give empty bytes both before and after, and
    // the comparisons below would pass without proving anything.
    ASSERT_FALSE(before.isEmpty());
    // A second a.wav in another folder. Members carry bare names, so the two would collide in one
    // archive.
    const QString dup = root_.filePath("dup");
    QDir().mkpath(dup);
    writeFile(dup + "/a.wav", "same name");

    // In the first case the missing file stands between two that exist, so the failure is not tied
    // to the first or last file. The last case is an empty list, which is refused as well and does
    // not produce an empty package.
    const QStringList failing[] = {
        {track("a.wav"), tracks_ + "/missing.wav", track("c.wav")},
        {track("a.wav"), dup + "/a.wav"},
        {track("a.wav"), tracks_}, // a folder
        {},
    };
    // Every failure has to give a reason and leave the old package byte for byte as it was.
    for (const QStringList &files : failing) {
        QString error;
        EXPECT_FALSE(ZipPackage(target, kVmkPassword, files, true, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(target), before);
    }
    // Nothing is left beside the package.
    EXPECT_EQ(QDir(root_.path()).entryList({"e.vmk*"}, QDir::Files), QStringList({"e.vmk"}));

    // A cancelled pack fails the same way.
    std::atomic<bool> cancel{true};
    // The flag is already set when the pack starts, so the outcome does not depend on timing. No
    // error text is asked for, which the packer has to accept.
    EXPECT_FALSE(ZipPackage(target, kVmkPassword, {track("a.wav", 200'000)}, true, nullptr, {}, &cancel));
    EXPECT_EQ(readAll(target), before);
    EXPECT_EQ(QDir(root_.path()).entryList({"e.vmk*"}, QDir::Files), QStringList({"e.vmk"}));
}

// Covers a whole successful run: the pack happens on a worker thread, progress and result arrive
// as signals, an older file at the target is replaced, and neither the working folder nor the
// temporary folder is changed by it.
TEST_F(VmkPackage, CreatorPacksOnAWorkerThread)
{
    const QString work = VmkWorkFolder(0);
    QDir().mkpath(work);
    writeFile(work + "/playing.wav", "loaded song");
    const QString target = root_.filePath("made.vmk");
    writeFile(target, "an older package");

    VMK_HEADER h = header("main.wav");
    h.Title = QString::fromUtf8("Ünïcode ♪");
    const QStringList tracks = {track("main.wav", 300'000), track("b.mp3", 200'000), track("c.wav"),
                                track("d.wav")};
    VmkFileCreator creator;
    // The spies are attached before the start, so no signal can be missed.
    QSignalSpy progress(&creator, &VmkFileCreator::progressChanged);
    QSignalSpy finished(&creator, &VmkFileCreator::finished);
    // The last argument is the highest track index, not a count: 2 packs three of the four tracks
    // and leaves out d.wav.
    ASSERT_TRUE(creator.createVmkFile(h, tracks, target, 2)); // tracks 0 to 2
    EXPECT_TRUE(creator.isRunning());
    // The wait runs the event loop, which signals sent from another thread need in order to
    // arrive.
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_EQ(finished.at(0).at(0).toString(), target);
    EXPECT_FALSE(creator.isRunning());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toInt(), 100);

    // "♪" has no Windows-1252 byte: the user is told.
    ASSERT_EQ(testenv::notifier().warnings.size(), 1);
    EXPECT_TRUE(testenv::notifier().warnings[0].endsWith("Title"));

    VMK_HEADER back;
    ASSERT_TRUE(ReadVmkHeader(target, back));
    // The letters that Windows-1252 knows are kept and the note becomes a question mark. The pack
    // still succeeds, so the text loss is a warning and not an error.
    EXPECT_EQ(back.Title, QString::fromUtf8("Ünïcode ?"));
    QStringList members;
    ASSERT_TRUE(ListZipMembers(target, members));
    EXPECT_EQ(members, QStringList({"main.wav", "b.mp3", "c.wav", "_vmkheader.h"}));
    // The loaded song and the temporary folder are as they were.
    EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList({"playing.wav"}));
    // The creator builds in a vmkbuild- folder, which has to be gone by the time the package is
    // done.
    EXPECT_EQ(QDir(TempFolder).entryList({"vmkbuild-*"}, QDir::Dirs), QStringList());
}

// A failed creation reports an empty path and a reason through the finished signal, and leaves the
// older package at the target alone.
TEST_F(VmkPackage, CreatorFailures)
{
    const QString target = root_.filePath("fail.vmk");
    writeFile(target, "an older package");
    struct Case {
        const char *name;
        QString mainTrack;
        QStringList tracks;
        int highest;
        bool warns;
    };
    // With two tracks the valid indexes are 0 and 1, so a highest index of 2 is out of range. In
    // the last case the header cannot hold the main track's name, so it would no longer point to
    // its track; that case fails and also warns.
    const Case cases[] = {
        {"missing track", "a.wav", {track("a.wav"), tracks_ + "/gone.wav"}, 1, false},
        {"header names another main track", "b.wav", {track("a.wav"), track("b.wav")}, 1, false},
        {"index out of range", "a.wav", {track("a.wav"), track("b.wav")}, 2, false},
        {"main track name not Windows-1252",
         QString::fromUtf8("歌.wav"),
         {track(QString::fromUtf8("歌.wav")), track("b.wav")},
         1,
         true},
    };
    for (const Case &c : cases) {
        testenv::notifier().clear();
        VmkFileCreator creator;
        QSignalSpy finished(&creator, &VmkFileCreator::finished);
        creator.createVmkFile(header(c.mainTrack), c.tracks, target, c.highest);
        // Some failures may be reported before createVmkFile returns. The spy would then wait for
        // a further signal that never comes, so the count is looked at first.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30'000)) << c.name;
        EXPECT_TRUE(finished.at(0).at(0).toString().isEmpty()) << c.name;
        EXPECT_FALSE(finished.at(0).at(1).toString().isEmpty()) << c.name;
        EXPECT_EQ(readAll(target), "an older package") << c.name;
        EXPECT_EQ(testenv::notifier().warnings.size(), c.warns ? 1 : 0) << c.name;
    }
    EXPECT_EQ(QDir(TempFolder).entryList({"vmkbuild-*"}, QDir::Dirs), QStringList());
}

// The destructor has to deal with a pack that may still be running. Two tracks of 4 MB make it
// likely that the worker is busy when the scope ends.
TEST_F(VmkPackage, CreatorDestroyedWhilePackingCleansUp)
{
    const QString target = root_.filePath("late.vmk");
    {
        VmkFileCreator creator;
        ASSERT_TRUE(creator.createVmkFile(header("a.wav"),
                                          {track("a.wav", 4'000'000), track("b.wav", 4'000'000)}, target, 1));
    }
    // Either the pack was cancelled or it had finished; never a partial file.
    EXPECT_EQ(QDir(root_.path()).entryList({"late.vmk.*"}, QDir::Files), QStringList());
    // Both outcomes are allowed because they depend on timing, but a file that exists must be a
    // complete package with a readable header.
    if (QFile::exists(target)) {
        VMK_HEADER h;
        EXPECT_TRUE(ReadVmkHeader(target, h));
    }
    EXPECT_EQ(QDir(TempFolder).entryList({"vmkbuild-*"}, QDir::Dirs), QStringList());
}

// An unpack that is refused or fails leaves nothing behind: no member, no
// temporary file and no folder it made; a file already in the folder keeps
// its bytes even when a member has its name. A member whose claim is far
// beyond a track, or claims that together pass the free space, are refused
// before anything is written; a member whose bytes are not what its header
// claims fails while it is written, after a sound member before it.
TEST_F(VmkPackage, RefusedUnpackLeavesNothingBehind)
{
    // Packs a sound package and then changes only the size claimed for b.wav, which really holds
    // 3000 bytes. A claim of 100 makes it hold more than it says and a claim of 5000 less, while
    // a.wav before it stays good.
    const auto lying = [&](const QString &name, quint32 claim) {
        const QString target = package(name, header("a.wav"), {track("a.wav"), track("b.wav", 3000)});
        QByteArray bytes = ziptest::readFile(target);
        EXPECT_TRUE(ziptest::claimSize(bytes, "b.wav", claim));
        EXPECT_TRUE(ziptest::writeFile(target, bytes));
        return target;
    };
    // Members that each claim 1 GiB, one more than the disk has room for.
    const qint64 oneGiB = qint64(1) << 30;
    const qint64 free = QStorageInfo(root_.path()).bytesAvailable();
    ASSERT_GT(free, 0);
    // The division drops the remainder, so 1 more would already pass the free space and 2 leaves a
    // whole GiB to spare. With 10.5 GiB free, 10 + 2 = 12 members claim 12 GiB.
    const qint64 count = free / oneGiB + 2;
    QString crowded;
    // A zip without the zip64 extension counts its members in 16 bits, so 65535 is the most it can
    // hold. On a larger disk the path stays empty and the case is skipped.
    if (count < 60'000) { // no zip64 in the fixture
        std::vector<ziptest::Member> members;
        for (qint64 i = 0; i < count; ++i)
            members.push_back({QByteArray("t") + QByteArray::number(i) + ".wav", "x"});
        crowded = root_.filePath("crowded.vmk");
        ASSERT_TRUE(ziptest::writeZip(crowded, members));
        QByteArray bytes = ziptest::readFile(crowded);
        // Each member really holds one byte, so the archive stays small although its claims exceed
        // the disk.
        for (const ziptest::Member &m : members)
            ASSERT_TRUE(ziptest::claimSize(bytes, m.name, quint32(oneGiB)));
        ASSERT_TRUE(ziptest::writeFile(crowded, bytes));
    }

    struct Case {
        const char *name;
        QString package;
        QString password;
        // The text is looked for in the error, so a case cannot pass because the unpack failed for
        // some other reason.
        const char *why; // in the reason given
    };
    const Case cases[] = {
        {"a member claims 2 GiB", lying("over.vmk", 2u << 30), kVmkPassword, "more than a track holds"},
        {"a member holds more than it claims", lying("more.vmk", 100), kVmkPassword,
         "more than the 100 bytes"},
        {"a member holds less than it claims", lying("less.vmk", 5000), kVmkPassword, "b.wav: "},
        {"the claims pass the free space", crowded, QString(), "free in"},
    };
    // A folder with a file that has the name of a member and one that has not. Both must outlive
    // every refused unpack.
    const QString prepared = root_.filePath("prepared");
    QDir().mkpath(prepared);
    writeFile(prepared + "/a.wav", "old bytes");
    writeFile(prepared + "/keep.txt", "kept");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.package.isEmpty()) {
            GTEST_LOG_(INFO) << "skipped: the disk has too much room to fill with claims";
            continue;
        }
        QString error;
        // Neither folder of this path exists yet. If fresh is gone afterwards then deep is gone
        // too, so one check covers all folders the unpack made.
        EXPECT_FALSE(UnzipPackage(c.package, c.password, root_.filePath("fresh/deep"), &error));
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(root_.filePath("fresh")));

        error.clear();
        EXPECT_FALSE(UnzipPackage(c.package, c.password, prepared, &error));
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
        // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
        EXPECT_EQ(
            QDir(prepared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({"a.wav", "keep.txt"}));
        // In the two cases with a false size a.wav is sound and comes first. It must still not
        // replace the old file, so nothing may take its final name until every member has been
        // written.
        EXPECT_EQ(readAll(prepared + "/a.wav"), "old bytes");
    }

    // A sound package replaces the file of its name, and nothing else is left.
    const QString sound = package("sound.vmk", header("a.wav"), {track("a.wav"), track("b.wav")});
    QString error;
    ASSERT_TRUE(UnzipPackage(sound, kVmkPassword, prepared, &error)) << error.toStdString();
    EXPECT_EQ(QDir(prepared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"_vmkheader.h", "a.wav", "b.wav", "keep.txt"}));
    // Run in the same folder after the refusals, this shows that the old a.wav was kept because
    // those unpacks failed, not because existing files are never replaced.
    EXPECT_EQ(readAll(prepared + "/a.wav"), readAll(tracks_ + "/a.wav"));
}

// A member whose encryption libzip cannot read is skipped by every reader
// with a log line; a track that claims 1 GB is refused without taking the
// memory; a member read under the largest limit takes memory for its bytes.
TEST_F(VmkPackage, LockedAndLyingMembers)
{
    LOG_ON = true;
    logged.clear();
    SetLogSink(recordLog);
    const QString locked = root_.filePath("locked.zip");
    ASSERT_TRUE(ziptest::writeZip(locked, {{"x.wav", "LOCKED"}, {"ok.wav", "OK"}}));
    QByteArray bytes = ziptest::readFile(locked);
    // Only x.wav is marked. The other member stays readable, so the test can tell a skipped member
    // from a refused archive.
    ASSERT_TRUE(ziptest::claimStrongEncryption(bytes, "x.wav"));
    ASSERT_TRUE(ziptest::writeFile(locked, bytes));
    const QString out = root_.filePath("out");
    QString error;
    ASSERT_TRUE(UnzipPackage(locked, QString(), out, &error)) << error.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList({"ok.wav"}));
    QStringList members;
    ASSERT_TRUE(ListZipMembers(locked, members));
    EXPECT_EQ(members, QStringList({"ok.wav"}));
    QByteArray data;
    EXPECT_FALSE(ReadZipMember(locked, QString(), "x.wav", 100, data));
    SetLogSink(nullptr);
    LOG_ON = false;
    const QStringList skipped = logged.filter("zip member skipped");
    // One line for each of the three readers used above: the unpack, the listing and the read of a
    // single member.
    ASSERT_EQ(skipped.size(), 3);
    EXPECT_TRUE(skipped[0].contains("x.wav"));

    const QString liar = package("liar.vmk", header("a.wav"), {track("a.wav"), track("b.wav")});
    bytes = ziptest::readFile(liar);
    // The track really holds 3000 bytes, so the false claim is the only reason to refuse this
    // package.
    ASSERT_TRUE(ziptest::claimSize(bytes, "a.wav", 1'000'000'000u));
    ASSERT_TRUE(ziptest::writeFile(liar, bytes));
    // Far above the 3000 bytes of a track and far below the claimed 1 GB, so an allocation sized
    // by the claim stands out clearly.
    constexpr size_t kSmall = 16 * 1024 * 1024;
    {
        ziptest::LargestAllocation watch;
        VMK_HEADER h;
        QStringList tracks;
        EXPECT_FALSE(LoadVmkPackage(liar, VmkWorkFolder(0), h, tracks, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(tracks.isEmpty());
        // The size is checked only where the watch could measure allocations; the other checks
        // hold either way.
        if (watch.measured()) {
            EXPECT_LT(watch.bytes(), kSmall);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(VmkWorkFolder(0)));
    {
        ziptest::LargestAllocation watch;
        // The limit is the largest 32-bit value, about 2 GiB, and must act only as a ceiling and
        // not as a size to reserve. The false claim of a.wav in the same archive does not stop
        // b.wav from being read.
        ASSERT_TRUE(ReadZipMember(liar, kVmkPassword, "b.wav", std::numeric_limits<qint32>::max(), data));
        EXPECT_EQ(data, readAll(tracks_ + "/b.wav"));
        if (watch.measured()) {
            EXPECT_LT(watch.bytes(), kSmall);
        }
    }
}

} // namespace
