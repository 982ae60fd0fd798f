// The library's readers of files a user or a peer hands over refuse a file
// far larger than any file of their kind without reading it, fail the way
// they fail for an unreadable file, and leave the file as it was. Each file
// starts as a sound file of its kind, so a reader that read it whole would
// take it.

#include "interchange_file_fixture.h"

#include "library/quick_lists.h"
#include "library/song_events.h"
#include "library/song_settings.h"
#include "sparse_file.h"

#include <QFileInfo>

#include <functional>

namespace {

// Larger than every bound, as the file that grew the program to 3 GB.
constexpr qint64 kHuge = qint64(3) << 30;

class LibraryBoundedReaders : public InterchangeTest {};

TEST_F(LibraryBoundedReaders, FarTooLargeFilesAreRefusedUnread)
{
    importRows({{1, "Old one", "Sam"}});
    const QStringList catalogue = rows("ID, TITLE");
    const QString exchange = QDir(DataFolder).filePath("exchange");
    const QString copyTarget = QDir(DataFolder).filePath("copied");
    ASSERT_TRUE(QDir().mkpath(exchange));

    SongEventList oneEvent;
    oneEvent.add(0, 1000, 2, 0, 0, 0, QString());
    const Tf10ListArray quickList{{"/songs/a.kar", 7}};

    struct Case {
        const char *name;
        QString path;
        QByteArray head; // a sound file of the kind
        std::function<void(const QString &path)> refuses;
    };
    const Case cases[] = {
        {"song events", QDir(DataFolder).filePath("song.kar.vgev"), oneEvent.toBytes(),
         [](const QString &path) {
             SongEventList list;
             list.add(4, 500, 80, 0, 0, 0, QString());
             QString error;
             EXPECT_EQ(list.load(path, &error), SongEventList::LoadResult::Failed);
             EXPECT_FALSE(error.isEmpty());
             ASSERT_EQ(list.count(), 1); // the table as it was
             EXPECT_EQ(list.events()[0].time, 500u);
         }},
        {"quick list", QDir(DataFolder).filePath("f10v2.ini"), EncodeF10List(quickList),
         [](const QString &path) {
             F10List = {{"/songs/kept.kar", 1}};
             F10ListChanged = true;
             EXPECT_FALSE(ReadF10ListFile(path, false));
             EXPECT_EQ(F10List, Tf10ListArray({{"/songs/kept.kar", 1}}));
             EXPECT_TRUE(F10ListChanged);
         }},
        {"interchange file", dbexPath,
         "3|Title|Singer|Author|list03\\a.mid|Y|MID|120|90|-2|80|100,,100|64|40|0|,,5||||0|0|1,2\r\n",
         [&](const QString &) {
             const DbexImportOutcome out = ImportDbExFile(true, songs);
             EXPECT_EQ(out.result, DbexImportResult::Failed);
             EXPECT_TRUE(out.error.startsWith("The database file cannot be read: "))
                 << out.error.toStdString();
             EXPECT_EQ(rows("ID, TITLE"), catalogue);
         }},
        {"settings folder copy", QDir(exchange).filePath("big.vls"),
         QByteArray(kSongSettingsRecordSize, '\0'),
         [&](const QString &) {
             QString error;
             EXPECT_EQ(CopySettingsFolder(exchange, copyTarget, &error), -1);
             EXPECT_TRUE(error.contains("big.vls")) << error.toStdString();
             EXPECT_FALSE(QFile::exists(QDir(copyTarget).filePath("big.vls")));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testenv::writeSparseFile(c.path, c.head, kHuge));
        c.refuses(c.path);
        // Neither removed, set aside nor rewritten.
        EXPECT_EQ(QFileInfo(c.path).size(), kHuge);
        QFile::remove(c.path);
    }
    F10List.clear();
    F10ListChanged = false;
}

} // namespace
