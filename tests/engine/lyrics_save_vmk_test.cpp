// The karaoke editor's multitrack save (header flags, text member, packing
// with the package password) and the protected-lyrics loader's installation.

#include "engine/multitrack/vmk_header.h"
#include "engine/multitrack/vmk_lyrics_packer.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"
#include "engine/player/protected_lyrics_install.h"
#include "engine/player/song_start.h"
#include "karaoke/editor/lyrics_save.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs SaveVmkText in a temporary folder, where work holds the unpacked members and target is the
// package to replace. The target starts as plain text, so a replaced package is easy to tell from
// an untouched one. Successful saves are checked through the header and text they leave, failed
// ones through bytes that must not change. The last test stands apart: it installs the protected
// lyrics loader and asks it about paths that do not exist.
class LyricsSaveVmk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("work"));
        work = root.filePath("work");
        QByteArray header(VmkLayout::kSize, '\0');
        // Both flags start non-zero, so the zeros expected after an empty save must come from the
        // save itself; the 'T' at offset 0 shows that other header bytes are kept.
        header[VmkLayout::kHasSyncLyrics] = char(0xFF);
        header[VmkLayout::kHasSyncLyrics + 1] = char(0xFF);
        header[VmkLayout::kHasChords] = char(0xFF);
        header[VmkLayout::kHasChords + 1] = char(0xFF);
        header[0] = 'T';
        put(QDir(work).filePath(kVmkHeaderMember), header);
        put(QDir(work).filePath("track1.wav"), QByteArray(1000, 'w'));
        target = root.filePath("song.vmk");
        put(target, "the old package");
    }
    static void put(const QString &p, const QByteArray &bytes)
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray get(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir root;
    QString work;
    QString target;
    VmkLyricsPacker packer;
};

// Leaves a partial file at the path it was given before failing, so a save that packed straight
// onto the target or left its temporary file behind is caught.
class FailingPacker : public TLyricsPackagePort {
public:
    bool pack(const QString &archivePath, const QStringList &, const std::function<void(int)> &,
              QString *error) override
    {
        QFile f(archivePath);
        if (f.open(QIODevice::WriteOnly))
            f.write("half an archive");
        *error = QStringLiteral("member failed");
        return false;
    }
};

TEST_F(LyricsSaveVmk, EmptyPackageWritesBothFlagsZeroAndReopensWithThePassword)
{
    TLyricsSaveInput in;
    int lastPercent = -1;
    ASSERT_EQ(SaveVmkText(target, work, in, packer, [&](int p) { lastPercent = p; }), kSaveOk);
    EXPECT_GE(lastPercent, 0); // the packing reported its progress
    const QString out = root.filePath("out");
    QString error;
    ASSERT_TRUE(UnzipPackage(target, kVmkPassword, out, &error)) << error.toStdString();
    const QByteArray header = get(QDir(out).filePath(kVmkHeaderMember));
    ASSERT_EQ(header.size(), VmkLayout::kSize);
    VMK_HEADER h;
    ASSERT_TRUE(DecodeVmkHeader(header, h));
    EXPECT_FALSE(h.HasSyncLyrics);
    EXPECT_FALSE(h.HasChords);
    EXPECT_EQ(header[0], 'T');
    // With no lyrics or chords the member still carries its UTF-8 byte order mark and both blocks.
    EXPECT_EQ(get(QDir(out).filePath("vmk_syn.vtx")),
              "\xEF\xBB\xBF<VL5SYNCT>0||/<VL5SYNCT><VL5CHORD>0||/<VL5CHORD>");
    EXPECT_EQ(get(QDir(out).filePath("track1.wav")), QByteArray(1000, 'w'));
    // Hidden files are listed too, so a leftover with a dot name would show; the work and out
    // folders do not count.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.vmk"});
}

TEST_F(LyricsSaveVmk, LyricsSetTheFlags)
{
    TLyricsSaveInput in;
    in.lyrics = {{100, "la"}};
    in.chords = {{100, "C"}};
    ASSERT_EQ(SaveVmkText(target, work, in, packer), kSaveOk);
    VMK_HEADER h;
    // Read from the work folder, not the package: the save also updates the unpacked header.
    ASSERT_TRUE(DecodeVmkHeader(get(QDir(work).filePath(kVmkHeaderMember)), h));
    EXPECT_TRUE(h.HasSyncLyrics);
    EXPECT_TRUE(h.HasChords);
}

TEST_F(LyricsSaveVmk, FailuresLeaveThePackageByteIdentical)
{
    FailingPacker failing;
    EXPECT_EQ(SaveVmkText(target, work, {}, failing), kSaveFailed);
    EXPECT_EQ(get(target), "the old package");
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.vmk"});

    // A header of any other size is not written.
    const QString headerPath = QDir(work).filePath(kVmkHeaderMember);
    // One byte short and with the real packer, so the refusal comes from the header, not from
    // packing.
    const QByteArray shortHeader(VmkLayout::kSize - 1, 'h');
    put(headerPath, shortHeader);
    EXPECT_EQ(SaveVmkText(target, work, {}, packer), kSaveFailed);
    EXPECT_EQ(get(headerPath), shortHeader);
    EXPECT_EQ(get(target), "the old package");
}

TEST(ProtectedLyricsInstall, TheLoaderIsInstalled)
{
    // The loader is process-wide, so the earlier one is put back at the end for later tests.
    ProtectedLyricsLoader *before = CurrentProtectedLyricsLoader();
    InstallProtectedLyricsLoader();
    ProtectedLyricsLoader *loader = CurrentProtectedLyricsLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->midiLyricCount(QStringLiteral("/no/such/file.kar"), nullptr, nullptr), 0);
    LyricModel model;
    EXPECT_FALSE(loader->loadLyrics(QStringLiteral("/no/such/file.mp3"), model));
    EXPECT_FALSE(loader->loadChords(QStringLiteral("/no/such/file.mp3"), model));
    SetProtectedLyricsLoader(before);
}

} // namespace
