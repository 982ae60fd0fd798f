// MP3 and CD+G pairs packed in a zip.

#include "common/log.h"
#include "common/options.h"
#include "karaoke/textformats/cdg_zip.h"
#include "textformat_fixture.h"
#include "zip_fixture.h"

#include <zip.h>

#include <utility>
#include <vector>

namespace {

// Filled by recordLog while that is the log sink. It outlives a single test, so a test that reads
// it has to clear it before installing the sink.
QStringList logged;
void recordLog(const QString &line)
{
    logged << line;
}

class CdgZip : public TextFormatTest {
protected:
    // A stored zip with the given members.
    QString makeZip(const QString &name, const std::vector<std::pair<QByteArray, QByteArray>> &members)
    {
        const QString p = path(name);
        int err = 0;
        // ZIP_TRUNCATE empties an archive already at this path, so a reused name doesn't keep
        // members from an earlier call.
        zip_t *za = zip_open(QFile::encodeName(p).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_NE(za, nullptr);
        for (const auto &[memberName, data] : members) {
            // The last argument 0 means libzip does not own the bytes. It reads them when
            // zip_close writes the archive, so `members` must stay alive until then.
            zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
            // On success the archive takes over the source, so it is not freed here. The result is
            // the new member's index, hence the check for 0 or more.
            EXPECT_GE(zip_file_add(za, memberName.constData(), src, ZIP_FL_ENC_RAW), 0);
        }
        EXPECT_EQ(zip_close(za), 0);
        return p;
    }
};

TEST_F(CdgZip, MembersGoToFixedNamesOnly)
{
    int closed = 0;
    // The closer holds a reference to the local `closed`, so it has to be removed again before the
    // test returns.
    SetCdgReaderCloser([&] { ++closed; });
    ASSERT_TRUE(QDir().mkpath(path("inside/deeper")));
    // Both wanted members carry paths that lead out of the temp folder, and the CD+G ending is in
    // capitals. A second MP3 follows to show that the first one is taken.
    const QString zip = makeZip("song.zip", {{"readme.txt", "text"},
                                             {"../evil.mp3", "MP3 DATA"},
                                             {"/tmp/absolute.CDG", "CDG DATA"},
                                             {"second.mp3", "other"}});
    QString error;
    // The result 2 stands for a full pair. The number 1 passed in ends up in the target names,
    // temp_1.mp3 and temp_1.cdg.
    EXPECT_EQ(checkCdgZipFile(zip, 1, &error), 2) << error.toStdString();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(read(TempFolderSlash + "temp_1.mp3"), "MP3 DATA");
    EXPECT_EQ(read(TempFolderSlash + "temp_1.cdg"), "CDG DATA");
    EXPECT_EQ(CdgZipMp3Target(1), TempFolderSlash + "temp_1.mp3");
    // Nothing was written under a stored name.
    EXPECT_FALSE(QFile::exists(TempFolder + "/../evil.mp3"));
    EXPECT_FALSE(QFile::exists(QFileInfo(TempFolder).absolutePath() + "/evil.mp3"));
    EXPECT_FALSE(QFile::exists(path("evil.mp3")));
    EXPECT_FALSE(QFile::exists("/tmp/absolute.CDG"));
    // Listing the whole folder also catches stray files under names that the checks above don't
    // think of.
    QStringList temp = QDir(TempFolder).entryList(QDir::Files);
    temp.sort();
    EXPECT_EQ(temp, (QStringList{"temp_1.cdg", "temp_1.mp3"}));
    SetCdgReaderCloser(nullptr);
}

TEST_F(CdgZip, ResultsAndOldTargets)
{
    // Leftovers of an earlier song under the same number. If they survived a failed call, the
    // player could pair them with the wrong song.
    writeTo(TempFolderSlash + "temp_0.mp3", "old");
    writeTo(TempFolderSlash + "temp_0.cdg", "old");
    // A CD+G member without an MP3: 0 and nothing extracted (old targets removed).
    EXPECT_EQ(checkCdgZipFile(makeZip("cdg-only.zip", {{"song.cdg", "CDG"}}), 0), 0);
    EXPECT_FALSE(QFile::exists(TempFolderSlash + "temp_0.mp3"));
    EXPECT_FALSE(QFile::exists(TempFolderSlash + "temp_0.cdg"));
    // An MP3 alone gives 1, and the ending matches in mixed case.
    EXPECT_EQ(checkCdgZipFile(makeZip("mp3-only.zip", {{"Song.Mp3", "M"}}), 0), 1);
    EXPECT_EQ(read(TempFolderSlash + "temp_0.mp3"), "M");
    EXPECT_FALSE(QFile::exists(TempFolderSlash + "temp_0.cdg"));
    QString error;
    // A file that is no zip gives -1 with an error text, which sets it apart from the 0 of a
    // readable zip without an MP3.
    EXPECT_EQ(checkCdgZipFile(write("not.zip", "not a zip at all"), 0, &error), -1);
    EXPECT_FALSE(error.isEmpty());
}

// A 1 GB MP3 claimed by a small zip is refused without taking the memory;
// an MP3 member whose encryption cannot be read is passed over.
TEST_F(CdgZip, LyingAndLockedMembers)
{
    const QString liar = path("liar.zip");
    ASSERT_TRUE(ziptest::writeZip(liar, {{"song.mp3", QByteArray(100, 'm'), true}, {"song.cdg", "CDG"}}));
    QByteArray bytes = ziptest::readFile(liar);
    // The claim is patched into the finished archive's bytes, so the file is read, changed and
    // written back.
    ASSERT_TRUE(ziptest::claimSize(bytes, "song.mp3", 1'000'000'000u));
    ASSERT_TRUE(ziptest::writeFile(liar, bytes));
    QString error;
    {
        // Measures just this block. The bound of 16 MB lies far below the claimed 1 GB and far
        // above the 100 real bytes.
        ziptest::LargestAllocation watch;
        EXPECT_EQ(checkCdgZipFile(liar, 0, &error), -1);
        if (watch.measured()) {
            EXPECT_LT(watch.bytes(), size_t(16 * 1024 * 1024));
        }
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(TempFolderSlash + "temp_0.mp3"));
    EXPECT_FALSE(QFile::exists(TempFolderSlash + "temp_0.cdg"));

    const QString locked = path("locked.zip");
    // The locked MP3 comes first, so the result 2 and the content "OPEN" show that the search went
    // on to the next MP3.
    ASSERT_TRUE(
        ziptest::writeZip(locked, {{"locked.mp3", "LOCKED"}, {"open.mp3", "OPEN"}, {"song.cdg", "CDG"}}));
    bytes = ziptest::readFile(locked);
    ASSERT_TRUE(ziptest::claimStrongEncryption(bytes, "locked.mp3"));
    ASSERT_TRUE(ziptest::writeFile(locked, bytes));
    logged.clear();
    LOG_ON = true;
    SetLogSink(recordLog);
    EXPECT_EQ(checkCdgZipFile(locked, 0), 2);
    // The sink and LOG_ON are global, so both are put back for the tests that follow.
    SetLogSink(nullptr);
    LOG_ON = false;
    EXPECT_EQ(read(TempFolderSlash + "temp_0.mp3"), "OPEN");
    EXPECT_EQ(read(TempFolderSlash + "temp_0.cdg"), "CDG");
    const QStringList skipped = logged.filter("zip member skipped");
    // Stops the test on a wrong count, because the next line indexes the list.
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].contains("locked.mp3"));
}

} // namespace
