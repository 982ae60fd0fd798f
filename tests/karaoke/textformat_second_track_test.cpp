// The second track of Mp3+ files, kept in a GEOB frame.

#include "audio/audio_api.h"
#include "audio/pcm_files.h"
#include "karaoke/textformats/id3_tag.h"
#include "karaoke/textformats/second_track.h"
#include "textformat_fixture.h"

namespace {

// A mono 16-bit PCM WAV of `frames` frames of a square wave.
QByteArray wavBytes(int frames)
{
    std::vector<qint16> pcm;
    for (int i = 0; i < frames; ++i)
        pcm.push_back((i / 50) % 2 ? 8000 : -8000);
    return audio::wavFile(pcm, 44100, 1);
}

// An ID3v2 tag (v2.3 unless `major` says 4) with a GEOB frame whose object
// "WAIMP3" carries `object` 269 bytes after its first character, then some
// audio frames. The frame size is plain in v2.3 and syncsafe in v2.4.
QByteArray mp3PlusFile(const QByteArray &object, qint64 claimedSize = -1, int major = 3)
{
    QByteArray data = QByteArray(4, '\0') + "WAIMP3";
    data.append(QByteArray(4 + 269 - data.size(), '\0'));
    data += object;
    const quint32 size = claimedSize < 0 ? quint32(data.size()) : quint32(claimedSize);
    const QByteArray sizeBytes = major == 4 ? UInt32ToSyncsafe(size) : UInt32ToBytesBE(size);
    const QByteArray frame = "GEOB" + sizeBytes + QByteArray(2, '\0') + data;
    const QByteArray tag = "ID3" + QByteArray(1, char(major)) + QByteArray(2, '\0') +
                           UInt32ToSyncsafe(quint32(frame.size())) + frame;
    return tag + QByteArray::fromHex("FFFB9064") + QByteArray(400, 'a');
}

class SecondTrack : public TextFormatTest {
protected:
    void SetUp() override
    {
        TextFormatTest::SetUp();
        audio::setManualClock(true);
        ASSERT_TRUE(audio::init(0, 44100, 0));
    }
    void TearDown() override
    {
        DropSecondTrackData();
        audio::free();
        TextFormatTest::TearDown();
    }
};

TEST_F(SecondTrack, ObjectOpensAsATempoStream)
{
    const QByteArray wav = wavBytes(4410);
    const QString song = write("plus.mp3", mp3PlusFile(wav));
    QByteArray bytes;
    EXPECT_EQ(Read_Geob_Frame(song, bytes), wav);
    const AudioHandle track = LoadMp3PlusTrack(song);
    ASSERT_NE(track, 0u);
    EXPECT_EQ(SecondTrackData, wav);
    audio::ChannelInfo info;
    ASSERT_TRUE(audio::channelGetInfo(track, info));
    EXPECT_EQ(info.freq, 44100u);
    audio::streamFree(track);
    DropSecondTrackData();
    EXPECT_TRUE(SecondTrackData.isEmpty());
}

// A frame over 127 bytes is read whole in both versions: its size is a plain
// number in v2.3 and syncsafe in v2.4.
TEST_F(SecondTrack, FrameSizeByTheTagVersion)
{
    const QByteArray object(300 - 273, 'o'); // a GEOB frame of 300 bytes
    const QByteArray wav = wavBytes(44100);
    QByteArray bytes;
    for (int major : {3, 4}) {
        SCOPED_TRACE(major);
        EXPECT_EQ(Read_Geob_Frame(write("v.mp3", mp3PlusFile(object, -1, major)), bytes), object);
        EXPECT_EQ(Read_Geob_Frame(write("big.mp3", mp3PlusFile(wav, -1, major)), bytes), wav);
    }
    // A v2.3 tag whose writer gave the frame a syncsafe size: read as plain,
    // it runs past the tag, so the syncsafe reading holds.
    QByteArray v24Way = mp3PlusFile(wav, -1, 3);
    v24Way.replace(14, 4, UInt32ToSyncsafe(quint32(273 + wav.size())));
    EXPECT_EQ(Read_Geob_Frame(write("v24way.mp3", v24Way), bytes), wav);
}

TEST_F(SecondTrack, SmallOrImpossibleObjectsOpenNothing)
{
    // Exactly 1,024 bytes: no second track.
    EXPECT_EQ(LoadMp3PlusTrack(write("small.mp3", mp3PlusFile(QByteArray(1024, 'x')))), 0u);
    EXPECT_EQ(SecondTrackData.size(), 1024);
    // A frame size far past the end of the file gives nothing.
    QByteArray bytes;
    EXPECT_TRUE(Read_Geob_Frame(write("huge.mp3", mp3PlusFile(wavBytes(1000), 200000000)), bytes).isEmpty());
    // A frame size that ends before the object starts gives nothing.
    EXPECT_TRUE(Read_Geob_Frame(write("tiny.mp3", mp3PlusFile(wavBytes(1000), 100)), bytes).isEmpty());
    // No GEOB frame, or no object name.
    EXPECT_TRUE(Read_Geob_Frame(write("none.mp3", QByteArray(5000, 'a')), bytes).isEmpty());
    QByteArray unnamed = mp3PlusFile(wavBytes(1000));
    unnamed.replace("WAIMP3", "OTHER!");
    EXPECT_TRUE(Read_Geob_Frame(write("unnamed.mp3", unnamed), bytes).isEmpty());
}

} // namespace
