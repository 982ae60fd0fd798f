// The library upload against the local online area: the account checks, the
// local checks that come before the online area is touched, the file list
// and its limits, the retries, the abort and what the service may not make
// the export send.

#include "sync_fixture.h"

#include "common/ansi_codec.h"

namespace {

QString NotAvailable()
{
    return "WEB SERVICE NOT AVAILABLE FOR THIS ACCOUNT";
}

} // namespace

class SyncExport : public SyncTest {};

TEST_F(SyncExport, AccountAndQuotaDecideWhetherTheServiceIsAvailable)
{
    addSong(1, "A", "a.mid", "MID");
    struct Case {
        const char *name;
        WebSyncAccount account;
        QByteArray quota;
        QByteArray limit;
        bool available;
    } cases[] = {
        {"no login", {}, "2|abc", "10|abc", false},
        {"wrong password", {kUser, "nope"}, "2|abc", "10|abc", false},
        {"quota 0", {kUser, kPassword}, "0|abc", "10|abc", false},
        {"quota of 32 characters", {kUser, kPassword}, QByteArray(32, '7'), "10|abc", false},
        {"limit 0", {kUser, kPassword}, "2|abc", "0|abc", false},
        {"comma quota", {kUser, kPassword}, "0,5|abc", "10|abc", true},
    };
    for (const Case &c : cases) {
        area->setQuotaReply(c.quota);
        area->setLimitReply(c.limit);
        setup.account = c.account;
        const int before = static_cast<int>(area->actions().size());
        const WebExportResult r = exportNow();
        if (c.available) {
            EXPECT_EQ(r.text, "OK") << c.name;
            EXPECT_EQ(state.quotaMb(), 512) << c.name;
        } else {
            EXPECT_EQ(r.text, NotAvailable()) << c.name;
            // Nothing reached the upload page.
            EXPECT_EQ(area->actions().size(), before) << c.name;
        }
    }
    // Without a login not even the account is asked.
    const int requests = server.requestCount();
    setup.account = {};
    EXPECT_EQ(exportNow().text, NotAvailable());
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(SyncExport, LocalChecksComeBeforeTheOnlineAreaIsEmptied)
{
    // Song rows whose files are missing.
    insertRow({{"ID_SONGLIST", 1}, {"TITLE", "Gone"}, {"FILENAME", songs + "/gone.mid"}, {"MIME", "MID"}});
    EXPECT_EQ(exportNow().text, "0 FILES VALID");
    EXPECT_TRUE(area->actions().isEmpty());

    addSong(1, "A", "a.mid", "MID");
    EXPECT_EQ(exportNow(50001).text,
              "Database contains too many files, you cannot upload database greater than 50000 files.");
    EXPECT_TRUE(area->actions().isEmpty());

    // 2 GB of quota: a library of more than 2,048 MB in total is refused.
    area->setLimitReply("3|abc");     // 3,072 KB per file
    area->setQuotaReply("0.001|abc"); // 1 MB
    addSong(1, "Big", "big.mid", "MID", QByteArray(2 * 1024 * 1024, 'x'));
    const WebExportResult big = exportNow();
    EXPECT_EQ(big.text, "Database filesize is 2 MB\r\nCannot process data for more than 1 MB");
    EXPECT_TRUE(area->actions().isEmpty());
}

TEST_F(SyncExport, UsedSpaceAboveTheQuotaStops)
{
    addSong(1, "A", "a.mid", "MID");
    area->setUsedMb(5000);
    const WebExportResult r = exportNow();
    EXPECT_EQ(r.text, "Online disk is full! 5000 MB of 2048 MB\r\nDelete all files and retry.");
}

TEST_F(SyncExport, FileListSizesKindsAndSideFiles)
{
    const int limit = 4; // KB
    addSong(1, "Fits", "fits.mid", "MID", QByteArray((limit - 1) * 1024, 'a'));
    addSong(1, "Too big", "big.mid", "MID", QByteArray(limit * 1024, 'b'));
    writeFile(songs + "/fits.mid.vgev", QByteArray(limit * 1024, 'e')); // a side file of L KB fits
    writeFile(songs + "/fits.cdg", QByteArray(10, 'c'));
    addSong(2, "Small", "small.kar", "KAR", QByteArray(1023, 's'));
    addSong(3, "Package", "pack.zip", "VMK"); // a multitrack kind with another extension
    writeFile(songs + "/pack.zip.vgev", "ev");
    addSong(3, "Doc", "doc.mid", "MID", "d", {{"MEDIA1", "pics/sheet.PDF"}});
    writeFile(songs + "/pics/sheet.PDF", "pdf");                // found below the sync folder
    addSong(40, "Odd", QString::fromUtf8("\u0436.mid"), "MID"); // Windows-1252 cannot hold it
    addSong(40, "Twin 1", "one/twin.mid", "MID");
    addSong(40, "Twin 2", "two/twin.mid", "MID");     // same name, same list
    addSong(40, "Twin again", "one/twin.mid", "MID"); // the same file again: listed once

    QDir().mkpath(setup.exportFolder);
    QSqlDatabase db = SongDb();
    const WebFileList list = BuildWebFileList(db, setup, limit);
    QStringList names;
    for (const WebFileEntry &e : list.entries)
        names << e.target + '/' + QFileInfo(e.localPath).fileName() + ':' + QString::number(e.kb);
    EXPECT_EQ(
        names,
        QStringList({"_mobile_files_/list01/fits.mid:4", "_mobile_files_/list01/fits.cdg:0",
                     "_mobile_files_/list01/fits.mid.vgev:4", "_mobile_files_/list02/small.kar:1",
                     "_mobile_files_/list03/pack.zip.vgev:0", "_mobile_files_/list03/doc.mid:1",
                     "_mobile_files_/_extra_files_/pics/sheet.PDF:0", "_mobile_files_/list40/twin.mid:1"}));
    EXPECT_EQ(list.totalKb, 4 + 0 + 4 + 1 + 0 + 1 + 0 + 1);
    EXPECT_EQ(list.unencodableNames, 1);
    EXPECT_EQ(list.duplicateNames, 1);

    // web_input.txt: local path "|" target, Windows-1252, CR LF.
    QFile input(setup.exportFolder + "/web_input.txt");
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QStringList lines = DecodeAnsi(input.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), list.entries.size());
    EXPECT_EQ(lines.first(), songs + "/fits.mid|_mobile_files_/list01");
}

TEST_F(SyncExport, TimedOutIsRetriedFourTimesInAll)
{
    addSong(1, "A", "a.mid", "MID");
    area->failNext("upload:a.mid", LocalHttpReply::text("Read timed out"), 4);
    const WebExportResult r = exportNow();
    EXPECT_EQ(r.text, "Error while send files list :\r\nRead timed out\r\n" + songs + "/a.mid");
    EXPECT_EQ(uploadsOf("a.mid"), 4);
    EXPECT_EQ(waits, QList<int>({5000, 5000, 5000}));

    waits.clear();
    area->failNext("upload:a.mid", LocalHttpReply::text("Read timed out"), 3);
    EXPECT_EQ(exportNow().text, "OK");
    EXPECT_EQ(waits, QList<int>({5000, 5000, 5000}));
    EXPECT_TRUE(area->uploads().contains("_mobile_files_/list01/a.mid"));
}

TEST_F(SyncExport, AbortEndsAfterTheFileBeingSent)
{
    addSong(1, "A", "a.mid", "MID");
    addSong(1, "B", "b.mid", "MID");
    area->failNext("upload:a.mid", LocalHttpReply::held("OK :1", 0));
    WebExportResult r;
    QThread *t = QThread::create([&] { r = WebExportDatabase(setup, false, 2, state); });
    t->start();
    ASSERT_TRUE(server.waitForHeld(1));
    RequestWebExportAbort(state);
    server.release();
    ASSERT_TRUE(t->wait(30000));
    delete t;
    EXPECT_EQ(r.text, "USER ABORTED");
    EXPECT_EQ(uploadsOf("a.mid"), 1);
    EXPECT_EQ(uploadsOf("b.mid"), 0);
    EXPECT_EQ(GetWebExportStatus(state).left(21), "Sending weblist 1 of ");
}

TEST_F(SyncExport, OnlyFilesOfOurOwnListAreSent)
{
    addSong(1, "A", "a.mid", "MID");
    const QString secret = testenv::emptyHomeFolder("private") + "/secret.txt";
    writeFile(secret, "do not send");
    area->setListRewrite([&](const QByteArray &list) {
        return list + (secret + "|_mobile_files_/list01|\r\n").toUtf8() +
               (songs + "/a.mid|_vls|\r\n").toUtf8(); // ours, but not to that folder
    });
    const WebExportResult r = exportNow();
    EXPECT_EQ(r.text, "OK");
    EXPECT_EQ(r.foreignEntries, 2);
    EXPECT_EQ(uploadsOf("secret.txt"), 0);
    EXPECT_EQ(uploadsOf("a.mid"), 1);
    EXPECT_FALSE(QFileInfo::exists(area->accountFolder(syncId) + "/_vls/a.mid"));
}

TEST_F(SyncExport, UploadsSettingsInterchangeAndOnlineVideoFiles)
{
    addSong(1, "Tuned", "tuned.mid", "MID", "m", {{"TRANSPOSE", 2}, {"TEMPO_NEW", 110}});
    addSong(2, "My *Video", "clip.ytb", "YTB", "abcDEF12345\r\nclip\r\n\r\n\r\n-\r\n");
    const WebExportResult r = exportNow();
    ASSERT_EQ(r.text, "OK");
    const QString online = area->accountFolder(syncId);
    EXPECT_TRUE(QFileInfo::exists(online + "/_vls/temp_vls.zip"));
    EXPECT_TRUE(QFileInfo::exists(online + "/_vls/temp_vls_compat.zip"));
    EXPECT_EQ(readBytes(online + "/_mobile_files_/songlists.cfg").size(), 2880);
    // The video song goes up under its cleaned title, as the interchange
    // file names it.
    EXPECT_EQ(readBytes(online + "/_mobile_files_/list02/My  Video.ytb"), readBytes(songs + "/clip.ytb"));
    const QString dbex = DecodeAnsi(readBytes(online + "/_mobile_files_/VonliraGold_DB.dbex"));
    EXPECT_TRUE(dbex.contains("|list02\\My  Video.ytb|")) << dbex.toStdString();
    EXPECT_TRUE(dbex.contains("|list01\\tuned.mid|")) << dbex.toStdString();
    // The export's files stay in its own folder, not in the shared one.
    EXPECT_TRUE(QFileInfo::exists(setup.exportFolder + "/web_input.txt"));
    EXPECT_FALSE(QFileInfo::exists(TempFolder + "/web_input.txt"));

    // A second export sends only what differs.
    const int before = static_cast<int>(area->uploads().size());
    EXPECT_EQ(exportNow().text, "OK");
    const QStringList again = area->uploads().mid(before);
    EXPECT_FALSE(again.contains("_mobile_files_/list01/tuned.mid"));
}
