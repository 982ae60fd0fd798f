// MIDI streams rendered offline: sound where notes play and silence where
// none do, levels, transposition, tempo, seeking, marks, syncs, filters,
// event lists, file-less streams, channel streams and bad input.

#include "midi_test_support.h"

#include "audio/midi/midi_api.h"
#include "test_env.h"

#include <QDir>

#include <atomic>
#include <vector>

using namespace miditest;
using audio::MidiEvent;

namespace {

constexpr int kOcarina = 79; // a steady tone for pitch measurements

// A handle put in streams_ is freed after the test, even when an ASSERT leaves the body early.
// Tests that make a stream without open() push it themselves, and a test that frees one itself
// must take it off the list.
class MidiStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so without the font neither useGmFont nor the test body
        // runs; TearDown then meets an empty list.
        SKIP_WITHOUT_GM_FONT();
        useGmFont();
    }
    void TearDown() override
    {
        for (AudioHandle h : streams_)
            audio::streamFree(h);
    }
    // The flags given replace MidiNoFx instead of adding to it: open(path) plays without effects,
    // while open(path, 0) keeps reverb and chorus. StreamDecode is added here because render()
    // pulls the sound itself. A failed open is only an EXPECT, so the test goes on with handle 0.
    AudioHandle open(const QString &path, quint32 flags = audio::MidiNoFx)
    {
        const AudioHandle h = audio::midiStreamCreateFile(path, flags | audio::StreamDecode, 0);
        EXPECT_NE(h, 0u) << audio::errorCode();
        streams_.push_back(h);
        return h;
    }
    std::vector<AudioHandle> streams_;
};

// One held note on channel 0 from 1 s to 2 s, the song ending at 3 s.
smf::Track heldNote(int program, int key, int channel = 0)
{
    // Times are deltas from the event before. At 480 ticks per quarter and 500,000 microseconds
    // per quarter, 960 ticks last one second, so the note starts at tick 960, ends at 1920 and the
    // closing controller comes at 2880.
    smf::Track t;
    t.tempo(0, 500000)
        .raw(0, {0xC0 | channel, program})
        .noteOn(960, channel, key, 100)
        .noteOff(960, channel, key);
    t.raw(960, {0xB0 | channel, 1, 0}).end(); // the song ends at its last event
    return t;
}

TEST_F(MidiStreamTest, SoundWhereNotesPlayAndSilenceElsewhere)
{
    const AudioHandle h = open(writeSong("held.mid", heldNote(kOcarina, 69)));
    // Byte positions count 4 bytes a frame, 16-bit stereo, although render() fetches floats: 3 *
    // 44100 * 4 = 529,200.
    EXPECT_EQ(audio::channelGetLength(h, audio::PosByte), 3 * kRate * 4);
    const std::vector<float> s = render(h, 4 * kRate);
    ASSERT_EQ(s.size(), static_cast<size_t>(3 * kRate * 2)); // ends exactly at the song's length
    // The window stops 64 frames short of the note's start, which leaves a small margin for the
    // first samples of the attack.
    EXPECT_LT(peak(s, 0, kRate - 64), 1e-6f);
    EXPECT_GT(peak(s, kRate + 4410, 2 * kRate), 0.01f);
    EXPECT_LT(peak(s, 2 * kRate + kRate / 2, 3 * kRate), 1e-4f); // released long before the end
    // Key 69 is A4, 440 Hz. The window opens 0.2 s into the note, past its attack, and closes
    // before the note-off.
    EXPECT_NEAR(pitch(s, kRate + 8820, kRate + 30000), 440.0, 4.0);
}

TEST_F(MidiStreamTest, MutedChannelIsSilentAndOthersPlayOn)
{
    smf::Track t;
    // Controller 91 is the reverb send. At 127 on channel 0, any sound that reached the reverb
    // ahead of the mix level would be heard in the muted stream.
    t.tempo(0, 500000).raw(0, {0xC0, kOcarina}).raw(0, {0xC1, kOcarina}).raw(0, {0xB0, 91, 127});
    t.noteOn(0, 0, 60, 110).noteOn(0, 1, 72, 110).noteOff(960, 0, 60).noteOff(0, 1, 72).end(0);
    const QString path = writeSong("two.mid", t);
    // With reverb on: the muted channel feeds no reverb either.
    const AudioHandle both = open(path, 0);
    const AudioHandle muted = open(path, 0);
    ASSERT_TRUE(audio::midiStreamEvent(muted, 0, audio::MidiEventMixLevel, 0));
    ASSERT_TRUE(audio::midiStreamEvent(muted, 1, audio::MidiEventMixLevel, 0));
    EXPECT_LT(peak(render(muted, kRate), 0, kRate), 1e-6f);
    const std::vector<float> s = render(both, kRate);
    EXPECT_GT(peak(s, 4410, kRate), 0.01f);

    // Opened with the default MidiNoFx, so no reverb blurs the pitch. Key 72 lies three semitones
    // above A4: 440 * 2^(3/12) = 523.25 Hz, an octave over the muted key 60.
    const AudioHandle one = open(path);
    ASSERT_TRUE(audio::midiStreamEvent(one, 0, audio::MidiEventMixLevel, 0));
    const std::vector<float> o = render(one, kRate);
    EXPECT_NEAR(pitch(o, 8820, 30000), 523.25, 5.0); // only channel 1's C5 sounds
}

TEST_F(MidiStreamTest, TransposeRaisesAHeldNote)
{
    const QString path = writeSong("held.mid", heldNote(kOcarina, 69));
    const AudioHandle h = open(path);
    // Transposition is centred on 100, so 102 means two semitones up: key 69 sounds as 71, at 440
    // * 2^(2/12) = 493.9 Hz.
    ASSERT_TRUE(audio::midiStreamEvent(h, 0, audio::MidiEventTranspose, 102));
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTranspose), 102);
    const std::vector<float> s = render(h, 2 * kRate);
    EXPECT_NEAR(pitch(s, kRate + 8820, kRate + 30000), 440.0 * std::pow(2.0, 2.0 / 12.0), 4.0);
}

TEST_F(MidiStreamTest, NotesShiftedOutOfRangeAreDropped)
{
    const AudioHandle h = open(writeSong("high.mid", heldNote(kOcarina, 120)));
    // The shift of +10 must drop the note, not clamp it to key 127 or wrap it round, either of
    // which would be heard.
    ASSERT_TRUE(audio::midiStreamEvent(h, 0, audio::MidiEventTranspose, 110)); // 130: no such key
    EXPECT_LT(peak(render(h, 3 * kRate), 0, 3 * kRate), 1e-6f);
}

TEST_F(MidiStreamTest, KeyChangeDuringAHeldNoteLeavesNoHangingNote)
{
    const AudioHandle h = open(writeSong("held.mid", heldNote(kOcarina, 69)));
    std::vector<float> s = render(h, kRate + kRate / 2); // the note sounds
    // The note began as key 69 and the shift is now +5. A note-off simply transposed by the new
    // shift would release key 74 and leave 69 sounding, so the release has to reach the key that
    // was really started.
    ASSERT_TRUE(audio::midiStreamEvent(h, 0, audio::MidiEventTranspose, 105));
    const std::vector<float> rest = render(h, kRate + kRate / 2);
    // With both renders joined, frame numbers are song time again and the windows below can be
    // written in seconds of the song.
    s.insert(s.end(), rest.begin(), rest.end());
    EXPECT_GT(peak(s, kRate + 4410, kRate + kRate / 2), 0.01f);
    EXPECT_LT(peak(s, 2 * kRate + kRate / 2, 3 * kRate), 1e-4f); // the note-off found the note
}

TEST_F(MidiStreamTest, ChannelIndexesOutsideTheStreamAreRefused)
{
    const AudioHandle h = open(writeSong("held.mid", heldNote(kOcarina, 69)));
    // Channels run from 0 to 15, so 16 is the first index outside. 0xFFFFFFFF would turn into -1
    // if it were ever taken as signed and would pass a check of the upper bound alone.
    EXPECT_FALSE(audio::midiStreamEvent(h, 16, audio::MidiEventProgram, 5));
    EXPECT_EQ(audio::errorCode(), audio::ErrIllegalParam);
    EXPECT_FALSE(audio::midiStreamEvent(h, 0xFFFFFFFF, audio::MidiEventNote, 0x7F40));
    // Zero is a valid program, so a refused query answers -1.
    EXPECT_EQ(audio::midiStreamGetEvent(h, 16, audio::MidiEventProgram), -1);
    EXPECT_EQ(audio::midiStreamGetChannel(h, 16), 0u);
}

TEST_F(MidiStreamTest, SeekChasesControllersAndProgramsButNotNotes)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC2, 40}).raw(0, {0xB2, 7, 50}).raw(0, {0xB2, 0, 3});
    // The pan comes at tick 480, the note-off at 1440 and program 41 at 1920. The seek to 1.5 s
    // lands on tick 1440, so the pan has to be chased and program 41 must not be seen yet.
    t.noteOn(0, 2, 60, 100).raw(480, {0xB2, 10, 20}).noteOff(960, 2, 60).raw(480, {0xC2, 41});
    t.raw(960, {0xB2, 1, 0}).end();
    const AudioHandle h = open(writeSong("chase.mid", t));
    ASSERT_TRUE(audio::channelSetPosition(h, static_cast<qint64>(kRate * 1.5) * 4, audio::PosByte));
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosByte), static_cast<qint64>(kRate * 1.5) * 4);
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosMidiTick), 1440);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 2, audio::MidiEventProgram), 40);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 2, audio::MidiEventVolume), 50);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 2, audio::MidiEventBank), 3);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 2, audio::MidiEventPan), 20);
    EXPECT_LT(peak(render(h, kRate / 4), 0, kRate / 4), 1e-6f); // the held note is not replayed
    // A quarter second was rendered after the seek, so this goes from 1.75 s to 2.75 s and passes
    // the program change at 2 s.
    render(h, kRate);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 2, audio::MidiEventProgram), 41);
    // Back to the start: the song's state there again.
    ASSERT_TRUE(audio::channelSetPosition(h, 0, audio::PosMidiTick));
    // A seek applies the events before its target, not those on it. At tick 0 nothing lies before,
    // so program and volume are back at their defaults, 0 and 100, until rendering plays the
    // file's 40 and 50.
    EXPECT_EQ(audio::midiStreamGetEvent(h, 2, audio::MidiEventProgram), 0);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 2, audio::MidiEventVolume), 100);
    // Ten seconds lie beyond the song's three; such a seek is refused, not cut to the end.
    EXPECT_FALSE(audio::channelSetPosition(h, 10 * kRate * 4, audio::PosByte));
}

TEST_F(MidiStreamTest, InjectedTempoHoldsUntilTheFilesNextTempo)
{
    smf::Track t;
    t.tempo(0, 500000).tempo(960, 250000).raw(960, {0xB0, 1, 0}).end();
    const AudioHandle h = open(writeSong("tempo.mid", t));
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTempo), 500000);
    // This single frame matters: sent any earlier, the injected tempo would be overwritten by the
    // file's tempo event at tick 0.
    render(h, 1); // the file's own tempo event at tick 0 has played
    ASSERT_TRUE(audio::midiStreamEvent(h, 0, audio::MidiEventTempo, 1000000)); // half speed
    render(h, kRate - 1);
    // One second of output at 1,000,000 microseconds per quarter is one quarter, 480 ticks. The
    // tolerance of 1 covers the first frame, which ran at the file's tempo.
    EXPECT_NEAR(audio::channelGetPosition(h, audio::PosMidiTick), 480, 1);
    // Positions stay song time: half a second of the song.
    EXPECT_NEAR(audio::channelGetPosition(h, audio::PosByte), kRate / 2 * 4, 8);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTempo), 1000000);
    // The 480 ticks left before tick 960 take another second at half speed; the ten extra frames
    // carry the stream over the file's tempo event.
    render(h, kRate + 10); // past tick 960: the file's tempo is back
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventTempo), 250000);
    // The rest (960 ticks at 250,000) takes 0.5 s of output.
    const std::vector<float> rest = render(h, 2 * kRate);
    // Two quarters of 0.25 s make 22,050 frames. About ten of them were already rendered above,
    // hence the tolerance of 16. The size is halved because each frame holds two floats.
    EXPECT_NEAR(static_cast<double>(rest.size()) / 2, kRate / 2, 16);
}

TEST_F(MidiStreamTest, MarksOfEveryKindWithTheirPositions)
{
    smf::Track t;
    // The time signature's second byte is a power of two: 3 and 2 give 3/4. The other two bytes,
    // 0x18 and 0x08, appear in the mark's text as 24 and 8.
    t.tempo(0, 500000).meta(0, 0x58, QByteArray("\x03\x02\x18\x08", 4)).lyric(480, "La").text(480, "txt");
    t.meta(480, 0x06, "Chorus").noteOn(0, 0, 60, 90).noteOff(480, 0, 60).end(0);
    const AudioHandle h = open(writeSong("marks.mid", t));
    std::vector<audio::MidiMark> marks;
    ASSERT_EQ(audio::midiStreamGetMarks(h, -1, audio::MidiMarkTimeSig, &marks), 1);
    EXPECT_EQ(marks[0].text, QStringLiteral("3/4 24 8"));
    EXPECT_EQ(marks[0].pos, 0u);
    ASSERT_EQ(audio::midiStreamGetMarks(h, -1, audio::MidiMarkLyric, &marks), 1);
    EXPECT_EQ(marks[0].text, QStringLiteral("La"));
    // Mark positions are bytes by default: tick 480 is frame 22,050, byte 88,200.
    EXPECT_EQ(marks[0].pos, ticksToFrames(480) * 4);
    // MidiMarkTick is combined with the mark type and turns the positions into ticks; the text
    // follows the lyric by 480, so it stands at 960.
    ASSERT_EQ(audio::midiStreamGetMarks(h, -1, audio::MidiMarkText | audio::MidiMarkTick, &marks), 1);
    EXPECT_EQ(marks[0].pos, 960u);
    audio::MidiMark marker;
    ASSERT_TRUE(audio::midiStreamGetMark(h, audio::MidiMarkMarker, 0, marker));
    EXPECT_EQ(marker.text, QStringLiteral("Chorus"));
    EXPECT_EQ(marker.pos, ticksToFrames(1440) * 4);
    EXPECT_FALSE(audio::midiStreamGetMark(h, audio::MidiMarkMarker, 1, marker));
}

// The sync holds a plain pointer to this log, so a log has to outlive any rendering that can still
// fire it.
struct SyncLog {
    std::vector<std::pair<quint32, qint64>> hits; // data, byte position when it fired
    AudioHandle stream = 0;
};

// A mixtime sync calls this from inside render(), while the sound is being made. The position read
// here is therefore that of the event and not the end of the rendered block.
void recordSync(AudioHandle, AudioHandle stream, quint32 data, void *user)
{
    auto *log = static_cast<SyncLog *>(user);
    log->hits.push_back({data, audio::channelGetPosition(stream, audio::PosByte)});
}

TEST_F(MidiStreamTest, EventMarkAndTickSyncsFireAtTheirTicks)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC3, 5}).lyric(480, "a").noteOn(0, 3, 64, 90).noteOff(480, 3, 64).end(480);
    const AudioHandle h = open(writeSong("syncs.mid", t));
    SyncLog notes, all, ticks, lyrics;
    ASSERT_NE(audio::channelSetSync(h, audio::SyncMidiEvent | audio::SyncMixtime, audio::MidiEventNote,
                                    recordSync, &notes),
              0u);
    ASSERT_NE(audio::channelSetSync(h, audio::SyncMidiEvent | audio::SyncMixtime, 0, recordSync, &all), 0u);
    // Tick 720 lies between the note-on at 480 and the note-off at 960, so this sync has to fire
    // with no event on its tick.
    ASSERT_NE(audio::channelSetSync(h, audio::SyncMidiTick | audio::SyncMixtime | audio::SyncOnetime, 720,
                                    recordSync, &ticks),
              0u);
    ASSERT_NE(audio::channelSetSync(h, audio::SyncMidiMark | audio::SyncMixtime, audio::MidiMarkLyric,
                                    recordSync, &lyrics),
              0u);
    render(h, 2 * kRate);
    ASSERT_EQ(notes.hits.size(), 2u);
    EXPECT_EQ(notes.hits[0].first, (3u << 16) | (90u << 8) | 64u); // channel, velocity, key
    EXPECT_NEAR(notes.hits[0].second, ticksToFrames(480) * 4, 4);
    EXPECT_NEAR(notes.hits[1].second, ticksToFrames(960) * 4, 4);
    EXPECT_EQ(notes.hits[1].first & 0xFF00, 0u); // a note-off has velocity 0
    // Type-0 syncs get every event with its type in the top byte.
    ASSERT_EQ(all.hits.size(), 4u);
    // Only the low 16 bits of the parameter fit, as the channel takes bits 16 to 23: 500,000 is
    // 0x7A120 and arrives as 0xA120. The four hits are tempo, program, note-on and note-off; the
    // lyric and the track's end are not among them.
    EXPECT_EQ(all.hits[0].first, (62u << 24) | (500000u & 0xFFFF));
    EXPECT_EQ(all.hits[1].first, (2u << 24) | (3u << 16) | 5u);
    ASSERT_EQ(ticks.hits.size(), 1u);
    EXPECT_EQ(ticks.hits[0].first, 720u);
    EXPECT_NEAR(ticks.hits[0].second, ticksToFrames(720) * 4, 4);
    ASSERT_EQ(lyrics.hits.size(), 1u);
    EXPECT_EQ(lyrics.hits[0].first, 0u); // the mark's index
}

TEST_F(MidiStreamTest, GsResetAndRhythmPartBecomeSystemAndDrumEvents)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    t.raw(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    // The second byte is the length, ten bytes including the closing F7. The byte before F7 is the
    // Roland checksum, which brings address and data to a multiple of 128: 0x40 + 0x12 + 0x15 +
    // 0x02 = 0x69, and 0x80 - 0x69 = 0x17. Edit the address or value and it must be worked out
    // again.
    t.raw(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x02, 0x17, 0xF7}); // part 2 = channel 1
    // The note starts ten ticks after the resets, so the drum kit is already set when it sounds.
    t.noteOn(10, 1, 38, 100).noteOff(240, 1, 38).end(0);
    const AudioHandle h = open(writeSong("gs.mid", t));
    std::vector<MidiEvent> ev;
    ASSERT_EQ(audio::midiStreamGetEvents(h, -1, audio::MidiEventSystem, &ev), 2);
    EXPECT_EQ(ev[0].param, audio::MidiSystemGM1);
    EXPECT_EQ(ev[1].param, audio::MidiSystemGS);
    ASSERT_EQ(audio::midiStreamGetEvents(h, -1, audio::MidiEventDrums, &ev), 1);
    EXPECT_EQ(ev[0].chan, 1u);
    EXPECT_EQ(ev[0].param, 1u);
    SyncLog system;
    audio::channelSetSync(h, audio::SyncMidiEvent | audio::SyncMixtime, audio::MidiEventSystem, recordSync,
                          &system);
    const std::vector<float> s = render(h, kRate / 2);
    EXPECT_EQ(system.hits.size(), 2u);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 1, audio::MidiEventDrums), 1);
    EXPECT_GT(peak(s, 0, kRate / 2), 0.01f); // the snare of the drum kit on channel 1
}

struct FilterState {
    int seen = 0;
    int seekingSeen = 0;
};

// Returning false drops the event. Counting comes before the decision, so dropped events are
// counted too, apart for playing and seeking.
bool dropPrograms(AudioHandle, int, const MidiEvent &e, bool seeking, void *user)
{
    auto *f = static_cast<FilterState *>(user);
    (seeking ? f->seekingSeen : f->seen)++;
    return e.event != audio::MidiEventProgram;
}

TEST_F(MidiStreamTest, FilterDropsSequencedEventsWhilePlayingAndSeeking)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 30}).raw(480, {0xC0, 31}).raw(480, {0xB0, 1, 0}).end();
    const AudioHandle h = open(writeSong("filter.mid", t));
    FilterState f;
    ASSERT_TRUE(audio::midiStreamSetFilter(h, true, dropPrograms, &f));
    render(h, kRate);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventProgram), 0);
    // Seen are the tempo and both program changes. The controller stands at tick 960, exactly one
    // second in, and rendering one second stops just before it.
    EXPECT_EQ(f.seen, 3);
    ASSERT_TRUE(audio::channelSetPosition(h, 700, audio::PosMidiTick));
    // The seek to 700 goes through the events from the start again: the tempo and the programs at
    // 0 and 480 make three.
    EXPECT_EQ(f.seekingSeen, 3);
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventProgram), 0);
    ASSERT_TRUE(audio::midiStreamSetFilter(h, false, nullptr, nullptr));
    // Seeking to the same tick once more rebuilds the state from the events, so program 31 appears
    // now that no filter drops it.
    ASSERT_TRUE(audio::channelSetPosition(h, 700, audio::PosMidiTick));
    EXPECT_EQ(audio::midiStreamGetEvent(h, 0, audio::MidiEventProgram), 31);
}

TEST_F(MidiStreamTest, EventListStreamLoopsOverItsLength)
{
    // The metronome's list: one beat of 120 bpm at 100 ticks per quarter.
    const std::vector<MidiEvent> events = {{audio::MidiEventTempo, 125000, 0, 0, 0},
                                           {audio::MidiEventProgram, 0, 9, 0, 0},
                                           {audio::MidiEventNote, 0x7F21, 9, 0, 0},
                                           {audio::MidiEventNote, 0x6400, 9, 100, 0},
                                           {audio::MidiEventEnd, 0, 0, 400, 0}};
    const AudioHandle h =
        audio::midiStreamCreateEvents(events, 100, audio::StreamDecode | audio::StreamLoop, 0);
    ASSERT_NE(h, 0u);
    streams_.push_back(h);
    // 400 ticks at 100 per quarter are four quarters of 125,000 microseconds, half a second:
    // 22,050 frames, 88,200 bytes.
    EXPECT_EQ(audio::channelGetLength(h, audio::PosByte), kRate / 2 * 4);
    EXPECT_EQ(audio::channelGetLength(h, audio::PosMidiTick), 400);
    float ppqn = 0;
    ASSERT_TRUE(audio::channelGetAttribute(h, audio::AttribMidiPpqn, ppqn));
    EXPECT_EQ(ppqn, 100.0f);
    SyncLog ends;
    audio::channelSetSync(h, audio::SyncEnd | audio::SyncMixtime, 0, recordSync, &ends);
    // 1.25 s passes the end of the half-second list at 0.5 s and at 1.0 s, which gives two end
    // syncs.
    const std::vector<float> s = render(h, kRate + kRate / 4);
    EXPECT_EQ(ends.hits.size(), 2u);
    EXPECT_GT(peak(s, 0, 2000), 0.01f); // a click on each beat
    EXPECT_GT(peak(s, kRate / 2, kRate / 2 + 2000), 0.01f);
    // An empty list and a resolution of zero ticks per quarter are both refused with stream 0.
    EXPECT_EQ(audio::midiStreamCreateEvents({}, 100, audio::StreamDecode, 0), 0u);
    EXPECT_EQ(audio::midiStreamCreateEvents(events, 0, audio::StreamDecode, 0), 0u);
}

TEST_F(MidiStreamTest, FileLessStreamSoundsOnlyWhatIsSent)
{
    const AudioHandle h = audio::midiStreamCreate(1, audio::StreamDecode | audio::MidiNoFx, 0);
    ASSERT_NE(h, 0u);
    streams_.push_back(h);
    // Nothing sets an end to a stream fed by hand, so its length is -1.
    EXPECT_EQ(audio::channelGetLength(h, audio::PosByte), -1);
    EXPECT_LT(peak(render(h, kRate / 4), 0, kRate / 4), 1e-6f);
    // The channel becomes a drum channel before the note is sent, so that key 34 is taken from a
    // drum kit. The note's parameter holds the key in the low byte and the velocity above it.
    ASSERT_TRUE(audio::midiStreamEvent(h, 0, audio::MidiEventDrums, 1));
    ASSERT_TRUE(audio::midiStreamEvent(h, 0, audio::MidiEventNote, 34 | (100 << 8)));
    EXPECT_GT(peak(render(h, kRate / 4), 0, kRate / 4), 0.01f);
    // The stream was made with one channel, so index 1 is already outside, although a song stream
    // would accept it. The calls below test both sides of the permitted 1 to 16 channels.
    EXPECT_FALSE(audio::midiStreamEvent(h, 1, audio::MidiEventNote, 34 | (100 << 8)));
    EXPECT_EQ(audio::midiStreamCreate(0, audio::StreamDecode, 0), 0u);
    EXPECT_EQ(audio::midiStreamCreate(17, audio::StreamDecode, 0), 0u);
}

// An effect whose result can't be mistaken: whatever passes through it becomes zero, so sound that
// remains must have gone another way.
class Silence : public audio::AudioEffect {
public:
    void process(float *samples, int frames, int channels, int) override
    {
        // Samples are interleaved and changed in place, so the count is frames times channels.
        std::fill(samples, samples + frames * channels, 0.0f);
    }
    bool acceptsParameters(const std::any &) const override { return true; }
    bool setParameters(const std::any &) override { return true; }
};

TEST_F(MidiStreamTest, ChannelStreamEffectsProcessThatChannelAlone)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, kOcarina}).raw(0, {0xC1, kOcarina});
    t.noteOn(0, 0, 60, 110).noteOn(0, 1, 69, 110).noteOff(960, 0, 60).noteOff(0, 1, 69).end(0);
    const AudioHandle h = open(writeSong("fx.mid", t));
    const AudioHandle ch0 = audio::midiStreamGetChannel(h, 0);
    ASSERT_NE(ch0, 0u);
    // Asking again while the channel stream lives gives the same handle, not a second tap.
    EXPECT_EQ(audio::midiStreamGetChannel(h, 0), ch0);
    ASSERT_NE(audio::channelSetFX(ch0, std::make_unique<Silence>(), 0), 0u);
    const std::vector<float> s = render(h, kRate / 2);
    EXPECT_NEAR(pitch(s, 8820, 20000), 440.0, 4.0); // channel 0's C4 is gone
    audio::streamFree(h);
    // The song is already freed, so it must leave the list or TearDown would free it again.
    streams_.clear();
    // A stream that merely stopped would give the same state; the error code read straight after
    // this call tells that the handle is gone.
    EXPECT_EQ(audio::channelIsActive(ch0), audio::StateStopped);
    EXPECT_EQ(audio::errorCode(), audio::ErrHandle); // freed with its stream
}

TEST_F(MidiStreamTest, AFreedChannelStreamTakesItsEffectsAndANewOneGetsThem)
{
    smf::Track t;
    // The note lasts 1920 ticks, two seconds, and the three renders below take only 0.75 s of it.
    // Silence can thus come only from the effect, never from the note's end.
    t.tempo(0, 500000).raw(0, {0xC0, kOcarina}).noteOn(0, 0, 69, 110).noteOff(1920, 0, 69).end(0);
    const AudioHandle h = open(writeSong("taps.mid", t));
    const int quarter = kRate / 4;
    const AudioHandle first = audio::midiStreamGetChannel(h, 0);
    ASSERT_NE(audio::channelSetFX(first, std::make_unique<Silence>(), 0), 0u);
    EXPECT_LT(peak(render(h, quarter), 0, quarter), 1e-6f);

    // The song plays on without the freed channel stream's effect.
    ASSERT_TRUE(audio::streamFree(first));
    EXPECT_GT(peak(render(h, quarter), 0, quarter), 0.01f);

    // A channel stream asked for again is a new one, and its effect applies.
    const AudioHandle second = audio::midiStreamGetChannel(h, 0);
    ASSERT_NE(second, 0u);
    // The new handle differs from the freed one, so an old copy can't reach the new channel stream
    // by accident.
    EXPECT_NE(second, first);
    ASSERT_NE(audio::channelSetFX(second, std::make_unique<Silence>(), 0), 0u);
    EXPECT_LT(peak(render(h, quarter), 0, quarter), 1e-6f);
}

TEST_F(MidiStreamTest, SilentStreamKeepsTimeAndSyncsWithoutSound)
{
    const AudioHandle h = open(writeSong("held.mid", heldNote(kOcarina, 69)), audio::MidiSilent);
    SyncLog notes;
    audio::channelSetSync(h, audio::SyncMidiEvent | audio::SyncMixtime, audio::MidiEventNote, recordSync,
                          &notes);
    const std::vector<float> s = render(h, 4 * kRate);
    EXPECT_EQ(s.size(), static_cast<size_t>(3 * kRate * 2));
    // The bound is tighter than the 1e-6 used for quiet passages elsewhere, while length and note
    // syncs stay those of the sounding stream.
    EXPECT_LT(peak(s, 0, 3 * kRate), 1e-9f);
    EXPECT_EQ(notes.hits.size(), 2u);
}

TEST_F(MidiStreamTest, DecayAtTheEndLetsTheSoundDieAway)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 48}).noteOn(0, 0, 60, 120).raw(480, {0xB0, 1, 0}).end(); // no note-off
    const QString path = writeSong("decay.mid", t);
    const AudioHandle cut = open(path);
    // Without MidiDecayEnd the stream stops at the last event, tick 480, though the note still
    // sounds: 22,050 frames of two floats.
    EXPECT_EQ(render(cut, 4 * kRate).size(), static_cast<size_t>(kRate / 2 * 2));
    const AudioHandle decay = open(path, audio::MidiDecayEnd);
    const std::vector<float> s = render(decay, 12 * kRate);
    EXPECT_GT(s.size(), static_cast<size_t>(kRate / 2 * 2));
    // Twelve seconds were asked for. Fewer than four came back, so the held note was let go at the
    // song's end and the stream finished once it had faded.
    EXPECT_LT(s.size(), static_cast<size_t>(4 * kRate * 2)); // the held note was released
    // The tail adds output but no song time: the position stays at the song's end, byte 88,200.
    EXPECT_EQ(audio::channelGetPosition(decay, audio::PosByte), kRate / 2 * 4);
}

TEST_F(MidiStreamTest, BadFilesGiveStreamZeroWithAnErrorCode)
{
    EXPECT_EQ(audio::midiStreamCreateFile(QStringLiteral("/nonexistent/x.mid"), audio::StreamDecode, 0), 0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrFileOpen);
    EXPECT_EQ(audio::midiStreamCreateFile(writeFile("bad.mid", "MThd garbage"), audio::StreamDecode, 0), 0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrFileForm);
    // The header alone is well formed but is followed by no track, so there is nothing to play.
    EXPECT_EQ(
        audio::midiStreamCreateFile(writeFile("empty.mid", smf::header(0, 0, 480)), audio::StreamDecode, 0),
        0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrFileForm);
}

TEST_F(MidiStreamTest, CorpusFilesPlayOrAreRefusedCleanly)
{
    SKIP_WITHOUT_CORPUS();
    const QStringList files =
        QDir(testenv::corpusDir()).entryList({"*.mid", "*.kar"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        // Called directly and not through open(), which would count a refused file as a failure.
        const AudioHandle h = audio::midiStreamCreateFile(testenv::corpusFile(name), audio::StreamDecode, 0);
        if (!h) {
            EXPECT_NE(audio::errorCode(), audio::ErrOk);
            continue;
        }
        const qint64 length = audio::channelGetLength(h, audio::PosByte);
        EXPECT_GT(length, 0);
        // The opening seconds, then a seek to the middle and a little more.
        EXPECT_FALSE(render(h, 2 * kRate).empty());
        // Dividing by 4 and multiplying again rounds down to a whole frame: a length of 12 bytes
        // gives 6, then 4. Half a length need not fall on a frame boundary.
        EXPECT_TRUE(audio::channelSetPosition(h, length / 2 / 4 * 4, audio::PosByte));
        render(h, kRate / 2);
        audio::streamFree(h);
    }
}

TEST(MidiFonts, PresetNamesAndBadFonts)
{
    SKIP_WITHOUT_GM_FONT();
    // The test frees this font, so it asks for its own instead of using the handle that useGmFont
    // keeps for the whole process.
    const quint32 font = audio::midiFontInit(QString::fromLatin1(kGmFont), 0);
    ASSERT_NE(font, 0u);
    EXPECT_FALSE(audio::midiFontGetPreset(font, 0, 0).isEmpty());
    EXPECT_FALSE(audio::midiFontGetPreset(font, 0, 128).isEmpty()); // the standard drum kit
    EXPECT_TRUE(audio::midiFontGetPreset(font, 0, 77).isEmpty());
    EXPECT_TRUE(audio::midiFontLoad(font, -1, -1));
    EXPECT_TRUE(audio::midiFontFree(font));
    EXPECT_FALSE(audio::midiFontFree(font));
    // The bytes start like a RIFF file but name the WAVE form, not a SoundFont, so the contents
    // are refused as a wrong format.
    EXPECT_EQ(audio::midiFontInitMemory("RIFF....WAVE"), 0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrFileForm);
    // The handle was freed above, so a font list that names it must be turned down.
    EXPECT_FALSE(audio::midiStreamSetFonts(0, {audio::MidiFont{font, -1, 0}}));
}

} // namespace
