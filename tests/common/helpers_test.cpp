// Text helpers, the Windows-1252 codec, the multitrack flag masks and paths.

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Compares text, codec, mask and path helpers with literal results, mostly through tables of input
// and expected output. The text and codec checks pass everything in and out through arguments. The
// player-state and path checks work on globals instead, so the order of calls matters there: bits
// are created before they are marked, and paths are set up before folders are made. Those tests
// also put back or free part of what they changed.
TEST(SplitString, Rules)
{
    struct Case {
        QString text;
        QStringList fields;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {",", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"say \"\"hi\"\"\",b", {"say \"hi\"", "b"}},
        {" a , b ", {" a ", " b "}},
        {"\"x\"y,z", {"x", "y", "z"}},
        {"\"open,end", {"open,end"}},
        {"a|b|", {"a|b|"}}, // only the delimiter splits
    };
    for (const Case &c : cases) {
        // The list starts with an old entry, so a call that appended to it instead of replacing
        // its content would fail in each row.
        QStringList out{"stale"};
        SplitString(',', c.text, out);
        EXPECT_EQ(out, c.fields) << c.text.toStdString();
    }
    QStringList out;
    SplitString('|', "1|ciao|", out);
    EXPECT_EQ(out, QStringList({"1", "ciao", ""}));
}

TEST(Helpers, FormatMinSec)
{
    // Minutes are not carried into hours: 7500 seconds is 125 * 60, shown as "125:00".
    const std::pair<qint64, const char *> cases[] = {
        {0, "00:00"}, {5, "00:05"}, {200, "03:20"}, {3600, "60:00"}, {7500, "125:00"}};
    for (auto [s, text] : cases)
        EXPECT_EQ(FormatMinSec(s), text);
}

TEST(Helpers, TextQueries)
{
    QString r;
    CleanNameText("  \"Hello\", World*", ",", r);
    EXPECT_EQ(r, "Hello World");
    // A star between letters becomes a space, while one at the end leaves nothing behind once the
    // outer blanks are trimmed.
    CleanNameText("A*B\r\n", "", r);
    EXPECT_EQ(r, "A B");
    CleanNameText("Name*", "", r);
    EXPECT_EQ(r, "Name");

    FoldAccents(QString::fromUtf8("È l'_(uno) à"), false, r);
    EXPECT_EQ(r, "eluno"
                 "a");
    // With true, a run of separators becomes one space: the three marks between "l" and "uno" give
    // "l uno". With false they all vanish.
    FoldAccents(QString::fromUtf8("È l'_(uno) à"), true, r);
    EXPECT_EQ(r, "e l uno a");

    EXPECT_EQ(CountCharInText("a", "banana"), 3);
    // The first argument must be a single character. "an" occurs twice in "banana" and still
    // counts as 0.
    EXPECT_EQ(CountCharInText("an", "banana"), 0);

    EXPECT_FALSE(IsValidEmail("a@b.c"));
    EXPECT_TRUE(IsValidEmail("ab@c.it"));
    EXPECT_FALSE(IsValidEmail("a@b@c.it"));
    EXPECT_FALSE(IsValidEmail("ab@cd?.it"));
    EXPECT_FALSE(IsValidEmail("ab@cd/.it"));
    EXPECT_FALSE(IsValidEmail("ab@cd&.it"));
    EXPECT_FALSE(IsValidEmail("abc@defit"));

    EXPECT_EQ(ClampFloat(5, 0, 3), 3);
    EXPECT_EQ(ClampFloat(-1, 0, 3), 0);
    // A NaN compares false with both limits, so plain comparisons would let it through. The lower
    // limit is expected.
    EXPECT_EQ(ClampFloat(std::nanf(""), 0, 3), 0);
}

TEST(AnsiCodec, BothWays)
{
    const QByteArray ansi("caf\xE9 \x80 \x93x\x94");
    const QString text = DecodeAnsi(ansi);
    EXPECT_EQ(text, QString::fromUtf8("café € “x”"));
    bool ok = false;
    EXPECT_EQ(EncodeAnsi(text, &ok), ansi);
    EXPECT_TRUE(ok);

    // Cyrillic has no Windows-1252 byte: reported, and a "?" in its place.
    EXPECT_EQ(EncodeAnsi(QString::fromUtf8("aЖb"), &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(FitsAnsi(QString::fromUtf8("Ж")));

    EXPECT_TRUE(IsValidUtf8(QByteArray("caf\xC3\xA9")));
    // In UTF-8 the byte E9 opens a three-byte sequence, but a space follows it here, so the text
    // is invalid and the decoder below falls back to the ANSI reading.
    EXPECT_FALSE(IsValidUtf8(ansi));
    // The literal is split because a hex escape takes as many hex digits as follow, and "caf"
    // would be read as part of \xBF. The three leading bytes are a byte order mark, absent from
    // the result.
    EXPECT_EQ(DecodeUtf8OrAnsi("\xEF\xBB\xBF"
                               "caf\xC3\xA9"),
              QString::fromUtf8("café"));
    EXPECT_EQ(DecodeUtf8OrAnsi(ansi), text);
}

TEST(PlayerState, MaskToFlags)
{
    // With zeroBased, bit n goes to index n, otherwise to index n + 1. Mask 0b101 has bits 0 and
    // 2, so it sets 0 and 2, or 1 and 3.
    struct Case {
        quint32 mask;
        bool zeroBased;
        std::vector<int> on; // indexes expected true
    };
    const Case cases[] = {
        {0, true, {}},
        {0xFFFF, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {0xFFFF, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {0b101, true, {0, 2}},
        {0b101, false, {1, 3}},
        // Above 65,535: bit 15 takes 32,768 and the remainder goes on down,
        // so 65,536 sets every flag.
        {65536, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {65536 + 32768, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case &c : cases) {
        // Seventeen slots hold sixteen flags in either numbering: index 16 stays false when
        // zero-based, index 0 when one-based.
        bool flags[17];
        std::fill(std::begin(flags), std::end(flags), false);
        MaskToFlags(c.mask, flags, 17, c.zeroBased);
        for (int i = 0; i < 17; ++i) {
            const bool expected = std::find(c.on.begin(), c.on.end(), i) != c.on.end();
            EXPECT_EQ(flags[i], expected) << "mask " << c.mask << " index " << i;
        }
        // Larger masks cannot come back: 65,536 sets the same flags as 65,535, so the two can't be
        // told apart afterwards.
        if (c.mask <= 0xFFFF) {
            EXPECT_EQ(FlagsToMask(flags, 17, c.zeroBased), c.mask);
        }
    }
    // A short array is never written past its end.
    bool four[4] = {};
    // One-based numbering leaves room for bits 0 to 2 only, at indexes 1 to 3.
    MaskToFlags(0xFFFF, four, 4, false);
    EXPECT_TRUE(four[1] && four[2] && four[3]);
    EXPECT_FALSE(four[0]);
}

TEST(PlayerState, PlayedSongsAndListFlags)
{
    CreatePlayedSongBits();
    // 20,000,000 is the highest number kept. A mark above it or below zero is ignored, and asking
    // about it gives false.
    PlayedSongBits->mark(20000000);
    PlayedSongBits->mark(20000001);
    PlayedSongBits->mark(-5);
    EXPECT_TRUE(PlayedSongBits->isPlayed(20000000));
    EXPECT_FALSE(PlayedSongBits->isPlayed(20000001));
    EXPECT_FALSE(PlayedSongBits->isPlayed(-5));
    FreePlayedSongBits();

    // Negative list numbers such as -2 are valid here, while 43 is out of range and its set is
    // dropped.
    ListLoop.set(-2, true);
    ListLoop.set(43, true);
    EXPECT_TRUE(ListLoop.get(-2));
    EXPECT_FALSE(ListLoop.get(43));
    ResetPlayerState();
    EXPECT_FALSE(ListLoop.get(-2));
    EXPECT_EQ(CurrentMedia.tipo, mftnone);
    EXPECT_EQ(CurrentMedia.OvTone, 255);
}

TEST(Paths, DataFoldersAndLookups)
{
    SetupDataPaths(false);
    EXPECT_TRUE(DataFolder.endsWith("/Documents/Vonlira Gold"));
    ASSERT_TRUE(CreateDataFolders(false));
    for (const QString &f :
         {ExportedSongsFolder, StoreFolder, DatabaseFolder, TempFolder, ImportedSongsFolder, HistoryFolder})
        EXPECT_TRUE(QDir(f).exists()) << f.toStdString();
    EXPECT_EQ(DatabaseFile, DatabaseFolder + "/VONLIRA.VLMDB");

    ASSERT_TRUE(WriteFileAtomic(TempFolder + "/Song.MP3", "x"));
    ASSERT_TRUE(WriteFileAtomic(TempFolder + "/SONG.Cdg", "g"));
    // The look-up ignores case but returns the name as spelled on disk.
    EXPECT_EQ(FindFileBeside(TempFolder + "/Song.MP3", ".cdg"), TempFolder + "/SONG.Cdg");
    EXPECT_EQ(FindFileBeside(TempFolder + "/Song.MP3", ".lrc"), QString());

    EXPECT_EQ(NativePath("C:\\Music\\a.kar"), "/Music/a.kar");
    EXPECT_EQ(NativePath("/home/x.mp3"), "/home/x.mp3");

    // The temp folder goes; nothing else is ever removed.
    EXPECT_TRUE(DeleteTempFolder());
    EXPECT_FALSE(QDir(TempFolder).exists());
    // TempFolder is a global, so it is pointed at another folder for the refusal and then put
    // back.
    const QString keep = TempFolder;
    TempFolder = StoreFolder;
    EXPECT_FALSE(DeleteTempFolder());
    EXPECT_TRUE(QDir(StoreFolder).exists());
    TempFolder = keep;
}

} // namespace
