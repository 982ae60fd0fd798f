// The engine's readers of files a user hands over (CD+G graphics, the
// background-song list, sound banks) refuse a file far larger than any file
// of their kind without reading it, fail the way they fail for an unreadable
// file, and leave the file as it was. Each file starts as a sound file of its
// kind, so a reader that read it whole would take it.

#include "engine/cdg/cdg_decoder.h"
#include "engine/player/back_songs_file.h"
#include "engine/soundbanks/sound_banks.h"
#include "sparse_file.h"
#include "test_env.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qint64 kHuge = testenv::kHugeFileSize;

QByteArray backSongList()
{
    QByteArray bytes;
    EXPECT_TRUE(EncodeBackSongs({MakeBackSong("/songs/a.mp3")}, bytes));
    return bytes;
}

TEST(EngineBoundedReaders, FarTooLargeFilesAreRefusedUnread)
{
    const QString folder = testenv::emptyHomeFolder("bounded-engine");
    struct Case {
        const char *name;
        QByteArray head;
        std::function<void(const QString &path)> refuses;
    };
    const Case cases[] = {
        {"song.cdg", QByteArray(24 * 300, '\0'),
         [](const QString &path) {
             CdgDecoder cdg;
             QString error;
             EXPECT_FALSE(cdg.open(path, &error));
             EXPECT_FALSE(error.isEmpty());
             EXPECT_FALSE(cdg.isOpen());
         }},
        {"backsong.ini", backSongList(),
         [](const QString &path) {
             TABackSongs list{MakeBackSong("/songs/earlier.mp3")};
             QString error;
             EXPECT_FALSE(LoadBackSongs(path, list, &error));
             EXPECT_FALSE(error.isEmpty());
             EXPECT_TRUE(list.isEmpty());
         }},
        {"bank.sf2", testenv::soundFontHead(kHuge),
         [](const QString &path) {
             QByteArray bytes = "earlier";
             EXPECT_FALSE(ReadBankFile(path, bytes));
             EXPECT_TRUE(bytes.isEmpty());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + '/' + c.name;
        ASSERT_TRUE(testenv::writeSparseFile(path, c.head, kHuge));
        c.refuses(path);
        EXPECT_EQ(QFileInfo(path).size(), kHuge);
        QFile::remove(path);
    }
}

} // namespace
