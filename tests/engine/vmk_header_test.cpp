// The multitrack header record: byte layout, text rules and markers.

#include "engine/multitrack/vmk_header.h"

#include <gtest/gtest.h>

namespace {

using namespace VmkLayout;

bool allZero(const QByteArray &bytes, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (bytes.at(i) != 0)
            return false;
    }
    return true;
}

VMK_HEADER sampleHeader()
{
    VMK_HEADER h;
    h.Title = QString(255, QLatin1Char('T'));
    h.Artist = QStringLiteral("Artist Name");
    h.Author = QStringLiteral("Writer");
    h.GenNote = QStringLiteral("Note");
    h.Key = QStringLiteral("Bbm7");
    h.MainTrack = QStringLiteral("voice.wav");
    h.MarkerNames[1] = QStringLiteral("Chorus");
    h.MarkerPositions[1] = 61'000;
    h.MarkerNames[2] = QStringLiteral("Never");
    h.MarkerPositions[2] = -5;
    h.MarkerNames[4] = QString(16, QLatin1Char('M'));
    h.MarkerPositions[4] = 120'500;
    h.NotTransposedMask = 5;
    h.HasSyncLyrics = true;
    return h;
}

TEST(VmkHeader, LayoutOfTheRecord)
{
    const QByteArray b = EncodeVmkHeader(sampleHeader());
    ASSERT_EQ(b.size(), 6597);
    // A full title has no terminator; the artist starts right after it.
    EXPECT_EQ(b.mid(kTitle, 255), QByteArray(255, 'T'));
    EXPECT_EQ(b.mid(kArtist, 12), QByteArray("Artist Name\0", 12));
    EXPECT_EQ(b.mid(kKey, 4), QByteArray("Bbm7"));
    EXPECT_EQ(b.mid(kMainTrack, 10), QByteArray("voice.wav\0", 10));
    EXPECT_TRUE(allZero(b, kReserved1, kTrackNames + 16 * 255)); // reserved texts and track names
    EXPECT_TRUE(allZero(b, kMarkerNames, kMarkerNames + 16));    // unused slot 0
    EXPECT_EQ(b.mid(kMarkerNames + 16, 7), QByteArray("Chorus\0", 7));
    EXPECT_EQ(b.mid(kMarkerNames + 4 * 16, 16), QByteArray(16, 'M'));
    EXPECT_EQ(b.mid(kMarkerPositions + 4, 4), QByteArray("\x48\xEE\x00\x00", 4)); // 61,000
    EXPECT_EQ(b.mid(kMarkerPositions + 8, 4), QByteArray("\xFB\xFF\xFF\xFF", 4)); // -5
    EXPECT_EQ(b.mid(kNotTransposedMask, 4), QByteArray("\x05\x00\x00\x00", 4));
    EXPECT_TRUE(allZero(b, kReservedWords, kHasSyncLyrics));
    EXPECT_EQ(b.mid(kHasSyncLyrics, 2), QByteArray("\xFF\xFF", 2));
    EXPECT_EQ(b.mid(kHasChords, 2), QByteArray("\0\0", 2));
    EXPECT_TRUE(allZero(b, kReservedTail, kSize));
}

TEST(VmkHeader, RoundTrip)
{
    const VMK_HEADER h = sampleHeader();
    QStringList changed;
    const QByteArray b = EncodeVmkHeader(h, &changed);
    EXPECT_TRUE(changed.isEmpty());
    VMK_HEADER back;
    ASSERT_TRUE(DecodeVmkHeader(b, back));
    EXPECT_EQ(back, h);
    EXPECT_EQ(back.Title.size(), 255);
    EXPECT_EQ(back.Key, "Bbm7");

    VMK_HEADER flags;
    flags.HasChords = true;
    ASSERT_TRUE(DecodeVmkHeader(EncodeVmkHeader(flags), back));
    EXPECT_FALSE(back.HasSyncLyrics);
    EXPECT_TRUE(back.HasChords);
}

TEST(VmkHeader, ReaderTextRules)
{
    QByteArray b = EncodeVmkHeader(VMK_HEADER{});
    // Trailing blanks go; bytes after the first zero are not part of the text.
    b.replace(kTitle, 9, QByteArray("Song  \0xy", 9));
    b.replace(kArtist, 5, QByteArray("Caf\xE9 ", 5)); // Windows-1252
    b.replace(kKey, 4, QByteArray("C \0D", 4));
    VMK_HEADER h;
    ASSERT_TRUE(DecodeVmkHeader(b, h));
    EXPECT_EQ(h.Title, "Song");
    EXPECT_EQ(h.Artist, QString::fromUtf8("Café"));
    EXPECT_EQ(h.Key, "C");
    // Flags: anything but zero reads as set.
    b[kHasChords] = 1;
    ASSERT_TRUE(DecodeVmkHeader(b, h));
    EXPECT_TRUE(h.HasChords);

    EXPECT_FALSE(DecodeVmkHeader(b.left(kSize - 1), h));
}

// Every text field reads as quick-list names do: UTF-8 when its bytes are
// valid UTF-8, else Windows-1252; a leading U+FEFF stays part of the text.
TEST(VmkHeader, TextFieldsAsStoredTexts)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"UTF-8", "\xD0\x93\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x81", QString::fromUtf8("Голос")},
        {"Windows-1252", "Voz \xF1\x80", QString::fromUtf8("Voz ñ€")},
        {"leading U+FEFF", QByteArray("\xEF\xBB\xBF") + "Bass", QString(QChar(0xFEFF)) + "Bass"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b = EncodeVmkHeader(VMK_HEADER{});
        b.replace(kTitle, c.bytes.size(), c.bytes);
        b.replace(kTrackNames + 15 * kTextWidth, c.bytes.size(), c.bytes);
        b.replace(kMarkerNames + 9 * kMarkerNameWidth, c.bytes.size(), c.bytes);
        VMK_HEADER h;
        ASSERT_TRUE(DecodeVmkHeader(b, h));
        EXPECT_EQ(h.Title, c.text);
        EXPECT_EQ(h.TrackNames[15], c.text);
        EXPECT_EQ(h.MarkerNames[9], c.text);
    }
}

// A record whose transposition mask has bits past the sixteenth track (a
// fuzzing input had 0x2EE00000 there) reads as the tracks' bits only, so it
// writes back and reads as the same header.
TEST(VmkHeader, MaskBitsPastTheLastTrackAreDropped)
{
    QByteArray b = EncodeVmkHeader(VMK_HEADER{});
    b.replace(kNotTransposedMask, 4, QByteArray("\x05\x80\xE0\x2E", 4));
    VMK_HEADER h;
    ASSERT_TRUE(DecodeVmkHeader(b, h));
    EXPECT_EQ(h.NotTransposedMask, 0x8005u);
    VMK_HEADER back;
    ASSERT_TRUE(DecodeVmkHeader(EncodeVmkHeader(h), back));
    EXPECT_EQ(back, h);
}

TEST(VmkHeader, WriterReportsTextsItCannotHold)
{
    VMK_HEADER h;
    h.Title = QString::fromUtf8("Café");
    h.Artist = QString::fromUtf8("歌手");
    h.GenNote = QString(300, QLatin1Char('n'));
    h.MarkerNames[3] = QStringLiteral("A name over sixteen");
    QStringList changed;
    const QByteArray b = EncodeVmkHeader(h, &changed);
    EXPECT_EQ(changed, QStringList({"Artist", "GenNote", "MarkerNames[3]"}));
    EXPECT_EQ(b.mid(kTitle, 5), QByteArray("Caf\xE9\0", 5));
    EXPECT_EQ(b.mid(kGenNote, 255), QByteArray(255, 'n'));
    EXPECT_EQ(b.at(kKey), 0); // the note did not run into the key
    EXPECT_EQ(b.mid(kMarkerNames + 3 * 16, 16), QByteArray("A name over sixt"));
    // Texts whose Windows-1252 bytes would read back as another text: a
    // leading "\u00ef\u00bb\u00bf" (a fuzzing input) as a byte-order mark,
    // "\u00c3\u00a9" as the UTF-8 of "\u00e9".
    VMK_HEADER lookalikes;
    lookalikes.Title = QStringLiteral("\u00ef\u00bb\u00bfAm");
    lookalikes.Author = QStringLiteral("Caf\u00c3\u00a9");
    lookalikes.Key = QStringLiteral("Am");
    changed.clear();
    EncodeVmkHeader(lookalikes, &changed);
    EXPECT_EQ(changed, QStringList({"Title", "Author"}));
    // Bits 16 to 31 of the mask are never written.
    h.NotTransposedMask = 0xFFFFFFFF;
    EXPECT_EQ(EncodeVmkHeader(h).mid(kNotTransposedMask, 4), QByteArray("\xFF\xFF\x00\x00", 4));
}

TEST(VmkHeader, MarkersFromUsedSlots)
{
    const QList<VmkMarker> markers = VmkHeaderMarkers(sampleHeader());
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0].name, "Chorus");
    EXPECT_EQ(markers[0].positionMs, 61'000);
    EXPECT_EQ(markers[1].name, QString(16, QLatin1Char('M')));
    EXPECT_EQ(markers[1].positionMs, 120'500);
}

} // namespace
