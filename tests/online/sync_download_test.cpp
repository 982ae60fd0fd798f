// The library download against the local online area: the round trip of an
// upload, what a failed or damaged transfer leaves alone, names that would
// leave the base folder, songlists.cfg and the clean-up of the list folders.

#include "sync_fixture.h"

#include "common/ansi_codec.h"
#include "library/songlist_records.h"
#include "library/songlist_view.h"

// The tests run the download against a folder that the local server offers as the online area, so
// a test sets up the online side by uploading or by writing files there. Locally the songs land
// below base, while the library rows live in the test database. imports counts how often the
// library step called the import, which tells a refused download from an applied one.
class SyncDownload : public SyncTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first: it creates area and sets syncId, and the last line
        // here uses both.
        SyncTest::SetUp();
        base = testenv::emptyHomeFolder("restore");
        online = area->accountFolder(syncId);
    }

    std::shared_ptr<WebDownloadRun> makeRun(const QString &listName)
    {
        WebDownloadSetup s{setup.config, syncId, listName, base, DataFolder};
        // The import is passed in as a callback, so the run reaches the library through this
        // lambda. It captures the fixture, so a run must not outlive its test.
        return WebDownloadRun::create(s,
                                      [this](const QString &b, const std::function<void(const QString &)> &) {
                                          ++imports;
                                          ImportDbExFile(true, b);
                                      });
    }

    // The fetch and the file downloads on a worker, the library step here.
    bool runAll(const std::shared_ptr<WebDownloadRun> &run)
    {
        // A failed fetch returns before applyLibrary and StartSyncro, so neither the library nor
        // the song files are touched. The result says just that the fetch worked: a song file that
        // fails later still gives true and shows up in filesFailed.
        bool fetched = false;
        httptest::onWorker([&] { fetched = run->fetch(); });
        if (!fetched)
            return false;
        run->applyLibrary();
        httptest::onWorker([&] { run->StartSyncro(); });
        return true;
    }

    QString goldDeskList()
    {
        QString name;
        httptest::onWorker([&] { name = WebListGoldDesk(setup.config, kCode, syncId); });
        return name;
    }

    // An online area written by hand: the interchange file, a list and files.
    void writeOnline(const QByteArray &list, const QMap<QString, QByteArray> &files)
    {
        // One valid record is enough to let the library step pass. It need not match the list: the
        // list alone decides which files are downloaded, and the keys of files are paths below
        // _mobile_files_.
        writeFile(online + "/_mobile_files_/VonliraGold_DB.dbex",
                  "1|Keep|S|A|list01\\keep.mid|Y|MID|1|100|0|100|||||||\r\n");
        writeFile(online + "/custom.txt", list);
        for (auto it = files.begin(); it != files.end(); ++it)
            writeFile(online + "/_mobile_files_/" + it.key(), it.value());
    }

    QString base;
    QString online;
    int imports = 0;
};

TEST_F(SyncDownload, UploadThenDownloadGivesTheSameLibrary)
{
    // The settings are set to values of their own, so a field lost on the way shows up as a
    // difference when the rows are compared.
    addSong(
        1, "First", "a.mid", "MID", "midi bytes",
        {{"TRANSPOSE", -3}, {"TEMPO_NEW", 90}, {"SINGER", "Sam"}, {"AUTHOR", "Ann"}, {"START_POS", 1500}});
    writeFile(songs + "/a.cdg", "graphics");
    // The subfolder is not kept: the song comes back directly in the folder of its list, as
    // list02/b c#.kar.
    addSong(2, "Second #2", "sub/b c#.kar", "KAR", "kar bytes", {{"KARAOKE", "Y"}});
    addSong(7, "Third", "c.mp3", "MP3", "mp3 bytes", {{"MEDIA1", songs + "/pics/sheet.pdf"}});
    writeFile(songs + "/pics/sheet.pdf", "pdf bytes");
    // An online video file travels under its title, so clip.ytb with the title Clip comes back as
    // Clip.ytb.
    addSong(7, "Clip", "clip.ytb", "YTB", "abcDEF12345\r\nclip\r\n\r\n\r\n-\r\n");
    ASSERT_EQ(exportNow().text, "OK");

    // FILENAME and MEDIA1 are left out because the download rewrites these paths; they get their
    // own checks below.
    const QString columns = "ID_SONGLIST, TITLE, SINGER, AUTHOR, MIME, KARAOKE, TEMPO_NEW, TRANSPOSE, "
                            "GENERAL_VOLUME, START_POS, END_POS";
    const QStringList before = rows(columns);
    // The library is replaced: nothing of it may survive but what came back.
    exec("DELETE FROM SONGS");

    const QString listName = goldDeskList();
    ASSERT_FALSE(listName.isEmpty());
    auto run = makeRun(listName);
    ASSERT_TRUE(runAll(run)) << run->endMessage().toStdString();
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(run->endMessage(), "");
    EXPECT_EQ(run->filesFailed(), 0);
    EXPECT_EQ(rows(columns), before);
    // Paths relative to the list folders.
    EXPECT_EQ(rows("FILENAME"), QStringList({base + "/list01/a.mid", base + "/list02/b c#.kar",
                                             base + "/list07/c.mp3", base + "/list07/Clip.ytb"}));
    // Index 2 is the third row, the MP3 song, the one with a MEDIA1 file. Its full path became one
    // that starts at _extra_files_.
    EXPECT_EQ(rows("MEDIA1").value(2), "/_extra_files_/pics/sheet.pdf");
    EXPECT_EQ(md5(base + "/list01/a.mid"), md5(songs + "/a.mid"));
    EXPECT_EQ(md5(base + "/list01/a.cdg"), md5(songs + "/a.cdg"));
    EXPECT_EQ(md5(base + "/list02/b c#.kar"), md5(songs + "/sub/b c#.kar"));
    EXPECT_EQ(md5(base + "/list07/Clip.ytb"), md5(songs + "/clip.ytb"));
    EXPECT_EQ(md5(base + "/_extra_files_/pics/sheet.pdf"), md5(songs + "/pics/sheet.pdf"));
    // "#" and blanks travel encoded.
    bool sawEncoded = false;
    for (const LocalHttpRequest &r : server.requests())
        sawEncoded = sawEncoded || r.target.endsWith("/list02/b%20c%23.kar");
    EXPECT_TRUE(sawEncoded);

    // A second sync finds every file equal and downloads nothing.
    auto again = makeRun(listName);
    ASSERT_TRUE(runAll(again));
    EXPECT_EQ(again->filesDownloaded(), 0);
    // The base folder was empty at the first run, so each listed file was downloaded then and has
    // to be compared now: the two counts must agree.
    EXPECT_EQ(again->filesChecked(), run->filesDownloaded());
}

TEST_F(SyncDownload, MissingInterchangeFileLeavesLibraryAndFiles)
{
    addSong(1, "Local", "local.mid", "MID");
    // The checksum 00 cannot equal an MD5 of 32 hex digits, so the listed file counts as
    // different. If the run got as far as the files, keep.mid would be replaced and the check on
    // its old content would fail.
    writeOnline("list01|keep.mid|00\r\n", {{"list01/keep.mid", "new"}});
    writeFile(base + "/list01/old.mid", "old song");
    writeFile(base + "/list01/keep.mid", "old keep");
    // The interchange file of an earlier run is local data too: a bad reply must not overwrite it.
    writeFile(dbexPath, "previous interchange file");
    const QStringList before = rows("TITLE, FILENAME");

    // The network layer sends a GET once more when the connection closes
    // before any reply: a dropped connection is scripted twice.
    struct Case {
        const char *name;
        LocalHttpReply reply;
        int times;
    } cases[] = {
        {"404", LocalHttpReply::text("not here", 404), 1},
        {"html page", LocalHttpReply::text("<!DOCTYPE html><html>oops</html>"), 1},
        {"not an interchange file", LocalHttpReply::text("garbage"), 1},
        {"truncated", LocalHttpReply::truncated("1|Keep|S|A|list01\\keep.mid", 500), 1},
        {"dropped", LocalHttpReply::drop(), 2},
    };
    for (const Case &c : cases) {
        area->failNext("/_mobile_files_/VonliraGold_DB.dbex", c.reply, c.times);
        auto run = makeRun("custom.txt");
        EXPECT_FALSE(runAll(run)) << c.name;
        EXPECT_EQ(run->endMessage(),
                  "The database file could not be downloaded: the library was not changed.")
            << c.name;
        EXPECT_FALSE(run->libraryChanged()) << c.name;
        EXPECT_EQ(imports, 0) << c.name;
        EXPECT_EQ(rows("TITLE, FILENAME"), before) << c.name;
        EXPECT_EQ(readBytes(base + "/list01/old.mid"), "old song") << c.name;
        EXPECT_EQ(readBytes(base + "/list01/keep.mid"), "old keep") << c.name;
        EXPECT_EQ(readBytes(dbexPath), "previous interchange file") << c.name;
    }

    // An empty or unreadable list ends before anything is fetched.
    writeFile(online + "/empty.txt", "\r\n");
    auto run = makeRun("empty.txt");
    EXPECT_FALSE(runAll(run));
    EXPECT_EQ(run->endMessage(), "Abort: Online Syncro is empty");
}

TEST_F(SyncDownload, FailedFileDownloadKeepsTheLocalSong)
{
    writeOnline("list01|keep.mid|00\r\nlist01|next.mid|00\r\n",
                {{"list01/keep.mid", "new keep"}, {"list01/next.mid", "next"}});
    struct Case {
        const char *name;
        LocalHttpReply reply;
        int times; // a dropped connection is sent again once by the network layer
    } cases[] = {
        {"truncated", LocalHttpReply::truncated("new", 400), 1},
        {"dropped", LocalHttpReply::drop(), 2},
        {"404", LocalHttpReply::text("gone", 404), 1},
    };
    for (const Case &c : cases) {
        // Both files are put back for each case. Without the removal, the next.mid fetched in the
        // case before would satisfy the last check even if the loop had stopped at the failed
        // file.
        writeFile(base + "/list01/keep.mid", "old keep");
        QFile::remove(base + "/list01/next.mid");
        area->failNext("/_mobile_files_/list01/keep.mid", c.reply, c.times);
        auto run = makeRun("custom.txt");
        ASSERT_TRUE(runAll(run)) << c.name;
        EXPECT_EQ(readBytes(base + "/list01/keep.mid"), "old keep") << c.name;
        // The old song must survive, and no partial download may stay beside it under the .part
        // name.
        EXPECT_FALSE(QFileInfo::exists(base + "/list01/keep.mid.part")) << c.name;
        EXPECT_EQ(run->filesFailed(), 1) << c.name;
        // The loop goes on with the next file.
        EXPECT_EQ(readBytes(base + "/list01/next.mid"), "next") << c.name;
    }
}

TEST_F(SyncDownload, NamesLeavingTheBaseFolderAreRefused)
{
    const QString outside = QFileInfo(base).absolutePath();
    // Four names are refused, each for its own reason. list01 with ../x.mid would end in the base
    // folder itself, yet leaves its list folder; .. with x.mid and list01 with ..\..\y.mid would
    // end beside the base folder; /tmp/z is absolute. The fifth entry, ok.mid, shows that a
    // refusal does not stop the rest.
    writeOnline("list01|../x.mid|00\r\n..|x.mid|00\r\nlist01|..\\..\\y.mid|00\r\n_extra_files_|/tmp/z|00\r\n"
                "list01|ok.mid|00\r\n",
                {{"x.mid", "bad"}, {"list01/ok.mid", "fine"}});
    auto run = makeRun("custom.txt");
    ASSERT_TRUE(runAll(run));
    EXPECT_EQ(run->namesRefused(), 4);
    EXPECT_FALSE(QFileInfo::exists(base + "/x.mid"));
    EXPECT_FALSE(QFileInfo::exists(outside + "/x.mid"));
    EXPECT_FALSE(QFileInfo::exists(outside + "/y.mid"));
    EXPECT_EQ(readBytes(base + "/list01/ok.mid"), "fine");
}

TEST_F(SyncDownload, SameContentInAnotherLetterCaseIsNotFetchedAgain)
{
    // The list starts empty because its checksum is taken from the local file, which is written
    // next. md5() gives capitals, so toLower() makes the listed checksum differ in letter case
    // alone.
    writeOnline("", {{"list01/keep.mid", "same"}});
    writeFile(base + "/list01/keep.mid", "same");
    writeFile(online + "/custom.txt",
              ("list01|keep.mid|" + md5(base + "/list01/keep.mid").toLower() + "\r\n").toUtf8());
    auto run = makeRun("custom.txt");
    ASSERT_TRUE(runAll(run));
    EXPECT_EQ(run->filesChecked(), 1);
    EXPECT_EQ(run->filesDownloaded(), 0);
}

TEST_F(SyncDownload, UnlistedFilesOfListFoldersAreDeleted)
{
    writeOnline("list05|Keep.MID|00\r\n", {{"list05/Keep.MID", "k"}});
    // Where the disk ignores letter case, keep.mid and Keep.MID are one file, and a clean-up that
    // compared names exactly would delete a listed song.
    writeFile(base + "/list05/keep.mid", "k"); // listed in another letter case
    writeFile(base + "/list05/gone.mid", "g");
    writeFile(base + "/other/gone.mid", "g");
    writeFile(base + "/_extra_files_/pics/gone.jpg", "g");
    auto run = makeRun("custom.txt");
    ASSERT_TRUE(runAll(run));
    // The one deletion is list05/gone.mid. The folder other is no list folder, and unlisted files
    // below _extra_files_ are kept.
    EXPECT_EQ(run->filesDeleted(), 1);
    EXPECT_TRUE(QFileInfo::exists(base + "/list05/keep.mid"));
    EXPECT_FALSE(QFileInfo::exists(base + "/list05/gone.mid"));
    EXPECT_TRUE(QFileInfo::exists(base + "/other/gone.mid"));
    EXPECT_TRUE(QFileInfo::exists(base + "/_extra_files_/pics/gone.jpg"));
}

TEST_F(SyncDownload, SongListsConfigurationOnlyWhole)
{
    LOAD_SONGLISTS(-1);
    // Names are set in memory and then saved, so both places start with the old values and both
    // can be checked. ListNames counts from 0 and Load from 1: index 0 is song list 1.
    for (int i = 0; i < 40; ++i)
        ListNames.set(i, QString("Old %1").arg(i + 1));
    SAVE_SONGLISTS();
    SonglistCfgRecords cfg;
    // Even records carry the first flag, so record 0 must switch ListStopSong on. Record 9 carries
    // just the third flag, which arrives as ListRandomNext.
    for (int k = 0; k < 40; ++k)
        cfg[k] = {QString("New %1").arg(k + 1), k % 2 == 0, false, k == 9, false};
    const QByteArray whole = EncodeSonglistsCfg(cfg);

    // A whole file has 40 records of 72 bytes, 2880 in all; one byte less or more must change
    // nothing.
    for (const int size : {2879, 2881}) {
        writeOnline("list01|keep.mid|00\r\n",
                    {{"list01/keep.mid", "k"}, {"songlists.cfg", whole.left(size)}});
        // left(2881) of 2880 bytes returns just the 2880 there are, which would be a valid file.
        // The longer one is therefore written here with a blank added.
        if (size > 2880)
            writeFile(online + "/_mobile_files_/songlists.cfg", whole + " ");
        auto run = makeRun("custom.txt");
        ASSERT_TRUE(runAll(run)) << size;
        EXPECT_EQ(ListNames.get(0), "Old 1") << size;
        EXPECT_FALSE(ListStopSong.get(0)) << size;
        EXPECT_EQ(TVonliraSonglists::Load(1).Name, "Old 1") << size;
    }

    writeFile(online + "/_mobile_files_/songlists.cfg", whole);
    auto run = makeRun("custom.txt");
    ASSERT_TRUE(runAll(run));
    EXPECT_EQ(ListNames.get(0), "New 1");
    EXPECT_TRUE(ListStopSong.get(0));
    EXPECT_EQ(TVonliraSonglists::Load(1).Name, "New 1");
    EXPECT_EQ(TVonliraSonglists::Load(40).Name, "New 40");
    // Record 9 (song list 10, the quick list) keeps its name but takes its flags.
    EXPECT_EQ(ListNames.get(9), "Old 10");
    EXPECT_EQ(TVonliraSonglists::Load(10).Name, "Old 10");
    EXPECT_TRUE(ListRandomNext.get(9));
}
