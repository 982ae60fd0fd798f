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

// An ID3v2.3 tag with a GEOB frame whose object "WAIMP3" carries `object`
// 269 bytes after its first character, then some audio frames.
QByteArray mp3PlusFile(const QByteArray &object, qint64 claimedSize = -1)
{
    QByteArray data = QByteArray(4, '\0') + "WAIMP3";
    data.append(QByteArray(4 + 269 - data.size(), '\0'));
    data += object;
    const quint32 size = claimedSize < 0 ? quint32(data.size()) : quint32(claimedSize);
    const QByteArray frame = "GEOB" + UInt32ToSyncsafe(size) + QByteArray(2, '\0') + data;
    const QByteArray tag =
        "ID3" + QByteArray("\x03\0\0", 3) + UInt32ToSyncsafe(quint32(frame.size())) + frame;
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
