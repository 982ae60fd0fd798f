// Reading zip members from archives that lie: sizes their headers claim,
// encryptions that cannot be read, limits, passwords.

#include "common/log.h"
#include "common/options.h"
#include "karaoke/textformats/zip_member.h"
#include "textformat_fixture.h"
#include "zip_fixture.h"

#include <memory>

namespace {

using ziptest::Member;

// Filled by recordLog, which SetUp installs as the log sink after clearing this list.
QStringList logged;
void recordLog(const QString &line)
{
    logged << line;
}

// Discarding closes the archive without writing anything back. unique_ptr does not call this for a
// null pointer, so a failed open needs no special case.
struct ArchiveCloser {
    void operator()(zip_t *za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Bytes that deflate does not shrink to nothing, over several read chunks.
QByteArray songBytes(int size)
{
    QByteArray bytes(size, '\0');
    // A fixed start value gives the same bytes on each call. The unsigned arithmetic wraps at 32
    // bits, which is well defined.
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Values from 0 to 63 use 6 of the 8 bits, so deflate has something to gain but still
        // leaves most of the size.
        bytes[i] = char((x >> 16) % 64);
    }
    return bytes;
}

// Upper bound for a single allocation: well above the 300,000 bytes a lying member really holds,
// well below the smallest oversized claim of 1 GB.
constexpr size_t kSmallAllocation = 16 * 1024 * 1024;

// Fixture that logs into `logged` throughout each test, because a skipped member shows itself in
// the log as well as in the result. Tests write an archive with ziptest, sometimes patch its
// bytes, then open it here and pass it to the functions under test.
class ZipMember : public TextFormatTest {
protected:
    void SetUp() override
    {
        TextFormatTest::SetUp();
        logged.clear();
        LOG_ON = true;
        SetLogSink(recordLog);
    }
    void TearDown() override
    {
        // The sink and LOG_ON are global and would otherwise stay on for other tests in the same
        // program.
        SetLogSink(nullptr);
        LOG_ON = false;
        TextFormatTest::TearDown();
    }

    Archive open(const QString &file)
    {
        int code = 0;
        zip_t *za = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
        EXPECT_NE(za, nullptr) << file.toStdString() << " code " << code;
        // A null archive is wrapped too, so callers check the result with ASSERT_TRUE before using
        // it.
        return Archive(za);
    }
};

TEST_F(ZipMember, GenuineMembersAreReadWhole)
{
    const QByteArray data = songBytes(700'000);
    const Member members[] = {
        {"stored.mp3", data},
        {"deflated.mp3", data, true},
        {"locked.mp3", data, false, ZIP_EM_TRAD_PKWARE, "secret"},
        {"empty.cdg", {}},
    };
    const QString file = path("genuine.zip");
    ASSERT_TRUE(ziptest::writeZip(file, std::vector<Member>(std::begin(members), std::end(members))));
    Archive za = open(file);
    ASSERT_TRUE(za);
    // Members are added in the order of the array, so `i` is the index in both.
    for (zip_uint64_t i = 0; i < std::size(members); ++i) {
        SCOPED_TRACE(members[i].name.toStdString());
        ZipMemberRead how;
        // Empty for the members without encryption, which are read the same way.
        how.password = members[i].password;
        QByteArray got;
        QString error;
        EXPECT_TRUE(ReadZipMemberBytes(za.get(), i, how, got, &error)) << error.toStdString();
        EXPECT_EQ(got, members[i].data);
        const QString target = path("out-" + QString::fromLatin1(members[i].name));
        // Stays -1 if progress is never reported, which is what an empty member is expected to do.
        // For the others the last report equals the full size.
        qint64 lastProgress = -1;
        EXPECT_TRUE(ExtractZipMember(za.get(), i, how, target, &error, [&](qint64 n) { lastProgress = n; }))
            << error.toStdString();
        EXPECT_EQ(ziptest::readFile(target), members[i].data);
        EXPECT_EQ(lastProgress, members[i].data.isEmpty() ? -1 : members[i].data.size());
    }

    // A wrong or missing password is a clean failure and writes nothing.
    for (const QByteArray &password : {QByteArray("wrong"), QByteArray()}) {
        ZipMemberRead how;
        how.password = password;
        QByteArray got;
        QString error;
        // Index 2 is locked.mp3. The password is part of each read, so one open archive serves
        // both the right and the wrong ones.
        EXPECT_FALSE(ReadZipMemberBytes(za.get(), 2, how, got, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(got.isEmpty());
        EXPECT_FALSE(ExtractZipMember(za.get(), 2, how, path("wrong.mp3"), &error));
        EXPECT_FALSE(QFile::exists(path("wrong.mp3")));
    }
    // A failed password is not logged as a skip. That message belongs to encryptions that can't be
    // read at all.
    EXPECT_TRUE(logged.filter("zip member skipped").isEmpty());
}

// A member whose headers claim another size than its bytes hold is refused,
// and the memory taken follows the bytes, never the claim.
TEST_F(ZipMember, ClaimedSizesAreNeverTrusted)
{
    struct Case {
        const char *name;
        bool deflate;
        // The 4 GB case uses 0xFFFFFFF0 and not 0xFFFFFFFF, which the zip format reserves for
        // sizes kept in a ZIP64 field.
        quint32 claimed;
    };
    const Case cases[] = {
        {"stored, claims 1 GB", false, 1'000'000'000u},
        {"deflated, claims 1 GB", true, 1'000'000'000u},
        {"deflated, claims 4 GB", true, 0xFFFFFFF0u},
        {"deflated, claims fewer bytes than it holds", true, 1000u},
    };
    const QByteArray data = songBytes(300'000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("liar.zip");
        ASSERT_TRUE(ziptest::writeZip(file, {{"song.mp3", data, c.deflate}}));
        QByteArray bytes = ziptest::readFile(file);
        // Changes the claimed size and leaves the member's data alone, so claim and content
        // disagree.
        ASSERT_TRUE(ziptest::claimSize(bytes, "song.mp3", c.claimed));
        ASSERT_TRUE(ziptest::writeFile(file, bytes));

        // Opened anew for each case and closed at the end of the loop body, before the next case
        // rewrites the same file.
        Archive za = open(file);
        ASSERT_TRUE(za);
        QByteArray got;
        QString error;
        {
            ziptest::LargestAllocation watch;
            EXPECT_FALSE(ReadZipMemberBytes(za.get(), 0, ZipMemberRead{}, got, &error));
            // Reading into memory and extracting to a file share one watch, so the bound holds for
            // both.
            EXPECT_FALSE(ExtractZipMember(za.get(), 0, ZipMemberRead{}, path("liar.mp3")));
            if (watch.measured()) {
                EXPECT_LT(watch.bytes(), kSmallAllocation);
            }
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(got.isEmpty());
        // A file begun before the lie was noticed must not be left behind.
        EXPECT_FALSE(QFile::exists(path("liar.mp3")));
    }
}

TEST_F(ZipMember, LimitRefusesOrCutsALongerMember)
{
    const QByteArray data = songBytes(1000);
    const QString file = path("limit.zip");
    ASSERT_TRUE(ziptest::writeZip(file, {{"a.bin", data, true}}));
    Archive za = open(file);
    ASSERT_TRUE(za);
    struct Case {
        qint64 maxBytes;
        bool prefix;
        bool ok;
        QByteArray expected;
    };
    // The member has 1,000 bytes. A limit of 1,000 still lets it through, while 999 refuses it
    // with no bytes, or with `prefix` set gives the first 999. A prefix limit of 0 succeeds with
    // nothing.
    const Case cases[] = {
        {1000, false, true, data}, {999, false, false, {}}, {999, true, true, data.left(999)},
        {5000, true, true, data},  {0, true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxBytes << (c.prefix ? " prefix" : " whole"));
        ZipMemberRead how;
        how.maxBytes = c.maxBytes;
        how.prefix = c.prefix;
        QByteArray got;
        EXPECT_EQ(ReadZipMemberBytes(za.get(), 0, how, got), c.ok);
        EXPECT_EQ(got, c.expected);
    }
}

// Members with an encryption other than none or the traditional one are
// skipped before libzip opens them (the leak sanitizer would see libzip's
// leak of a failed open).
TEST_F(ZipMember, UnreadableEncryptionIsSkippedBeforeOpening)
{
    struct Case {
        const char *name;
        bool aes;
    };
    const Case cases[] = {{"AES-256", true}, {"strong encryption", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the count of log lines below is per case.
        logged.clear();
        const QString file = path("locked.zip");
        if (c.aes) {
            if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1))
                continue; // a libzip without AES: the patched case stands for it
            ASSERT_TRUE(ziptest::writeZip(file, {{"song.mp3", "MP3", false, ZIP_EM_AES_256, "secret"}}));
        } else {
            ASSERT_TRUE(ziptest::writeZip(file, {{"song.mp3", "MP3"}}));
            QByteArray bytes = ziptest::readFile(file);
            ASSERT_TRUE(ziptest::claimStrongEncryption(bytes, "song.mp3"));
            ASSERT_TRUE(ziptest::writeFile(file, bytes));
        }
        Archive za = open(file);
        ASSERT_TRUE(za);
        EXPECT_FALSE(ZipMemberReadable(za.get(), 0));
        ZipMemberRead how;
        // The AES member gets its right password, so the refusal is due to the method and not to a
        // failed login.
        how.password = "secret";
        QByteArray got;
        QString error;
        EXPECT_FALSE(ReadZipMemberBytes(za.get(), 0, how, got, &error));
        EXPECT_TRUE(error.contains("encryption")) << error.toStdString();
        EXPECT_FALSE(ExtractZipMember(za.get(), 0, how, path("locked.mp3")));
        EXPECT_FALSE(QFile::exists(path("locked.mp3")));
        const QStringList lines = logged.filter("zip member skipped");
        // One line each from ZipMemberReadable, ReadZipMemberBytes and ExtractZipMember, so every
        // one of the three checks the encryption for itself.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[0].contains("song.mp3")) << lines[0].toStdString();
    }
}

} // namespace
