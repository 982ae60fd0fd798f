// The pre-listening player: the cue captions, MoveCue's steps and limits,
// seeks clamped to the stream, the cue taken from the position, the key of
// the next song, and a file that does not open.

#include "player_fixture.h"

#include "common/player_state.h"
#include "engine/player/preview_player.h"

#include <QFileInfo>

using namespace playertest;

namespace {

// Opens the announced song on the preview stream. That stream is not among those the base TearDown
// frees, so it is freed here first, while the device is still open.
class PreviewPlayer : public PlayerTest {
protected:
    void TearDown() override
    {
        FreePreviewStream();
        PlayerTest::TearDown();
    }
    // The next song is a WAV of `seconds`, opened on the preview stream.
    void openNext(double seconds, qint32 startMs = 0)
    {
        const QString name = QStringLiteral("next%1.wav").arg(seconds);
        // A file of the same length is reused, so a test may call this in a loop. The length is
        // part of the name: 5.0 gives next5.wav.
        NextMedia.filename = QFileInfo::exists(songPath(name)) ? songPath(name) : wavSong(name, seconds);
        NextMedia.tipo = mftAudio;
        OpenPreviewStream(startMs);
        ASSERT_NE(PreviewChannel, 0u);
    }
    static double previewSeconds()
    {
        return audio::channelBytes2Seconds(PreviewChannel,
                                           audio::channelGetPosition(PreviewChannel, audio::PosByte));
    }
};

// Minutes are not carried into hours, so 6000000 ms reads as 100 minutes, and the field grows
// beyond two digits. A negative time is shown as zero.
TEST(CueTime, CaptionsAreMinutesSecondsAndMilliseconds)
{
    EXPECT_EQ(FormatCueTime(0), QStringLiteral("00:00:000"));
    EXPECT_EQ(FormatCueTime(1250), QStringLiteral("00:01:250"));
    EXPECT_EQ(FormatCueTime(61005), QStringLiteral("01:01:005"));
    EXPECT_EQ(FormatCueTime(6000000), QStringLiteral("100:00:000"));
    EXPECT_EQ(FormatCueTime(-5), QStringLiteral("00:00:000"));
}

// A cue between two multiples goes to the nearest one in the direction of the step: 1234 becomes
// 1250 or 1200. A cue already on a multiple moves a whole step, 1200 to 1150. Results are held
// between 0 and the song's 5000 ms. A step of 0 leaves the cue at 1234 but still captions it NO
// CUE.
TEST_F(PreviewPlayer, MoveCueStepsToTheNeighbouringMultiple)
{
    openNext(5.0);
    struct Case {
        qint32 cue, step, expected;
        const char *caption;
    };
    const Case cases[] = {
        {1234, 50, 1250, "00:01:250"}, {1234, -50, 1200, "00:01:200"}, {1200, -50, 1150, "00:01:150"},
        {1200, 50, 1250, "00:01:250"}, {30, -50, 0, "NO CUE"},         {0, -50, 0, "NO CUE"},
        {0, 50, 50, "00:00:050"},      {4990, 50, 5000, "00:05:000"},  {5000, 50, 5000, "00:05:000"},
        {1234, 0, 1234, "NO CUE"},
    };
    for (const Case &c : cases) {
        CueStartMs = c.cue;
        QString caption;
        MoveCue(c.step, caption);
        EXPECT_EQ(CueStartMs, c.expected) << c.cue << " " << c.step;
        EXPECT_EQ(caption, QString::fromLatin1(c.caption)) << c.cue << " " << c.step;
    }
    // The pre-listening position follows the cue.
    CueStartMs = 1234;
    QString caption;
    MoveCue(50, caption);
    EXPECT_NEAR(previewSeconds(), 1.25, 0.001);
}

// The length of the song limits the cue, and without a stream there is no length, so the cue is
// dropped instead of being moved.
TEST_F(PreviewPlayer, WithoutAStreamMoveCueClearsTheCue)
{
    CueStartMs = 1234;
    QString caption;
    MoveCue(50, caption);
    EXPECT_EQ(CueStartMs, 0);
    EXPECT_EQ(caption, QStringLiteral("NO CUE"));
}

// Seeks are relative and in seconds. From 3 s another 3 would pass the end of the 5 s song, so the
// position stops at 4.9 s, which leaves a little to hear. From 1 s, going back 3 lands on 0.
TEST_F(PreviewPlayer, SeeksStayInsideTheSong)
{
    openNext(5.0);
    SeekPreview(3); // 0 -> 3
    EXPECT_NEAR(previewSeconds(), 3.0, 0.001);
    SeekPreview(3); // within the last three seconds: 0.1 s before the end
    EXPECT_NEAR(previewSeconds(), 4.9, 0.001);
    audio::channelSetPosition(PreviewChannel, audio::channelSeconds2Bytes(PreviewChannel, 1.0),
                              audio::PosByte);
    SeekPreview(-3); // within the first three seconds: the start
    EXPECT_NEAR(previewSeconds(), 0.0, 0.001);
}

TEST_F(PreviewPlayer, TheCueIsThePositionOfAnActiveStreamOnly)
{
    // Opened at 2000 ms and played for 500, so the cue taken from the position is 2500, with 2 ms
    // allowed for rounding to frames.
    openNext(5.0, 2000);
    EXPECT_NEAR(previewSeconds(), 2.0, 0.001);
    play(500);
    QString caption;
    SetCueFromPreview(false, caption);
    EXPECT_NEAR(CueStartMs, 2500, 2);
    EXPECT_EQ(caption, FormatCueTime(CueStartMs));

    // Testing the cue plays from it.
    play(500);
    PlayPreviewFromCue();
    EXPECT_NEAR(previewSeconds() * 1000, CueStartMs, 2);

    SetCueFromPreview(true, caption);
    EXPECT_EQ(CueStartMs, 0);
    EXPECT_EQ(caption, QStringLiteral("NO CUE"));

    // A stopped stream has no position worth keeping, so asking for the cue clears the 1500 set
    // here, even though the channel still exists.
    CueStartMs = 1500;
    audio::channelStop(PreviewChannel);
    SetCueFromPreview(false, caption);
    EXPECT_EQ(CueStartMs, 0);
    EXPECT_EQ(caption, QStringLiteral("NO CUE"));
    EXPECT_EQ(PreviewTimeText(), QStringLiteral("00:00:000"));
}

TEST_F(PreviewPlayer, PlayPauseOpensPausesAndResumes)
{
    openNext(5.0);
    // The first toggle pauses because openNext leaves the stream playing. After the stream is
    // freed, the same call opens NextMedia again and plays it.
    EXPECT_EQ(TogglePreviewPlayPause(), audio::StatePaused);
    EXPECT_EQ(TogglePreviewPlayPause(), audio::StatePlaying);
    FreePreviewStream();
    EXPECT_EQ(PreviewChannel, 0u);
    EXPECT_EQ(TogglePreviewPlayPause(), audio::StatePlaying); // opened again
    EXPECT_NE(PreviewChannel, 0u);
}

// The tone of the announced song becomes the stream's pitch in semitones. The value 255 does not
// mean a shift and gives 0. The tone is set before openNext, since each pass checks a newly opened
// stream.
TEST_F(PreviewPlayer, TheNextSongIsHeardInItsOwnKey)
{
    struct Case {
        qint32 ovTone;
        float pitch;
    };
    for (const Case c : {Case{2, 2.0f}, Case{-3, -3.0f}, Case{0, 0.0f}, Case{255, 0.0f}}) {
        NextMedia.OvTone = c.ovTone;
        openNext(3.0);
        float pitch = -99;
        ASSERT_TRUE(audio::channelGetAttribute(PreviewChannel, audio::AttribTempoPitch, pitch));
        EXPECT_FLOAT_EQ(pitch, c.pitch) << c.ovTone;
    }
}

TEST_F(PreviewPlayer, AFileThatDoesNotOpenLeavesNoStream)
{
    NextMedia.filename = songPath(QStringLiteral("missing.wav"));
    NextMedia.tipo = mftAudio;
    OpenPreviewStream(1000);
    EXPECT_EQ(PreviewChannel, 0u);
    // The file is a playable WAV, so it is the PDF kind alone that keeps it from being opened. The
    // seek and the cue playback after it then run without a stream and must leave the time text at
    // zero.
    NextMedia.tipo = mftPdf;
    NextMedia.filename = wavSong(QStringLiteral("a.wav"), 1.0);
    EXPECT_EQ(TogglePreviewPlayPause(), audio::StateStopped);
    EXPECT_EQ(PreviewChannel, 0u);
    SeekPreview(3);
    PlayPreviewFromCue();
    EXPECT_EQ(PreviewTimeText(), QStringLiteral("00:00:000"));
}

} // namespace
