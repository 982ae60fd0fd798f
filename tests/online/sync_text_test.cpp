// The text rules of the library sync: replies of the upload page, the quota
// and limit replies, the address encoding of listed names, the online file
// list, where a listed name may land on this computer, and songlists.cfg.

#include "online/sync/songlists_cfg.h"
#include "online/sync/web_download.h"
#include "online/sync/web_sync_text.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(SyncText, LimitReplies)
{
    // The number is multiplied by 1024 and the code after the bar is trimmed. In 1.000,5 the point
    // groups thousands and the comma is the decimal mark: 1000.5 * 1024 = 1024512. A reply that is
    // read but holds no usable number gives 0, while an empty or overlong one gives -1.
    struct Case {
        const char *reply;
        qint64 value;
        const char *codice;
    } cases[] = {
        {"2|abc", 2048, "abc"},
        {"1.5|x", 1536, "x"},
        {"1,5|x", 1536, "x"}, // either decimal mark
        {"1.000,5| y ", 1024512, "y"},
        {"2", 2048, ""},
        {"abc|code", 0, "code"},
        {"0|z", 0, "z"},
        {"", -1, ""},
        {"1234567890123456789012345678901", 0, ""},   // 31 characters: read (no number fits)
        {"12345678901234567890123456789012", -1, ""}, // 32 characters: refused
    };
    for (const Case &c : cases) {
        const WebLimitReply r = ParseWebLimitReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(r.codice, QString::fromLatin1(c.codice)) << c.reply;
        EXPECT_EQ(r.value, c.value) << c.reply;
    }
}

TEST(SyncText, UploadReplies)
{
    EXPECT_TRUE(WebReplyOk("OK 12"));
    EXPECT_TRUE(WebReplyOk("ok "));
    // The blank after OK is part of the mark, so a bare OK is not accepted; letter case does not
    // matter.
    EXPECT_FALSE(WebReplyOk("OK"));
    EXPECT_FALSE(WebReplyOk("NF :"));
    EXPECT_FALSE(WebReplyOk("Error: timed out"));
    EXPECT_EQ(WebReplyNumber("OK  512 "), 512);
    // 0 stands both for a missing number and for a real zero. LeadingWholeNumber tells them apart
    // through its found flag.
    EXPECT_EQ(WebReplyNumber("OK list.txt"), 0);
    EXPECT_EQ(WebReplyNumber("OK "), 0);
    bool found = true;
    EXPECT_EQ(LeadingWholeNumber("  -12ab", &found), -12);
    EXPECT_TRUE(found);
    EXPECT_EQ(LeadingWholeNumber("x12", &found), 0);
    EXPECT_FALSE(found);
}

TEST(SyncText, SyncIdAndListFolders)
{
    const QString id = WebSyncIdFromCode("123456");
    // Eight characters that depend on the code, a dash and the last four characters of the code: 8
    // + 1 + 4 = 13.
    EXPECT_EQ(id.size(), 13);
    EXPECT_TRUE(id.endsWith("-3456"));
    EXPECT_EQ(id, WebSyncIdFromCode("123456"));
    EXPECT_NE(id.left(8), WebSyncIdFromCode("123457").left(8));
    EXPECT_EQ(WebListFolder(1), "list01");
    EXPECT_EQ(WebListFolder(40), "list40");
    // Login values never reach an address unencoded.
    EXPECT_EQ(WebAccountQuery("a+b@c.d", "p&w d"), "&email=a%2Bb%40c.d&password=p%26w%20d");
}

TEST(SyncText, AddressEncoding)
{
    // The slash between folder and file stays as it is, while a character outside ASCII becomes
    // its UTF-8 bytes, each with a percent sign: è gives %C3%A8.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"list01/a b.kar", "list01/a%20b.kar"},
        {"list01/#1.mid", "list01/%231.mid"},
        {"list01/100%.mp3", "list01/100%25.mp3"},
        {QString::fromUtf8("list01/caf\u00e8.kar"), "list01/caf%C3%A8.kar"},
        {"list01/sub\\x.kar", "list01/sub\\x.kar"}, // "\" kept in the listed name
    };
    for (const Case &c : cases)
        EXPECT_EQ(WebUrlEncode(c.in), c.out) << c.in.toStdString();

    WebConfig config;
    config.setService(QUrl("http://127.0.0.1:9/"));
    // The address is checked in two stages because the backslash is still plain in the first and
    // is encoded when the full URL is built. The %20 already there must not turn into %2520.
    const TwebFile f{"list01", "sub\\a b#.kar", "x"};
    const QString address = WebFileAddress("id-1", f);
    EXPECT_EQ(address, "/vlsync/id-1/_mobile_files_/list01/sub\\a%20b%23.kar");
    // On the wire "\" is %5C and nothing is encoded twice.
    EXPECT_EQ(WebFileUrl(config, address).toString(QUrl::FullyEncoded),
              "http://127.0.0.1:9/vlsync/id-1/_mobile_files_/list01/sub%5Ca%20b%23.kar");
}

TEST(SyncText, FileListLines)
{
    QList<TwebFile> files;
    // Blank lines are skipped, slashes in the file name become backslashes, and the checksum keeps
    // its letter case.
    ASSERT_TRUE(LoadWebFileList("list01|a/b.kar|ABC\r\n\r\n  \r\nlist02|c.mid|def\r\n", files));
    EXPECT_EQ(files, (QList<TwebFile>{{"list01", "a\\b.kar", "ABC"}, {"list02", "c.mid", "def"}}));
    // One line with too few fields refuses the whole list. The output is emptied as well, so
    // neither the good first line nor the entries of the call before remain.
    EXPECT_FALSE(LoadWebFileList("list01|a.kar|1\r\nlist01|broken\r\n", files));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_FALSE(LoadWebFileList("\r\n\r\n", files));
    EXPECT_FALSE(LoadWebFileList("", files));
}

TEST(SyncText, ListedNamesStayInTheBaseFolder)
{
    const QString base = "/data/sync";
    // Both kinds of slash separate parts, and the result uses forward slashes. A part of one or
    // two points, an absolute path, a drive letter or an empty folder or file name gives an empty
    // path, which callers have to treat as refused.
    struct Case {
        TwebFile file;
        QString local; // "" = refused
    } cases[] = {
        {{"list01", "a.kar", ""}, "/data/sync/list01/a.kar"},
        {{"list01", "sub\\b.kar", ""}, "/data/sync/list01/sub/b.kar"},
        {{"_extra_files_/pics", "c.jpg", ""}, "/data/sync/_extra_files_/pics/c.jpg"},
        {{"list01", "..\\..\\x", ""}, ""},
        {{"..", "x", ""}, ""},
        {{"list01", "../x", ""}, ""},
        {{"list01", "/etc/passwd", ""}, ""},
        {{"list01", "C:\\x.kar", ""}, ""},
        {{"", "x.kar", ""}, ""},
        {{"list01", "", ""}, ""},
        {{"list01", "a\\.\\b", ""}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WebFileLocalPath(base, c.file), c.local)
            << c.file.folder.toStdString() << " " << c.file.filename.toStdString();
}

TEST(SyncText, InterchangeBytesMustRead)
{
    const QByteArray line = "3|T|S|A|list03\\a.mid|Y|MID|1|100|0|100||||||||||0|0|\r\n";
    EXPECT_TRUE(WebDbexReadable(line + "\r\n" + line));
    EXPECT_FALSE(WebDbexReadable(""));
    EXPECT_FALSE(WebDbexReadable("<html>not found</html>"));
    // Song lists run from 1 to 40, so list 41 makes the data unreadable, as does a path that
    // climbs out of its list folder.
    EXPECT_FALSE(WebDbexReadable("41|T|S|A|list41\\a.mid|Y|MID|1|100|0|100|||||||\r\n"));
    EXPECT_FALSE(WebDbexReadable("3|T|S|A|..\\a.mid|Y|MID|1|100|0|100|||||||\r\n"));
}

TEST(SongListsCfg, EncodesFixedRecords)
{
    SonglistCfgRecords r;
    r[0] = {"Rock", true, false, true, false};
    r[1].name = QString(70, 'n'); // cut to 64
    r[39] = {QString::fromUtf8("Caf\u00e8"), false, true, false, true};
    const QByteArray bytes = EncodeSonglistsCfg(r);
    // Each of the 40 records takes 72 bytes: 64 for the name, padded with blanks, and four flags
    // of two bytes, where true is FF FF. Record 39 therefore starts at 39 * 72 = 2808.
    ASSERT_EQ(bytes.size(), 2880);
    EXPECT_EQ(bytes.left(4), "Rock");
    EXPECT_EQ(bytes.mid(4, 60), QByteArray(60, ' '));
    EXPECT_EQ(bytes.mid(64, 8), QByteArray("\xFF\xFF\x00\x00\xFF\xFF\x00\x00", 8));
    EXPECT_EQ(bytes.mid(72, 64), QByteArray(64, 'n'));
    EXPECT_EQ(bytes.mid(39 * 72, 4), "Caf\xE8");

    SonglistCfgRecords back;
    ASSERT_TRUE(DecodeSonglistsCfg(bytes, back));
    EXPECT_EQ(back[0], r[0]);
    EXPECT_EQ(back[1].name, QString(64, 'n'));
    EXPECT_EQ(back[39], r[39]);
    EXPECT_EQ(back[5], SonglistCfgRecord{});

    int lossy = 0;
    SonglistCfgRecords odd;
    odd[2].name = QString::fromUtf8("\u0436");
    // Record 2 starts at byte 144. A character the code page lacks is written as a question mark,
    // and lossy reports it.
    EXPECT_EQ(EncodeSonglistsCfg(odd, &lossy).mid(144, 1), "?");
    EXPECT_EQ(lossy, 1);
}

TEST(SongListsCfg, ReadsOnlyWholeFiles)
{
    SonglistCfgRecords r;
    r[3].name = "Keep";
    QByteArray bytes = EncodeSonglistsCfg(SonglistCfgRecords{});
    // Any non-zero flag is true; a name of blanks is empty.
    bytes[4 * 72 + 64] = 1;
    bytes[4 * 72 + 70] = 2;
    // The target starts with a name in record 3 to show that decoding overwrites old values
    // instead of merging with them.
    SonglistCfgRecords read = r;
    ASSERT_TRUE(DecodeSonglistsCfg(bytes, read));
    EXPECT_TRUE(read[4].stopAfter);
    EXPECT_TRUE(read[4].loop);
    EXPECT_FALSE(read[4].melody);
    EXPECT_EQ(read[3].name, "");

    // 5760 bytes are two whole files in a row and are refused too. A refused read must leave the
    // records of the caller as they were.
    for (const int size : {0, 2879, 2881, 5760}) {
        SonglistCfgRecords kept = r;
        EXPECT_FALSE(DecodeSonglistsCfg(QByteArray(size, ' '), kept)) << size;
        EXPECT_EQ(kept, r) << size;
    }
}
