// The MIDI file model: reading, the tempo map and its conversions, saving,
// sorting and the notes of one channel.

#include "midifile/midi_file.h"
#include "smf_builder.h"
#include "test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using smf::Track;

// Counts the meta events of one type in the event table. Meta events carry 0xFF as their status
// and the type in Data1, so 0x51 counts the tempo events.
int countMeta(const TMidiFile2 &f, int type)
{
    int n = 0;
    for (const MFile2Events &e : f.events())
        n += (e.Event == 0xFF && e.Data1 == type) ? 1 : 0;
    return n;
}

// Builds a path inside the private home of the test environment and creates nothing. Tests that
// pass the same name share the same file.
QString tempPath(const QString &name)
{
    return testenv::privateHome() + '/' + name;
}

TEST(MidiFileRead, NoTempoEventUsesDefaultTempo)
{
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 480, {Track().noteOn(0, 0, 60, 100).noteOff(960, 0, 60).end()})));
    EXPECT_TRUE(f.isValid());
    // 960 ticks at 480 per quarter are two quarters, and at the default 500,000 us each they last
    // 1,000 ms.
    EXPECT_EQ(f.playTicks(), 960u);
    EXPECT_EQ(f.duration(), 1000u);
    ASSERT_EQ(f.tempoCount(), 1);
    // The default tempo is a real entry at tick 0, so a file without tempo events still has a
    // count of 1. Indexes outside the list give nullptr.
    EXPECT_EQ(*f.GetTempo(0), (TTempoData{0, 0, 500000}));
    EXPECT_EQ(f.GetTempo(1), nullptr);
    EXPECT_EQ(f.GetTempo(-1), nullptr);
}

TEST(MidiFileRead, RiffWrapperReadsLikePlainFile)
{
    const QByteArray plain =
        smf::file(0, 96, {Track().lyric(0, "la").noteOn(0, 0, 60, 90).noteOff(96, 0, 60).end()});
    // The RIFF size is left at 0 on purpose to show that the reader does not depend on it; the
    // MIDI data start after the "data" tag and its length.
    const QByteArray riff =
        QByteArray("RIFF") + smf::be(0, 4) + "RMIDdata" + smf::be(plain.size(), 4) + plain;
    TMidiFile2 a;
    TMidiFile2 b;
    ASSERT_TRUE(a.ReadFromData(plain));
    ASSERT_TRUE(b.ReadFromData(riff));
    EXPECT_EQ(a.events(), b.events());
    EXPECT_EQ(a.duration(), b.duration());
    EXPECT_TRUE(b.isValid());
}

TEST(MidiFileRead, BadHeaderOrTrackIdentifierFails)
{
    const QByteArray good = Track().noteOn(0, 0, 60, 100).end(10).chunk();
    struct Case {
        const char *name;
        QByteArray data;
    };
    // Each case breaks one rule of the header or of the first track. The 7-byte header carries its
    // extra byte, so it is refused for its length and not for missing data. In 0xE700 the high
    // byte is -25, a frame rate, and the low byte leaves 0 ticks per frame, which no time could be
    // computed from.
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"header id",
         QByteArray("MThX") + smf::be(6, 4) + smf::be(0, 2) + smf::be(1, 2) + smf::be(96, 2) + good},
        {"header length 7", QByteArray("MThd") + smf::be(7, 4) + smf::be(0, 2) + smf::be(1, 2) +
                                smf::be(96, 2) + QByteArray(1, '\0') + good},
        {"header cut short", QByteArray("MThd") + smf::be(6, 4) + smf::be(0, 2)},
        {"RIFF without MThd", QByteArray("RIFF") + QByteArray(16, '\0') + "MTrk" + QByteArray(20, '\0')},
        {"division 0", smf::header(0, 1, 0) + good},
        {"SMPTE division with 0 ticks per frame", smf::header(0, 1, 0xE700) + good},
        // A chunk identifier that is no name before any track was read (after
        // a track it only ends the read: DamagedFilesKeepTheTracksRead).
        {"first track id", smf::header(1, 2, 96) + QByteArray("\x00\x01\x02\x03", 4) + smf::be(4, 4) +
                               Track().end().data() + good},
    };
    for (const Case &c : cases) {
        TMidiFile2 f;
        // A failed read must leave nothing half filled: no tracks, events or tempo entries. The
        // conversions then answer 0 instead of working with an empty tempo map.
        EXPECT_FALSE(f.ReadFromData(c.data, "x.mid")) << c.name;
        EXPECT_FALSE(f.isValid()) << c.name;
        EXPECT_EQ(f.trackCount(), 0) << c.name;
        EXPECT_EQ(f.tempoCount(), 0) << c.name;
        EXPECT_TRUE(f.events().empty()) << c.name;
        EXPECT_TRUE(f.tracks().empty()) << c.name;
        // The file name passed in is used only for the message, where it follows a blank line.
        EXPECT_TRUE(f.lastError().endsWith("\r\n\r\n => x.mid")) << c.name;
        EXPECT_EQ(f.Tick2TimePos(480), 0u) << c.name;
    }
    TMidiFile2 f;
    f.ReadFromData(QByteArray("MThX") + QByteArray(10, '\0'), "song.mid");
    EXPECT_EQ(f.lastError(), "File has invalid MIDI Header ID.\r\n\r\n => song.mid");
}

TEST(MidiFileRead, MissingFileFails)
{
    TMidiFile2 f;
    EXPECT_FALSE(f.ReadFromFile(tempPath("nothing-here.mid")));
    EXPECT_FALSE(f.isValid());
}

TEST(MidiFileRead, UnknownChunkIsSkipped)
{
    // The header announces one track and the foreign chunk comes first, so the reader has to step
    // over its 3 bytes without counting it as that track.
    const QByteArray data = smf::header(1, 1, 96) + "XFIH" + smf::be(3, 4) + "abc" +
                            Track().noteOn(0, 0, 60, 100).noteOff(96, 0, 60).end().chunk();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(data));
    EXPECT_EQ(f.tracks().size(), 1u);
    // The note-on, the note-off and the End-of-Track, which is stored like any other event.
    EXPECT_EQ(f.events().size(), 3u);
    EXPECT_TRUE(f.isValid());
}

TEST(MidiFileRead, RunningStatusAndVelocityZero)
{
    const Track t = Track()
                        .raw(0, {0x90, 60, 100})
                        .raw(10, {62, 90})  // running status
                        .raw(10, {60, 0})   // note-on with velocity 0
                        .meta(0, 0x01, "x") // meta leaves the running status
                        .raw(5, {62, 0})
                        .raw(0, {0xC1, 5}) // program change: one data byte
                        .raw(1, {7})       // running status with one byte
                        .end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 96, {t})));
    const MFile2EventTable &e = f.events();
    // Nine calls on the builder would give nine entries if end() were left out of the table; seven
    // channel events, the text and the End-of-Track must be told apart by their stored order.
    ASSERT_EQ(e.size(), 8u);
    // The last field is the absolute tick, summed from the deltas: 0, 10, 20, 20, 25, 25, 26.
    // Running status is written out in full, so each event can be read without its predecessor.
    EXPECT_EQ(e[1], (MFile2Events{0x90, 62, 90, {}, 10}));
    // A note-on with velocity 0 is stored as it was read and not turned into a note-off; code that
    // looks for note ends must test for both forms.
    EXPECT_EQ(e[2], (MFile2Events{0x90, 60, 0, {}, 20}));
    EXPECT_EQ(e[4], (MFile2Events{0x90, 62, 0, {}, 25}));
    EXPECT_EQ(e[6], (MFile2Events{0xC1, 7, 0, {}, 26}));
    EXPECT_EQ(e[7].Data1, 0x2F);
}

TEST(MidiFileRead, DataByteWithoutRunningStatusEndsTrackKeepingEvents)
{
    // A system-exclusive event clears the running status, so the data byte
    // after it cannot be read; the second track is still read.
    const Track bad = Track().raw(0, {0x90, 60, 100}).raw(0, {0xF0, 2, 0x7E, 0xF7}).raw(0, {61, 100}).end();
    const Track good = Track().noteOn(0, 1, 40, 80).noteOff(200, 1, 40).end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(1, 96, {bad, good})));
    // Two events are kept from the first track, since reading stops at the stray 61 and no
    // End-of-Track is made up for it. The three events of the second track follow.
    ASSERT_EQ(f.events().size(), 5u);
    EXPECT_EQ(f.events()[1].Event, 0xF0);
    EXPECT_EQ(f.events()[1].Msg, QByteArray("\x7E\xF7"));
    EXPECT_EQ(f.events()[2].Event, 0x91);
    EXPECT_EQ(f.playTicks(), 200u);
}

TEST(MidiFileRead, SystemExclusiveAndLongMetaKeepTheirData)
{
    // 70,000 is more than 16 bits can hold, and its length takes three bytes in the
    // variable-length form.
    const QByteArray longText(70000, 'a');
    const Track t = Track()
                        .raw(0, {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
                        .raw(0, {0xF0, 0})             // empty packet: nothing stored
                        .raw(0, {0xF0, 2, 0x43, 0x10}) // open packet...
                        .raw(0, {0xF7, 2, 0x4C, 0xF7}) // ...continued and closed
                        .lyric(0, longText)
                        .end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 96, {t})));
    // The five are the first packet, the open one, its continuation, the lyric and the
    // End-of-Track. The continuation stays a separate 0xF7 event and is not joined to the packet
    // it continues.
    ASSERT_EQ(f.events().size(), 5u);
    EXPECT_EQ(f.events()[0].Msg, QByteArray("\x7E\x7F\x09\x01\xF7"));
    EXPECT_EQ(f.events()[2].Event, 0xF7);
    EXPECT_EQ(f.events()[3].Msg.size(), 70000);
}

TEST(MidiFileRead, TruncatedTrackKeepsItsEvents)
{
    // The chunk claims more bytes than the file has and the data end inside an event.
    QByteArray data =
        smf::file(0, 96, {Track().noteOn(0, 0, 60, 100).noteOn(96, 0, 62, 100).noteOff(96, 0, 60)});
    // The two missing bytes belong to the last note-off, so only the two note-ons before it are
    // whole and the length falls back to tick 96, one quarter or 500 ms.
    data.chop(2);
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(data));
    ASSERT_EQ(f.events().size(), 2u);
    EXPECT_EQ(f.events()[1].Position, 96u);
    EXPECT_EQ(f.playTicks(), 96u);
    EXPECT_EQ(f.duration(), 500u);
    EXPECT_TRUE(f.isValid());

    // Every cut of a file reads without over-reading (the sanitizers watch).
    const QByteArray whole = smf::file(
        1, 96, {Track().tempo(0, 400000).lyric(10, "abc").end(), Track().noteOn(0, 2, 1, 2).end(5)});
    // The results are not checked, because the shortest cuts lose the header and must fail while
    // longer ones may succeed. The loop includes both the empty input and the uncut file.
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        TMidiFile2 g;
        g.ReadFromData(whole.left(n));
    }
}

TEST(MidiFileRead, TracksWithoutEndOfTrackEndAtChunkLength)
{
    const Track a = Track().noteOn(0, 0, 60, 100).noteOff(100, 0, 60);
    const Track b = Track().noteOn(50, 1, 60, 100).noteOff(300, 1, 60);
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(1, 96, {a, b})));
    // With no End-of-Track in the data, none is added: two notes with two events each make four.
    ASSERT_EQ(f.events().size(), 4u);
    // Ticks start again at 0 for each track, and the table holds the tracks one after the other.
    // It is therefore not in time order until it is sorted.
    EXPECT_EQ(f.events()[2].Position, 50u);
    EXPECT_EQ(f.events()[3].Position, 350u);
    EXPECT_EQ(f.playTicks(), 350u);
}

TEST(MidiFileRead, LengthOfFormat1IsLongestTrackWithoutEndDelta)
{
    const Track a = Track().noteOn(100, 0, 60, 100).end(50);
    const Track b = Track().noteOn(300, 1, 60, 100).end(1000);
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(1, 96, {a, b})));
    // The last real event counts, not the End-of-Track: track b ends at tick 1300, but its note
    // lies at 300.
    EXPECT_EQ(f.playTicks(), 300u);
    EXPECT_EQ(f.trackCount(), 2);
    // The End-of-Track events are stored at their own tick.
    EXPECT_EQ(f.events()[1].Position, 150u);
    EXPECT_EQ(f.events()[3].Position, 1300u);
}

TEST(MidiFileRead, FileWithoutEventsIsReadButInvalid)
{
    TMidiFile2 f;
    // A lone End-of-Track is sound data, so the read succeeds, but there is nothing to play.
    // Callers need isValid() as well as the result of the read.
    EXPECT_TRUE(f.ReadFromData(smf::file(0, 96, {Track().end()})));
    EXPECT_FALSE(f.isValid());
    EXPECT_EQ(f.duration(), 0u);
    EXPECT_EQ(f.Time2TickPos(1000), 0u);
    EXPECT_EQ(f.Tick2TimePos(96), 0u);
}

TEST(MidiFileRead, FewerTracksThanTheHeaderSays)
{
    QByteArray data = smf::header(1, 5, 96) + Track().noteOn(0, 0, 60, 100).noteOff(96, 0, 60).end().chunk();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(data));
    // trackCount() repeats the number in the header, while tracks() holds what was really read.
    // Loops over tracks must go by the latter.
    EXPECT_EQ(f.trackCount(), 5);
    EXPECT_EQ(f.tracks().size(), 1u);
    EXPECT_TRUE(f.isValid());
    EXPECT_TRUE(f.isDamaged());
}

TEST(MidiFileRead, DamagedFilesKeepTheTracksRead)
{
    // Two sound tracks, then the fault; the header promises `announced` tracks.
    const Track a = Track().tempo(0, 400000).lyric(0, "la").end(960);
    const Track b = Track().noteOn(0, 1, 60, 100).noteOff(1920, 1, 60).end();
    const Track third = Track().noteOn(0, 2, 64, 100).noteOff(3840, 2, 64).end();
    struct Case {
        const char *name;
        int announced;
        QByteArray tail;
        size_t tracks;
        quint32 playTicks;
    };
    // In each case a and b are intact and only the tail differs. The cut of third at 14 bytes
    // leaves its chunk header, the note-on at tick 0 and a delta, so it counts as a third track
    // without making the song longer. Only the last case contains third complete and reaches tick
    // 3840.
    const Case cases[] = {
        {"fewer tracks than announced", 4, QByteArray(), 2, 1920},
        {"stray bytes, fewer than a chunk header", 4, QByteArray("\x00\xFF\x2F", 3), 2, 1920},
        {"stray bytes where a chunk should start", 4, QByteArray(12, '\0'), 2, 1920},
        {"text where a chunk should start", 4, "\r\nSequenced by somebody\r\n", 2, 1920},
        {"printable text: a chunk that runs past the end", 4, "Sequenced by somebody", 2, 1920},
        {"a track that runs past the end", 3, third.chunk().left(14), 3, 1920},
        {"a track cut inside an event", 3, "MTrk" + smf::be(5, 4) + QByteArray("\x00\x92\x40\x64\x00", 5), 3,
         1920},
        {"a data byte without a status", 3, "MTrk" + smf::be(4, 4) + QByteArray("\x10\x40\x40\x00", 4), 3,
         1920},
        {"a bad identifier after a whole track", 5, third.chunk() + QByteArray(9, '\x01'), 3, 3840},
    };
    // The file with just the two sound tracks is the yardstick for every damaged one.
    TMidiFile2 whole;
    ASSERT_TRUE(whole.ReadFromData(smf::file(1, 480, {a, b})));
    for (const Case &c : cases) {
        TMidiFile2 f;
        ASSERT_TRUE(f.ReadFromData(smf::header(1, c.announced, 480) + a.chunk() + b.chunk() + c.tail))
            << c.name;
        EXPECT_TRUE(f.isValid()) << c.name;
        EXPECT_TRUE(f.isDamaged()) << c.name;
        // Damage is reported by the flag alone; the error text stays empty because the read
        // succeeded.
        EXPECT_TRUE(f.lastError().isEmpty()) << c.name;
        EXPECT_EQ(f.trackCount(), c.announced) << c.name;
        ASSERT_EQ(f.tracks().size(), c.tracks) << c.name;
        EXPECT_EQ(f.playTicks(), c.playTicks) << c.name;
        // The faulty tail must not disturb the tempo map built from track a.
        EXPECT_EQ(f.tempoMap().entries(), whole.tempoMap().entries()) << c.name;
        // The events of the sound tracks, as the whole file has them.
        ASSERT_GE(f.events().size(), whole.events().size()) << c.name;
        EXPECT_TRUE(std::equal(whole.events().begin(), whole.events().end(), f.events().begin())) << c.name;
    }

    // Sound files are not damaged: an unknown chunk of its announced length is
    // skipped, a track may end at its chunk length, the bytes after the
    // announced tracks are not read.
    const QByteArray sound[] = {
        smf::file(1, 480, {a, b}),
        smf::header(1, 2, 480) + a.chunk() + "XFIH" + smf::be(3, 4) + "abc" + b.chunk(),
        smf::file(0, 480, {Track().noteOn(0, 0, 60, 100).noteOff(96, 0, 60)}),
        smf::file(1, 480, {a, b}) + "trailing words",
    };
    for (const QByteArray &data : sound) {
        TMidiFile2 f;
        ASSERT_TRUE(f.ReadFromData(data));
        EXPECT_TRUE(f.isValid());
        EXPECT_FALSE(f.isDamaged()) << data.toHex().toStdString();
    }

    // A failed read is not damaged but empty; a new read forgets the flag.
    const QByteArray damaged = smf::header(1, 3, 480) + a.chunk() + b.chunk();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(damaged));
    EXPECT_TRUE(f.isDamaged());
    // The failing read comes straight after a damaged one, so a flag left over from before would
    // show up here.
    EXPECT_FALSE(f.ReadFromData(QByteArray("MThX")));
    EXPECT_FALSE(f.isDamaged());
    ASSERT_TRUE(f.ReadFromData(damaged));
    ASSERT_TRUE(f.ReadFromData(sound[0]));
    EXPECT_FALSE(f.isDamaged());
}

// A track whose length runs past the end of the file while its events end at
// their End-of-Track: the tracks after it are read from the next "MTrk".
TEST(MidiFileRead, OverlongTrackLengthHidesNoTracks)
{
    const Track a = Track().tempo(0, 400000).lyric(0, "la").end(960);
    const Track b = Track().noteOn(0, 1, 60, 100).noteOff(1920, 1, 60).end();
    const Track c = Track().noteOn(0, 2, 64, 100).noteOff(3840, 2, 64).end();
    // data() gives the events without their chunk header, so a false length can be put in front of
    // them.
    const QByteArray overlong = "MTrk" + smf::be(1194067, 4) + a.data();
    TMidiFile2 whole;
    ASSERT_TRUE(whole.ReadFromData(smf::file(1, 480, {a, b, c})));
    struct Case {
        const char *name;
        QByteArray data;
        size_t tracks;
    };
    // The length 0xFFFFFFFF is the largest the field can hold, so adding it to an offset in 32
    // bits would wrap around. The reader has to compare it with the bytes that are left. With
    // plain text behind the track there is no further "MTrk" to find and one track remains.
    const Case cases[] = {
        {"two good tracks follow", smf::header(1, 3, 480) + overlong + b.chunk() + c.chunk(), 3},
        {"stray bytes before them",
         smf::header(1, 3, 480) + overlong + QByteArray(7, '\0') + b.chunk() + c.chunk(), 3},
        {"as the second track",
         smf::header(1, 3, 480) + a.chunk() + "MTrk" + smf::be(0xFFFFFFFF, 4) + b.data() + c.chunk(), 3},
        {"nothing follows", smf::header(1, 3, 480) + overlong + "Sequenced by somebody", 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TMidiFile2 f;
        ASSERT_TRUE(f.ReadFromData(k.data));
        EXPECT_TRUE(f.isDamaged()); // the length is still wrong
        ASSERT_EQ(f.tracks().size(), k.tracks);
        // With only track a read, there is nothing to compare with the three-track file.
        if (k.tracks < 3)
            continue;
        EXPECT_TRUE(f.isValid());
        // The tracks recovered must be identical to those of the file with the right length,
        // including the order in which they are stored.
        EXPECT_EQ(f.events(), whole.events());
        EXPECT_EQ(f.playTicks(), 3840u);
        EXPECT_EQ(f.tempoMap().entries(), whole.tempoMap().entries());
    }
}

TEST(MidiFileRead, NoEventCap)
{
    Track t;
    // Each pass moves on one tick and adds two events, which gives 150,000 plus the End-of-Track.
    // That is well beyond a 16-bit count.
    for (int i = 0; i < 75000; ++i)
        t.noteOn(1, 0, 60, 100).noteOff(0, 0, 60);
    t.end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 96, {t})));
    EXPECT_EQ(f.events().size(), 150001u);
    EXPECT_EQ(f.playTicks(), 75000u);
}

TEST(MidiTempoMap, SameTickTempoLastWinsAndBothAreStored)
{
    const Track t = Track().tempo(0, 500000).tempo(0, 250000).noteOn(0, 0, 60, 1).noteOff(960, 0, 60).end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 480, {t})));
    // The tempo map keeps one entry per tick and the later event replaces the earlier: two
    // quarters at 250 ms give 500 ms, not 1,000. The event table still holds both, so saving loses
    // nothing.
    ASSERT_EQ(f.tempoCount(), 1);
    EXPECT_EQ(f.GetTempo(0)->Tempo, 250000u);
    EXPECT_EQ(f.duration(), 500u);
    EXPECT_EQ(countMeta(f, 0x51), 2);
}

TEST(MidiTempoMap, TempoEventsOfSeveralTracksAreSortedByTick)
{
    const Track tempoTrack = Track().tempo(0, 500000).tempo(1920, 1000000).end();
    const Track other = Track().tempo(960, 250000).noteOn(0, 0, 60, 1).noteOff(1440, 0, 60).end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(1, 480, {tempoTrack, other})));
    // Tempo events count for the whole song whichever track they stand in, and the one from the
    // second track has to be sorted in between the two of the first.
    ASSERT_EQ(f.tempoCount(), 3);
    EXPECT_EQ(*f.GetTempo(0), (TTempoData{0, 0, 500000}));
    // Times add up section by section: 960 ticks at 500 ms per quarter give 1,000, the next 960 at
    // 250 ms add 500, and the last 480 at 1,000 ms lead to the duration of 2,500.
    EXPECT_EQ(*f.GetTempo(1), (TTempoData{960, 1000, 250000}));
    EXPECT_EQ(*f.GetTempo(2), (TTempoData{1920, 1500, 1000000}));
    EXPECT_EQ(f.playTicks(), 2400u);
    EXPECT_EQ(f.duration(), 2500u);
}

TEST(MidiTempoMap, ConversionsBothWays)
{
    // 0: 500,000 us; 960: 250,000 us; 1920: 1,000,000 us at 480 PPQ.
    const Track t = Track()
                        .tempo(0, 500000)
                        .noteOn(0, 0, 60, 1)
                        .tempo(960, 250000)
                        .tempo(0, 1000000)
                        .noteOff(1920, 0, 60)
                        .end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 480, {t})));
    struct Case {
        quint32 tick;
        quint32 ms;
    };
    // At tick 960 two tempo events: the later one (1 s per quarter) holds.
    const Case cases[] = {{0, 0}, {480, 500}, {960, 1000}, {1200, 1500}, {1440, 2000}, {2880, 5000}};
    // Every pair is checked in both directions. Tick 1200 is 240 past the change at 960, half a
    // quarter of 1 s, so 1,000 + 500 = 1,500 ms. Tick 2880 is four quarters past it and gives
    // 5,000 ms.
    for (const Case &c : cases) {
        EXPECT_EQ(f.Tick2TimePos(c.tick), c.ms) << c.tick;
        EXPECT_EQ(f.Time2TickPos(c.ms), c.tick) << c.ms;
    }
    EXPECT_EQ(f.duration(), 5000u);
}

TEST(MidiTempoMap, RoundsHalfToEven)
{
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 480, {Track().noteOn(0, 0, 60, 1).noteOff(960, 0, 60).end()})));
    // One tick lasts 500 / 480 ms, so 12 ticks fall exactly on 12.5 and go to the even 12, while
    // 36 ticks give 37.5 and go to 38. Rounding halves up would turn the first into 13.
    EXPECT_EQ(f.Tick2TimePos(12), 12u); // 12.5
    EXPECT_EQ(f.Tick2TimePos(36), 38u); // 37.5
    EXPECT_EQ(f.Tick2TimePos(1), 1u);

    TMidiFile2 g; // 100 PPQ at 200,000 us: half a tick per millisecond
    ASSERT_TRUE(g.ReadFromData(
        smf::file(0, 100, {Track().tempo(0, 200000).noteOn(0, 0, 60, 1).noteOff(100, 0, 60).end()})));
    // The same rule holds from time to ticks: 0.5 goes to 0, while both 1.5 and 2.5 go to 2.
    EXPECT_EQ(g.Time2TickPos(1), 0u); // 0.5
    EXPECT_EQ(g.Time2TickPos(3), 2u); // 1.5
    EXPECT_EQ(g.Time2TickPos(5), 2u); // 2.5
    EXPECT_EQ(g.Time2TickPos(0), 0u);
    EXPECT_EQ(g.Tick2TimePos(0), 0u);
}

TEST(MidiTempoMap, DefaultTempoHoldsBeforeTheFirstTempoEvent)
{
    // The only tempo event lies at tick 480: 500,000 us per quarter before it.
    const Track t = Track().noteOn(0, 0, 60, 1).tempo(480, 250000).noteOff(480, 0, 60).end();
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 480, {t})));
    ASSERT_EQ(f.tempoCount(), 1);
    // No entry for tick 0 is added when the file has a tempo event of its own, so the first entry
    // need not start at 0. Its 500 ms come from the default tempo in front of it.
    EXPECT_EQ(*f.GetTempo(0), (TTempoData{480, 500, 250000}));
    // The second quarter runs at 250 ms, hence 500 + 250. Tick 720 lies in its middle, at 500 +
    // 125 = 625.
    EXPECT_EQ(f.duration(), 750u);
    EXPECT_EQ(f.Tick2TimePos(240), 250u);
    EXPECT_EQ(f.Time2TickPos(250), 240u);
    EXPECT_EQ(f.Tick2TimePos(720), 625u);
    EXPECT_EQ(f.Time2TickPos(625), 720u);
    EXPECT_EQ(f.Tick2TimePos(960), f.duration());
}

TEST(MidiTempoMap, SmpteDivision)
{
    // 25 frames per second, 40 ticks per frame: 1,000 ticks per second.
    const Track t = Track().tempo(0, 250000).noteOn(0, 0, 60, 1).noteOff(2500, 0, 60).end();
    TMidiFile2 f;
    // 0xE7 is -25 as a signed byte and gives the frame rate; 0x28 is the 40 ticks per frame.
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 0xE728, {t})));
    EXPECT_EQ(f.tickUnit(), 1);
    EXPECT_EQ(f.ticksPerQuarter(), 1000);
    // The tempo event has no effect on the time here, because frames fix the length of a tick at 1
    // ms.
    EXPECT_EQ(f.duration(), 2500u);
    EXPECT_EQ(f.Tick2TimePos(1234), 1234u);
    EXPECT_EQ(f.Time2TickPos(777), 777u);
}

TEST(MidiTempoMap, ExactAndRoundedConversionsAgree)
{
    const Track t =
        Track().tempo(0, 517000).tempo(333, 401234).tempo(977, 612345).noteOn(0, 0, 1, 1).end(5000);
    TMidiFile2 f;
    ASSERT_TRUE(f.ReadFromData(smf::file(0, 384, {t})));
    const TMidiTempoMap &map = f.tempoMap();
    // Steps of 7 and 13 are out of line with the quarters and the tempo changes, so the odd
    // fractions between them are tested too.
    for (quint32 tick = 0; tick < 3000; tick += 7)
        EXPECT_EQ(f.Tick2TimePos(tick), TMidiTempoMap::roundToU32(map.tickToMsExact(tick))) << tick;
    // Ticks -> ms -> ticks comes back within one tick.
    for (quint32 tick = 1; tick < 3000; tick += 13) {
        // The shortest tick here lasts 401,234 / 384 us, a little over 1 ms. Rounding to whole
        // milliseconds thus moves a time by less than half a tick, and the way back stays within
        // one.
        const quint32 back = f.Time2TickPos(f.Tick2TimePos(tick));
        // The smaller value is taken from the larger because an unsigned difference below zero
        // would wrap to a huge number.
        EXPECT_LE(back > tick ? back - tick : tick - back, 1u) << tick;
    }
}

TEST(MidiFileSave, RoundTripKeepsEventsDivisionAndTempo)
{
    const Track t = Track()
                        .tempo(0, 600000)
                        .tempo(0, 450000)
                        .lyric(0, "Hel")
                        .raw(0, {0xF0, 3, 0x41, 0x10, 0xF7})
                        .noteOn(128, 3, 60, 100)
                        .raw(5, {0xC3, 12})
                        .raw(0, {0xE3, 0, 64})
                        .meta(7, 0x01, QByteArray())
                        .noteOff(200000, 3, 60)
                        .end();
    // The second division is in SMPTE form, 30 frames of 80 ticks. It must be written back
    // unchanged, not turned into ticks per quarter.
    for (quint16 division : {quint16(480), quint16(0xE250)}) {
        TMidiFile2 f;
        ASSERT_TRUE(f.ReadFromData(smf::file(1, division, {t})));
        MFile2EventTable events = f.events();
        events.pop_back(); // the writer adds its own End-of-Track
        const QString path = tempPath("round.mid");
        QString error;
        // The last argument but one is the index of the last event to write, not a count.
        ASSERT_TRUE(f.SaveToFile(path, events, static_cast<int>(events.size()) - 1, &error))
            << error.toStdString();

        TMidiFile2 g;
        ASSERT_TRUE(g.ReadFromFile(path));
        // The source was format 1, but saving writes one track and therefore format 0.
        EXPECT_EQ(g.format(), 0);
        EXPECT_EQ(g.division(), division);
        // This covers the order of the two tempo events at tick 0, the empty text, and the delta
        // of 200,000, which needs three bytes.
        EXPECT_EQ(g.events(), f.events());
        EXPECT_EQ(g.tempoMap().entries(), f.tempoMap().entries());
        EXPECT_EQ(g.duration(), f.duration());
        EXPECT_EQ(countMeta(g, 0x51), 2);
    }
}

TEST(MidiFileSave, WritesTheBytesOfTheFormat)
{
    TMidiFile2 f;
    // A division is all the writer needs from the object; the events come in as an argument, so
    // nothing has to be read first.
    f.setDivision(96);
    const MFile2EventTable events = {
        {0xFF, 0x05, 0, QByteArray(), 128}, // empty meta, delta 128
        {0x90, 60, 100, {}, 128},
        {0x90, 62, 100, {}, 100}, // out of order: delta 0, never a wrapped delta
        {0xC0, 5, 0, {}, 300},
        {0xFF, 0x01, 0, "ignored", 400}, // past highIndex
    };
    const QString path = tempPath("bytes.mid");
    // Index 3 is included, so the program change is the last event written and the text at 400 is
    // left out.
    ASSERT_TRUE(f.SaveToFile(path, events, 3));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Delta 128 is 81 00 in the variable-length form. The note at tick 100 is written with delta 0
    // and does not move the clock back: the next delta is 300 - 128 = 172, or 81 2C, not 200. The
    // status byte is repeated for each note, and the End-of-Track is added at the end.
    const QByteArray track = QByteArray::fromHex("8100ff0500"
                                                 "00903c64"
                                                 "00903e64"
                                                 "812cc005"
                                                 "00ff2f00");
    EXPECT_EQ(file.readAll(), smf::header(0, 1, 96) + "MTrk" + smf::be(track.size(), 4) + track);
}

TEST(MidiFileSave, FailureIsReported)
{
    TMidiFile2 f;
    const MFile2EventTable events = {{0x90, 60, 100, {}, 0}};
    // The error text is optional, so a caller may leave it out and rely on the result alone.
    EXPECT_FALSE(f.SaveToFile(tempPath("no-division.mid"), events, 0)); // never read: no division
    f.setDivision(96);
    QString error;
    // The parent folder does not exist and is not created, so the file cannot be opened.
    EXPECT_FALSE(f.SaveToFile(tempPath("missing/dir/x.mid"), events, 0, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(MidiEventSort, StableByPosition)
{
    MFile2EventTable list;
    const quint32 positions[] = {5, 1, 5, 1, 0, 9};
    // Data1 records the place of each event before the sort, which makes the order among equal
    // ticks visible.
    for (quint8 i = 0; i < 6; ++i)
        list.push_back({0x90, i, 0, {}, positions[i]});
    SortMidiEventList(list, 0, 5);
    std::vector<int> order;
    for (const MFile2Events &e : list)
        order.push_back(e.Data1);
    // Ticks 1 and 5 occur twice, and their events keep their order: 1 before 3, 0 before 2. Order
    // within a tick carries meaning, for instance when two tempo events share one and the later
    // holds.
    EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 0, 2, 5}));

    // A part of the list only; ranges past the list are clamped.
    MFile2EventTable part = {{0, 0, 0, {}, 3}, {0, 1, 0, {}, 2}, {0, 2, 0, {}, 1}, {0, 3, 0, {}, 0}};
    // Both bounds are included: only the two middle events change places, while the outer ones
    // stay although their ticks are out of order.
    SortMidiEventList(part, 1, 2);
    EXPECT_EQ(part[1].Data1, 2);
    EXPECT_EQ(part[2].Data1, 1);
    SortMidiEventList(part, -5, 99);
    EXPECT_EQ(part.front().Data1, 3);
}

TEST(SongMidiFile, OwnsItsTableApartFromOtherInstances)
{
    // The shared instance is global, so the test has to free it again or later tests would find
    // its events.
    CreateSongMidiFile();
    ASSERT_NE(SongMidiFile, nullptr);
    ASSERT_TRUE(SongMidiFile->ReadFromData(
        smf::file(1, 96, {Track().noteOn(9, 0, 60, 1).end(), Track().noteOn(3, 0, 61, 1).end()})));
    // A copy, not a reference: the later comparison would otherwise hold the table against itself.
    const MFile2EventTable before = MidiFileEvents();
    EXPECT_EQ(MidiFileEventCount(), 4);

    TMidiFile2 player; // another file read elsewhere leaves the shared table alone
    ASSERT_TRUE(player.ReadFromData(smf::file(0, 96, {Track().lyric(0, "x").end()})));
    EXPECT_EQ(MidiFileEvents(), before);

    // Sorts the shared table in place. The second track's events at tick 3 move ahead of those at
    // tick 9, and the player's own table is not touched.
    SortMidiEventArray(0, MidiFileEventCount() - 1);
    EXPECT_EQ(MidiFileEvents()[0].Position, 3u);
    EXPECT_EQ(player.events().size(), 2u);

    CreateSongMidiFile(); // a second create keeps the instance
    EXPECT_EQ(MidiFileEventCount(), 4);
    FreeSongMidiFile();
    // Freeing also resets the pointer, and the accessors then answer with an empty table, so
    // callers need no check of their own.
    EXPECT_EQ(SongMidiFile, nullptr);
    EXPECT_EQ(MidiFileEventCount(), 0);
    EXPECT_TRUE(MidiFileEvents().empty());
}

TEST(ExtractChannelNoteMarks, NotesOfOneChannel)
{
    // Channel 2 (status nibble 1) at 480 PPQ, 500 ms per quarter.
    const Track a = Track()
                        .noteOn(0, 1, 64, 100)
                        .noteOn(0, 1, 60, 100)
                        .noteOn(0, 0, 72, 100)   // another channel
                        .noteOff(0, 1, 50)       // not on: ignored
                        .raw(480, {0x91, 64, 0}) // velocity 0 ends it
                        .noteOn(0, 1, 60, 90)    // started again: the later start counts
                        .noteOff(480, 1, 60)
                        .end();
    const Track b = Track().noteOn(100, 1, 67, 100).noteOff(380, 1, 67).end();
    const QString path = tempPath("notes.mid");
    {
        // The inner block closes the file on leaving, so the bytes are on disk before the path is
        // read again.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(smf::file(1, 480, {a, b}));
    }
    // The old entry must be gone afterwards, since the call replaces the list and does not append
    // to it.
    std::vector<TMidiNoteMark> marks{{1, 2, 3}};
    ExtractChannelNoteMarks(path, 2, marks);
    // Marks hold start and length in ms and the note, ordered by start across both tracks. Tick
    // 100 is 104.17 ms and rounds to 104; the note ends at tick 480, 500 ms, which leaves 396.
    // Note 60 gives one mark, from its second start at tick 480 to tick 960.
    const std::vector<TMidiNoteMark> expected = {{0, 500, 64}, {104, 396, 67}, {500, 500, 60}};
    EXPECT_EQ(marks, expected);

    // Channels count from 1 to 16. A number outside that range, like a file that cannot be read,
    // gives an empty list and no error.
    ExtractChannelNoteMarks(path, 0, marks);
    EXPECT_TRUE(marks.empty());
    ExtractChannelNoteMarks(path, 17, marks);
    EXPECT_TRUE(marks.empty());
    ExtractChannelNoteMarks(tempPath("missing.mid"), 2, marks);
    EXPECT_TRUE(marks.empty());
}

} // namespace
