// Channel switching of the mixer and the channel detail's values and texts
// (no stream: the levels alone).

#include "common/options.h"
#include "common/player_state.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/playing_song.h"
#include "shell/mainwindow/channel_switching.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a MIDI song with sixteen channels at level 100. Levels, player state and streams
// are globals, so they are reset both before and after a test to keep one case from leaking into
// the next.
class ChannelSwitching : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        ResetPlayerState();
        StageStreams() = SongStreams();
        ResetMixerChannels();
        // The tests treat 100 as "on" and 0 as "off", so the levels are set outright rather than
        // left to whatever the reset gives.
        for (int i = 0; i < 16; ++i)
            ChannelLevel.set(i, 100);
        CurrentMedia.tipo = mftMidi;
    }
    void TearDown() override
    {
        ResetMixerChannels();
        ResetPlayerState();
        StageStreams() = SongStreams();
    }
    static QList<int> levels()
    {
        QList<int> out;
        for (int i = 0; i < 16; ++i)
            out << ChannelLevel.get(i);
        return out;
    }
    // Builds the expected levels for a solo: the listed zero-based channels at 100 and the rest at
    // 0.
    static QList<int> only(std::initializer_list<int> on)
    {
        QList<int> out(16, 0);
        for (int i : on)
            out[i] = 100;
        return out;
    }
};

TEST_F(ChannelSwitching, SoloTwiceTurnsEveryChannelOnAgain)
{
    SoloChannel(4);
    EXPECT_EQ(levels(), only({4}));
    SoloChannel(4);
    EXPECT_EQ(levels(), QList<int>(16, 100));
    for (int i = 0; i < 16; ++i)
        ChannelLevel.set(i, 0);
    // The decision rests on the other channels, not on whether channel 2 itself sounds. With all
    // sixteen at 0 the others already count as silenced, so this call restores everything instead
    // of leaving channel 2 alone.
    SoloChannel(2); // every other channel is off already
    EXPECT_EQ(levels(), QList<int>(16, 100));
}

TEST_F(ChannelSwitching, ToggleBassAndDrumsAndDrumsSolo)
{
    ToggleChannelOnOff(3);
    EXPECT_EQ(ChannelLevel.get(3), 0);
    ToggleChannelOnOff(3);
    EXPECT_EQ(ChannelLevel.get(3), 100);
    BassAndDrumsOnly();
    EXPECT_EQ(levels(), only({1, 9}));
    // Channel 1 is still on after the previous call, so the drums aren't alone yet and this call
    // silences it. Only the next call finds channel 9 alone and brings all channels back.
    DrumsSolo();
    EXPECT_EQ(levels(), only({9}));
    DrumsSolo();
    EXPECT_EQ(levels(), QList<int>(16, 100));
    // Channels run from 0 to 15, so 16 is the first invalid index and must change no level.
    ToggleChannelOnOff(16); // no such channel
    EXPECT_EQ(levels(), QList<int>(16, 100));
}

TEST_F(ChannelSwitching, BassAndDrumsLeaveOtherKindsAlone)
{
    for (TMediaFileType kind : {mftAudio, mftVMK}) {
        CurrentMedia.tipo = kind;
        // 40 is neither the on nor the off level, so switching this channel either way would show.
        ChannelLevel.set(5, 40);
        BassAndDrumsOnly();
        DrumsSolo();
        EXPECT_EQ(ChannelLevel.get(5), 40) << int(kind);
        EXPECT_EQ(ChannelLevel.get(0), 100) << int(kind);
    }
    // The loop leaves the kind at mftVMK. A single toggle still works there, although the two drum
    // routines don't, and takes the level from 40 to 0.
    ToggleChannelOnOff(5); // a multitrack song's track level
    EXPECT_EQ(ChannelLevel.get(5), 0);
}

TEST_F(ChannelSwitching, DetailTextsAndColours)
{
    // For MIDI the number shown is level times volume over 100, cut to an integer: 150 * 127 / 100
    // = 190.5 gives 190. The other kinds show the level itself, hence 100 with a volume of 0. The
    // colour follows the level, not the number shown: up to 100 is low, 150 is still mid and 151
    // is high.
    const struct {
        TMediaFileType kind;
        bool vse;
        int level, volume;
        const char *text;
        quint32 colour;
    } table[] = {
        {mftMidi, false, 100, 127, "MidiVol :127", kDetailVolumeLow},
        {mftMidi, true, 150, 127, "TrackVol :190", kDetailVolumeMid},
        {mftMidi, false, 200, 127, "MidiVol :254", kDetailVolumeHigh},
        {mftVMK, false, 100, 0, "TrackVol :100", kDetailVolumeLow},
        {mftVMK, false, 150, 0, "TrackVol :150", kDetailVolumeMid},
        {mftVMK, false, 151, 0, "TrackVol :151", kDetailVolumeHigh},
        {mftAudio, false, 120, 0, "MidiVol :120", kDetailVolumeMid},
    };
    for (const auto &row : table) {
        CurrentMedia.tipo = row.kind;
        USE_VSE = row.vse;
        ChannelLevel.set(2, static_cast<quint8>(row.level));
        ChannelVolume.set(2, static_cast<quint8>(row.volume));
        const ChannelDetailTexts t = ChannelDetailTextsFor(2, 0, QString());
        EXPECT_EQ(t.volume, row.text);
        EXPECT_EQ(t.volumeColour, row.colour) << row.text;
        EXPECT_EQ(t.outputDetails, "-");
    }
    ChannelPan.set(2, 30);
    ChannelReverb.set(2, 40);
    ChannelChorus.set(2, 0);
    // Only the leading "2: " is taken off the output name; the later colon in "Card A: left"
    // stays. Output 0 with an empty name gave "-" above.
    const ChannelDetailTexts t = ChannelDetailTextsFor(2, 2, "2: Card A: left");
    EXPECT_EQ(t.pan, "Pan :30");
    EXPECT_EQ(t.reverb, "Rev :40");
    EXPECT_EQ(t.chorus, "Cho :0");
    EXPECT_EQ(t.outputDetails, "Card A: left");
}

TEST_F(ChannelSwitching, DetailControlsByKindAndChannel)
{
    USE_VSE = false;
    ChannelProgram.set(4, 25);
    ChannelDetail d = ChannelDetailFor(4, "Guitar");
    // Channels count from 0 in the code but from 1 on screen, so channel 4 reads as track 5.
    EXPECT_EQ(d.trackLabel, "Track :5  Guitar");
    EXPECT_TRUE(d.instrumentList);
    EXPECT_FALSE(d.familyList);
    EXPECT_FALSE(d.drumList);
    EXPECT_EQ(d.instrumentRow, 25);
    EXPECT_TRUE(d.reverbChorus);
    EXPECT_FALSE(d.outputs);
    // 255 marks a program that isn't set. It can't serve as a row, so the drum list falls back to
    // row 0.
    ChannelProgram.set(9, 255); // not set
    d = ChannelDetailFor(9, "Drums");
    EXPECT_TRUE(d.drumList);
    EXPECT_EQ(d.drumRow, 0);
    USE_VSE = true;
    VSE_DRUMFX_MODE = 0;
    // With USE_VSE on and VSE_DRUMFX_MODE at 0, the drum channel loses its reverb and chorus
    // controls.
    EXPECT_FALSE(ChannelDetailFor(9, "Drums").reverbChorus);
    CurrentMedia.tipo = mftVMK;
    METROAUDIO_MODE = 1;
    d = ChannelDetailFor(3, "Voice");
    EXPECT_TRUE(d.outputs);
    EXPECT_FALSE(d.pan);
    EXPECT_FALSE(d.programLists);
    EXPECT_FALSE(d.refreshButton);
}

} // namespace
