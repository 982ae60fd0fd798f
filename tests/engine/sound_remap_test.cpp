// The sound remap file: entries at their block offsets, what a short or
// missing file gives, targets that keep the song's value, and the lookup the
// mixer calls.

#include "engine/mixer/sound_remap.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A remap file of unused bytes with entries written at given offsets.
class RemapFile {
public:
    RemapFile() : bytes_(kSoundRemapFileSize, static_cast<char>(0xFF)) {}
    void put(int offset, int srcProgram, int srcBank, int dstProgram, int dstBank)
    {
        bytes_[offset] = static_cast<char>(srcProgram);
        bytes_[offset + 1] = static_cast<char>(srcBank);
        bytes_[offset + 2] = static_cast<char>(dstProgram);
        bytes_[offset + 3] = static_cast<char>(dstBank);
    }
    const QByteArray &bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

int program(quint16 r)
{
    return r & 0xFF;
}
int bank(quint16 r)
{
    return r >> 8;
}

class SoundRemap : public ::testing::Test {
protected:
    void TearDown() override { ResetSoundRemap(); }
};

} // namespace

TEST_F(SoundRemap, EntriesAtTheirBlockOffsets)
{
    RemapFile f;
    f.put(0, 1, 0, 10, 1);              // melodic entry 0
    f.put(256 * 7, 2, 0, 20, 2);        // melodic entry 7
    f.put(256 * 94, 3, 0, 30, 3);       // melodic entry 94
    f.put(24320, 4, 0, 40, 4);          // melodic entry 95
    f.put(24320 + 4 * 31, 5, 0, 50, 5); // melodic entry 126
    f.put(128, 0, 0, 25, 0);            // drum entry 0 (on the drum channel)
    f.put(256 * 3 + 128, 16, 0, 17, 0); // drum entry 3
    f.put(24448 + 4, 40, 0, 41, 0);     // drum entry 96
    // Bytes a block overwrites later are ignored: block 0's tail (entries
    // 1-31) is replaced by blocks 1 to 31.
    f.put(4 * 3, 9, 9, 99, 9);
    ASSERT_TRUE(LoadSoundRemapBytes(f.bytes()));

    struct Case {
        int program, bank;
        bool drum;
        int expectProgram, expectBank;
    };
    const Case cases[] = {
        {1, 0, false, 10, 1}, {2, 0, false, 20, 2}, {3, 0, false, 30, 3},
        {4, 0, false, 40, 4}, {5, 0, false, 50, 5}, {0, 0, true, 25, 0},
        {16, 0, true, 17, 0}, {40, 0, true, 41, 0}, {0, 0, false, 0, 0}, // the drum entry is not melodic
        {1, 0, true, 1, 0},                                              // nor the melodic one a drum entry
        {9, 9, false, 9, 9},                                             // overwritten by a later block
        {1, 1, false, 1, 1},                                             // same program, other bank: no entry
    };
    for (const Case &c : cases) {
        const quint16 r = LookupSoundRemap(c.program, c.bank, c.drum);
        EXPECT_EQ(program(r), c.expectProgram) << c.program << "/" << c.bank << " drum " << c.drum;
        EXPECT_EQ(bank(r), c.expectBank) << c.program << "/" << c.bank << " drum " << c.drum;
    }
}

TEST_F(SoundRemap, TargetsOf255KeepTheSongsValue)
{
    RemapFile f;
    f.put(0, 10, 0, 255, 3);
    f.put(256, 11, 0, 12, 255);
    f.put(512, 255, 255, 1, 1); // a source of 255/255 never matches
    ASSERT_TRUE(LoadSoundRemapBytes(f.bytes()));
    EXPECT_EQ(LookupSoundRemap(10, 0, false), quint16(10 | 3 << 8));
    EXPECT_EQ(LookupSoundRemap(11, 0, false), quint16(12 | 0 << 8));
    EXPECT_EQ(LookupSoundRemap(255, 255, false), quint16(255 | 255 << 8));
}

TEST_F(SoundRemap, AShortMissingOrUnreadFileGivesNoRemap)
{
    RemapFile f;
    f.put(0, 1, 0, 10, 1);
    ASSERT_TRUE(LoadSoundRemapBytes(f.bytes()));
    ASSERT_EQ(program(LookupSoundRemap(1, 0, false)), 10);

    // One byte short: nothing of it is used, and the old tables are gone.
    EXPECT_FALSE(LoadSoundRemapBytes(f.bytes().left(kSoundRemapFileSize - 1)));
    EXPECT_EQ(LookupSoundRemap(1, 0, false), quint16(1));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sremap.ini"));
    EXPECT_FALSE(LoadSoundRemap(path)); // missing
    EXPECT_EQ(LookupSoundRemap(1, 0, false), quint16(1));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.bytes() + QByteArray(100, 'x')); // longer than needed: the rest is ignored
    out.close();
    EXPECT_TRUE(LoadSoundRemap(path));
    EXPECT_EQ(LookupSoundRemap(1, 0, false), quint16(10 | 1 << 8));
}

TEST_F(SoundRemap, ArgumentsOutsideMidiRangeComeBackUnchanged)
{
    RemapFile f;
    f.put(0, 1, 0, 10, 1);
    ASSERT_TRUE(LoadSoundRemapBytes(f.bytes()));
    EXPECT_EQ(LookupSoundRemap(129, 0, false), quint16(129));
    EXPECT_EQ(LookupSoundRemap(1, 200, false), quint16(1 | 200 << 8));
}
