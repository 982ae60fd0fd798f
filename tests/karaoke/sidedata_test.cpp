// Side-data helpers: text files of any encoding, AAC sound as ADTS.

#include "audio/pcm_files.h"
#include "karaoke/sidedata/aac_adts.h"
#include "karaoke/sidedata/text_file_reader.h"
#include "test_env.h"
#include "textformat_fixture.h"

namespace {

class SideData : public TextFormatTest {};

TEST_F(SideData, TextFileEncodings)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString text;
    };
    // Byte strings that contain a zero byte are given with their length, as QByteArray would
    // otherwise stop at the first zero. A byte order mark decides the encoding and is left out of
    // the text. "\xC3\x28" is no valid UTF-8 pair, so those bytes are read as Windows-1252.
    const Case cases[] = {
        {"UTF-8 with mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         "caf\u00e9"},
        {"UTF-8", "caf\xC3\xA9", "caf\u00e9"},
        {"plain", "plain text", "plain text"},
        {"Windows-1252", "\xC3\x28 \x80", "\u00c3( \u20ac"},
        {"UTF-16LE",
         QByteArray("\xFF\xFE"
                    "a\0\x16\x04",
                    6),
         "a\u0416"},
        {"UTF-16BE", QByteArray("\xFE\xFF\0a\x04\x16", 6), "a\u0416"},
        {"empty", "", ""},
        // Bytes shaped like UTF-8 that do not decode: Windows-1252, not
        // replacement marks (the first was a fuzzing input).
        {"surrogate-shaped", QByteArray("\xED\xA0\x80\0", 4),
         QString::fromUtf8("\u00ed\u00a0\u20ac") + QChar(0)},
        {"overlong-shaped", "\xC0\xAF", "\u00c0\u00af"},
        {"past U+10FFFF", "\xF5\x80\x80\x80", "\u00f5\u20ac\u20ac\u20ac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadTextFileAutoEncoding(write("t.txt", c.bytes)), c.text);
    }
    // A missing file reads like an empty one, so the result alone cannot tell the two apart.
    EXPECT_EQ(ReadTextFileAutoEncoding(path("missing.txt")), "");
    EXPECT_TRUE(IsWellFormedUtf8(""));
    EXPECT_FALSE(IsWellFormedUtf8("\xC3\x28"));
    EXPECT_FALSE(IsWellFormedUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsWellFormedUtf8("\xED\xA0\x80"));
}

TEST(SideDataAac, ConfigRateIndexAndHeader)
{
    int type = 0, channels = 0, index = 0;
    // The bits are 00010 0100 0010 000: object type 2, rate index 4 and two channels.
    const quint8 config[] = {0x12, 0x10};
    ParseAacConfig(config, 2, type, channels, index);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(index, 4);
    // One byte is too short to hold all three fields, and the results are still 2, 2 and 4.
    ParseAacConfig(config, 1, type, channels, index);
    EXPECT_EQ(std::tuple(type, channels, index), std::tuple(2, 2, 4));
    const quint8 badRate[] = {0x17, 0x90}; // index 15: kept at the default
    ParseAacConfig(badRate, 2, type, channels, index);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(AacSampleRateIndex(48000), 3);
    EXPECT_EQ(AacSampleRateIndex(7350), 12);
    // 44000 is no standard rate; it gets the index of the nearby 44100.
    EXPECT_EQ(AacSampleRateIndex(44000), 4);
    QByteArray header;
    WriteAdtsHeader(header, 200, 2, 2, 4);
    // The length includes the header: 200 + 7 = 207, or 0xCF. Its upper bits give 0x19 in the
    // fifth byte, and its low three bits fill the top of the sixth, 0xFF.
    EXPECT_EQ(header.toHex(), "fff1508019fffc");
    header.clear();
    WriteAdtsHeader(header, 10, 0, 6, 3);
    // Type 0 is written with the same profile bits as type 2. In 0x4d these are 01, followed by
    // rate index 3 and the high bit of six channels.
    EXPECT_EQ(header.toHex(' ').left(8), "ff f1 4d");
}

TEST_F(SideData, AacOfTheCorpusVideo)
{
    SKIP_WITHOUT_CORPUS();
    QByteArray stream;
    ASSERT_TRUE(ExtractAacToAdts(testenv::corpusFile("taglib_blank_video.m4v"), stream));
    ASSERT_GT(stream.size(), 7);
    EXPECT_EQ(quint8(stream[0]), 0xFF);
    EXPECT_EQ(quint8(stream[1]), 0xF1);
    // Every frame's length field leads to the next header.
    qint64 p = 0;
    int frames = 0;
    while (p + 7 <= stream.size()) {
        ASSERT_EQ(quint8(stream[p]), 0xFF);
        // The frame length has 13 bits spread over three bytes: two bits, then eight, then three.
        // It counts the header too.
        const int length =
            ((quint8(stream[p + 3]) & 3) << 11) | (quint8(stream[p + 4]) << 3) | (quint8(stream[p + 5]) >> 5);
        // A frame must hold more than its header. The check also keeps the loop moving, as a
        // length of 0 would never advance.
        ASSERT_GT(length, 7);
        p += length;
        ++frames;
    }
    // The last frame ends exactly at the end of the stream, with no bytes left over.
    EXPECT_EQ(p, stream.size());
    EXPECT_GT(frames, 1);
}

TEST_F(SideData, NotAacGivesNothing)
{
    // Old content shows that a failed call empties the output and does not leave earlier sound in
    // it.
    QByteArray stream = "stale";
    EXPECT_FALSE(ExtractAacToAdts(path("missing.m4v"), stream));
    EXPECT_TRUE(stream.isEmpty());
    // A PCM WAV: an audio stream, but not AAC.
    const QByteArray wav = audio::wavFile(std::vector<qint16>(2048, 0), 44100, 1);
    EXPECT_FALSE(ExtractAacToAdts(write("pcm.wav", wav), stream));
    EXPECT_FALSE(ExtractAacToAdts(write("text.m4v", "not a video"), stream));
}

} // namespace
