// The MIDI channel mixer: the event syncs following a song, locked values
// answered, the state at a new position, key and tempo, the port branches.

#include "../audio/midi_test_support.h"

#include "audio/midi/midi_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_port.h"
#include "engine/player/playing_song.h"

using namespace miditest;

namespace {

// Stands in for a MIDI device and keeps what the mixer hands it, in order, so a test can compare
// messages exactly. Pauses return at once, so no test waits, and the flag of storeEvent is not
// kept.
class FakePort : public MidiOutPort {
public:
    void shortMsg(quint8 status, quint8 d1, quint8 d2) override { sent.push_back({status, d1, d2}); }
    void allNotesOffAndClear() override { ++cleared; }
    void storeEvent(const audio::MidiEvent &e, bool) override { stored.push_back(e); }
    void sendState() override { ++stateSent; }
    void pause(int) override {}
    std::vector<std::array<quint8, 3>> sent;
    std::vector<audio::MidiEvent> stored;
    int cleared = 0;
    int stateSent = 0;
};

// The mixer works on globals, so each test starts by putting them back to known values. The song
// stream is created by song() and freed in TearDown, and a test builds at most one because only
// one handle is kept.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GM_FONT();
        useGmFont();
        ResetPlayerState();
        StageStreams() = SongStreams();
        ResetMixerChannels();
        // -1 stands for no extra drum channel; channel 9 is a drum channel regardless.
        ExtraDrumChannel = -1;
        ChannelMeter.fill(0);
        MidiSyncTempoFactor = 1.0;
        USE_VSE = true;
        USE_SOUND_REMAP = false;
        USE_AUTO_MFX = false;
        VSE_DRUMFX_MODE = 0;
        FINE_PITCH = 0;
    }
    void TearDown() override
    {
        // The handle is still 0 when the test ended without creating a song.
        if (stream_)
            audio::streamFree(stream_);
        // A FakePort is a local of the test body and is already destroyed here, so the mixer must
        // not keep its pointer into the next test.
        SetMidiOutPort(nullptr);
        USE_VSE = false;
        ResetPlayerState();
        StageStreams() = SongStreams();
    }
    // The song stream in the active slot, with the lyric builder's syncs.
    AudioHandle song(const smf::Track &t)
    {
        // A decoding stream does not play by itself: song time moves only when a test calls
        // render(), which makes the positions below exact.
        stream_ =
            audio::midiStreamCreateFile(writeSong("song.mid", t), audio::StreamDecode | audio::MidiNoFx, 0);
        EXPECT_NE(stream_, 0u);
        // Calls such as SetMidiTempoFactor and ApplyChannelLevels take no stream handle, so the
        // song has to be registered in these globals before a test uses them. The mask keeps the
        // slot index at 0 or 1.
        StageStreams().SongChannels[static_cast<size_t>(StageStreams().SongChannelIndex & 1)] = stream_;
        ActiveStreamForCallbacks = stream_;
        TheSongMidiSyncs().installSongSyncs(stream_);
        return stream_;
    }
    AudioHandle stream_ = 0;
};

TEST_F(MixerTest, ALockedProgramAnswersEveryProgramChange)
{
    smf::Track t;
    t.tempo(0, 500000)
        .raw(0, {0xB0, 0, 8})
        .raw(0, {0xC0, 5})
        .raw(480, {0xC0, 10})
        .raw(480, {0xB0, 1, 0})
        .end();
    const AudioHandle h = song(t);
    ChannelProgramLocked.set(0, true);
    ChannelProgram.set(0, 40);
    ChannelBankMsb.set(0, 1);
    // A quarter second plays the events at tick 0 but not the second program change: 480 ticks at
    // 500000 microseconds a quarter note last 0.5 s.
    render(h, kRate / 4);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventProgram), 40);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventBank), 1);
    // Now at 0.75 s, past the song's change to program 10, which must be answered with 40 again.
    render(h, kRate / 2);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventProgram), 40);
    EXPECT_EQ(ChannelBankMsb[0], 1); // the song's bank is not stored while locked
    // Unlocked, the song's program is taken.
    ChannelProgramLocked.set(0, false);
    // Going back to the start plays the song's bank 8 and both programs again; one second passes
    // the change at 0.5 s, so 10 is the program left.
    ASSERT_TRUE(audio::channelSetPosition(h, 0, audio::PosByte));
    render(h, kRate);
    EXPECT_EQ(ChannelProgram[0], 10);
    EXPECT_EQ(ChannelBankMsb[0], 8);
}

TEST_F(MixerTest, EventSyncsFollowTheSong)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xB3, 7, 90}).raw(0, {0xB3, 10, 30}).raw(0, {0xB9, 91, 100});
    // In a MIDI file a length follows F0, here 10 bytes up to and including F7. The checksum 0x16
    // brings 0x40 + 0x14 + 0x15 + 0x01 = 0x6A up to 0x80.
    t.raw(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x14, 0x15, 0x01, 0x16, 0xF7}); // channel 3 drums
    t.noteOn(10, 3, 40, 77).noteOff(240, 3, 40).raw(240, {0xB0, 1, 0}).end();
    const AudioHandle h = song(t);
    // The lock is on another channel than the song's pan event, so channel 3 must still take the
    // 30.
    ChannelPanLocked.set(5, true);
    render(h, kRate / 2);
    EXPECT_EQ(ChannelVolume[3], 90);
    EXPECT_EQ(ChannelPan[3], 30);
    EXPECT_EQ(ExtraDrumChannel.load(), 3);
    // The note has ended by now; the meter still holds its velocity.
    EXPECT_EQ(ChannelMeter[3], 77);
    // Reverb on the drum channel stays 0 with the built-in synthesiser.
    EXPECT_EQ(ChannelReverb[9], 0);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 9, audio::MidiEventReverb), 0);
}

TEST_F(MixerTest, LockedPanIsSentAgainWhenTheSongChangesIt)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xB2, 10, 10}).raw(480, {0xB0, 1, 0}).end();
    const AudioHandle h = song(t);
    ChannelPanLocked.set(2, true);
    ChannelPan.set(2, 100);
    render(h, kRate / 4);
    // Without the answer to the song's event the stream would be left at the song's 10.
    EXPECT_EQ(audio::midiStreamGetEvent(h, 2, audio::MidiEventPan), 100);
    EXPECT_EQ(ChannelPan[2], 100);
}

TEST_F(MixerTest, SystemResetSendsTheFineTuneToEveryChannel)
{
    FINE_PITCH = 50;
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}).raw(480, {0xB0, 1, 0}).end();
    const AudioHandle h = song(t);
    render(h, kRate / 4);
    // 8192 is the centre of the 14-bit range, and 4095 is half of the 8191 steps above it, rounded
    // down.
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(audio::midiStreamGetEvent(h, static_cast<quint32>(ch), audio::MidiEventFineTune),
                  8192 + 4095);
}

TEST_F(MixerTest, KeyChangeSkipsTheDrumChannelsTheCallerSkips)
{
    const AudioHandle h = song(smf::Track().tempo(0, 500000).noteOn(0, 0, 60, 1).noteOff(480, 0, 60).end());
    ExtraDrumChannel = 3;
    // Transposition is stored around 100, so two semitones up reads 102 and an untouched channel
    // 100. With true, the song's extra drum channel is skipped as well as channel 9.
    SendMidiKey(h, 2, true);
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(audio::midiStreamGetEvent(h, static_cast<quint32>(ch), audio::MidiEventTranspose),
                  ch == 9 || ch == 3 ? 100 : 102)
            << ch;
    SendMidiKey(h, -1, false); // the preview: only channel 9 is skipped
    EXPECT_EQ(audio::midiStreamGetEvent(h, 3, audio::MidiEventTranspose), 99);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 9, audio::MidiEventTranspose), 100);
}

TEST_F(MixerTest, TempoFactorDividesTheFilesTempoEvents)
{
    smf::Track t;
    t.tempo(0, 500000).tempo(960, 400000).raw(480, {0xB0, 1, 0}).end();
    const AudioHandle h = song(t);
    // One frame is enough to play the tempo event at tick 0.
    render(h, 1);
    // 500000 microseconds a quarter note are 120 BPM; twice that is 240, and the stream's tempo
    // value halves to 250000.
    EXPECT_EQ(SetMidiTempoFactor(2.0), 240);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTempo), 250000);
    EXPECT_EQ(TempoFactor, 2.0);
    // The 10 extra frames carry the position past the tempo event, whose 400000 is then halved to
    // 200000, or 300 BPM.
    render(h, kRate / 2 + 10); // tick 960 at double speed
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTempo), 200000);
    EXPECT_EQ(CurrentTempoBpm.load(), 300);
    EXPECT_EQ(SetMidiTempoFactor(1.0), 150);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTempo), 400000);
    // The file's first tempo, whatever tempo is playing now.
    EXPECT_EQ(GetFirstMidiTempo(h), 500000u);
}

TEST_F(MixerTest, StateAtAPositionRestoresProgramsPansAndSends)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xB4, 0, 2}).raw(0, {0xC4, 33}).raw(0, {0xB4, 10, 12}).raw(0, {0xB4, 91, 70});
    t.raw(0, {0xC9, 16}).raw(960, {0xC4, 50}).raw(960, {0xB0, 1, 0}).end();
    const AudioHandle h = song(t);
    // A frame has 4 bytes, so half a second is kRate / 2 frames times 4.
    const qint64 pos = kRate / 2 * 4; // 0.5 s: after the first program, before the second
    ASSERT_TRUE(audio::channelSetPosition(h, pos, audio::PosByte));
    ChannelReverbLocked.set(4, true);
    ChannelReverb.set(4, 5);
    ApplyMidiStateAt(pos, 1);
    EXPECT_EQ(ChannelProgram[4], 33);
    EXPECT_EQ(ChannelBankMsb[4], 2);
    EXPECT_EQ(ChannelPan[4], 12);
    EXPECT_EQ(ChannelReverb[4], 5); // locked: the user's value is sent again
    EXPECT_EQ(audio::midiStreamGetEvent(h, 4, audio::MidiEventReverb), 5);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventChorusDepth), 50); // the global effect settings
    EXPECT_EQ(MidiEventValueAt(h, audio::MidiEventProgram, pos, 4), 33);
    // 1.5 s lies after the change to program 50 at tick 960, which is at 1 s.
    EXPECT_EQ(MidiEventValueAt(h, audio::MidiEventProgram, 3 * pos, 4), 50);
    // -1 tells that the channel has no such event, which 0 could not, being a valid program.
    EXPECT_EQ(MidiEventValueAt(h, audio::MidiEventProgram, pos, 5), -1);
    EXPECT_EQ(FirstNotePosition(h), 0);
}

TEST_F(MixerTest, ChannelIndexesOutsideTheTablesAreIgnored)
{
    ChannelLevel.set(16, 5);
    ChannelLevel.set(-1, 5);
    // Reading past the table gives the default level 100, not the 5 written above.
    EXPECT_EQ(ChannelLevel[16], 100);
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(ChannelLevel[ch], 100);
    const AudioHandle h = song(smf::Track().tempo(0, 500000).noteOn(0, 0, 60, 1).noteOff(480, 0, 60).end());
    // The channel is in the bits from 16 up: 20, 40 and 17 in these three calls, all above 15. The
    // low bits hold the pan 5, the program 7, and velocity 90 over key 60.
    AllEventsSync(0, h, (audio::MidiEventPan << 24) | (20u << 16) | 5u, nullptr);
    ProgramEventSync(0, h, (40u << 16) | 7u, nullptr);
    NoteEventSync(0, h, (17u << 16) | (90u << 8) | 60u, nullptr);
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(ChannelPan[ch], 64);
        EXPECT_EQ(ChannelMeter[ch], 0);
    }
    // Nothing is left to compare: these calls only have to return when the index is past the
    // tables.
    ApplyChannelProgram(16);
    ApplyTrackPan(99);
}

TEST_F(MixerTest, LevelsReachTheStreamAndThePort)
{
    const AudioHandle h = song(smf::Track().tempo(0, 500000).noteOn(0, 0, 60, 1).noteOff(480, 0, 60).end());
    ChannelLevel.set(6, 0);
    ApplyChannelLevels();
    EXPECT_EQ(audio::midiStreamGetEvent(h, 6, audio::MidiEventMixLevel), 0);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 5, audio::MidiEventMixLevel), 100);

    FakePort port;
    SetMidiOutPort(&port);
    // From here on volumes go to the port; the levels above were checked on the stream with
    // USE_VSE on.
    USE_VSE = false;
    SongVolume = 100;
    MAIN_VOLUME = 100;
    ChannelVolume.set(2, 127);
    ChannelLevel.set(2, 200); // never more than 127 on the port
    // 127 at level 200 would be 254, so the port gets 127; below, 100 at level 50 gives 50.
    ApplyChannelVolumeOut(2);
    ChannelLevel.set(2, 50);
    ChannelVolume.set(2, 100);
    ApplyChannelVolumeOut(2);
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[0], (std::array<quint8, 3>{0xB2, 7, 127}));
    EXPECT_EQ(port.sent[1], (std::array<quint8, 3>{0xB2, 7, 50}));
    // The position is 1 s, behind both the note-on and the note-off, so the chase passes over them
    // and must leave them out of what it stores.
    SendQuequeMIDIEVENT(h, kRate * 4, true);
    EXPECT_EQ(port.cleared, 1);
    EXPECT_EQ(port.stateSent, 1);
    for (const audio::MidiEvent &e : port.stored)
        EXPECT_NE(e.event, audio::MidiEventNote);
}

TEST_F(MixerTest, SongSyncsAreRemovedWithTheSong)
{
    const AudioHandle h = song(smf::Track().tempo(0, 500000).noteOn(0, 0, 60, 99).noteOff(480, 0, 60).end());
    for (size_t i = 2; i <= 5; ++i)
        EXPECT_NE(SongSyncHandles[i], 0u);
    EXPECT_NE(TimeSignatureSyncHandle, 0u);
    TheSongMidiSyncs().removeSongSyncs(h);
    for (size_t i = 2; i <= 5; ++i)
        EXPECT_EQ(SongSyncHandles[i], 0u);
    // The note at tick 0 would set the meter to 99 if a sync were still attached.
    render(h, kRate / 4);
    EXPECT_EQ(ChannelMeter[0], 0);
}

} // namespace
