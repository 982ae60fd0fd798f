// MP3 and CD+G pairs packed in a zip.

#include "karaoke/textformats/cdg_zip.h"
#include "textformat_fixture.h"

#include <zip.h>

#include <utility>
#include <vector>

namespace {

class CdgZip : public TextFormatTest {
protected:
    // A stored zip with the given members.
    QString makeZip(const QString &name, const std::vector<std::pair<QByteArray, QByteArray>> &members)
    {
        const QString p = path(name);
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(p).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_NE(za, nullptr);
        for (const auto &[memberName, data] : members) {
            zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
            EXPECT_GE(zip_file_add(za, memberName.constData(), src, ZIP_FL_ENC_RAW), 0);
        }
        EXPECT_EQ(zip_close(za), 0);
        return p;
    }
};

TEST_F(CdgZip, MembersGoToFixedNamesOnly)
{
    int closed = 0;
    SetCdgReaderCloser([&] { ++closed; });
    ASSERT_TRUE(QDir().mkpath(path("inside/deeper")));
    const QString zip = makeZip("song.zip", {{"readme.txt", "text"},
                                             {"../evil.mp3", "MP3 DATA"},
                                             {"/tmp/absolute.CDG", "CDG DATA"},
                                             {"second.mp3", "other"}});
    SongChannelIndex = 1;
    QString error;
    EXPECT_EQ(checkCdgZipFile(zip, &error), 2) << error.toStdString();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(read(TempFolderSlash + "temp_1.mp3"), "MP3 DATA");
    EXPECT_EQ(read(TempFolderSlash + "temp_1.cdg"), "CDG DATA");
    EXPECT_EQ(CdgZipMp3Target(1), TempFolderSlash + "temp_1.mp3");
    // Nothing was written under a stored name.
    EXPECT_FALSE(QFile::exists(TempFolder + "/../evil.mp3"));
    EXPECT_FALSE(QFile::exists(QFileInfo(TempFolder).absolutePath() + "/evil.mp3"));
    EXPECT_FALSE(QFile::exists(path("evil.mp3")));
    EXPECT_FALSE(QFile::exists("/tmp/absolute.CDG"));
    QStringList temp = QDir(TempFolder).entryList(QDir::Files);
    temp.sort();
    EXPECT_EQ(temp, (QStringList{"temp_1.cdg", "temp_1.mp3"}));
    SetCdgReaderCloser(nullptr);
}

TEST_F(CdgZip, ResultsAndOldTargets)
{
    SongChannelIndex = 0;
    writeTo(TempFolderSlash + "temp_0.mp3", "old");
    writeTo(TempFolderSlash + "temp_0.cdg", "old");
    // A CD+G member without an MP3: 0 and nothing extracted (old targets removed).
    EXPECT_EQ(checkCdgZipFile(makeZip("cdg-only.zip", {{"song.cdg", "CDG"}})), 0);
    EXPECT_FALSE(QFile::exists(TempFolderSlash + "temp_0.mp3"));
    EXPECT_FALSE(QFile::exists(TempFolderSlash + "temp_0.cdg"));
    EXPECT_EQ(checkCdgZipFile(makeZip("mp3-only.zip", {{"Song.Mp3", "M"}})), 1);
    EXPECT_EQ(read(TempFolderSlash + "temp_0.mp3"), "M");
    EXPECT_FALSE(QFile::exists(TempFolderSlash + "temp_0.cdg"));
    QString error;
    EXPECT_EQ(checkCdgZipFile(write("not.zip", "not a zip at all"), &error), -1);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
