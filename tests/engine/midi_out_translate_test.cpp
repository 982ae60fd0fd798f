// The MIDI output port's translation of song events, the System Exclusive
// parser, and the chase that rebuilds a device's controllers after a seek.

#include "audio/midi/midi_api.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_device.h"
#include "engine/mixer/midi_out_recording.h"
#include "engine/mixer/midi_out_translate.h"

#include <gtest/gtest.h>

#include <vector>

using namespace audio;

namespace {

QByteArray bytesOf(const MidiOutMessage &m)
{
    switch (m.kind) {
    case MidiOutMessage::Kind::Short: {
        QByteArray b;
        b.append(static_cast<char>(m.status)).append(static_cast<char>(m.data1));
        if ((m.status & 0xE0) != 0xC0) // program change and channel pressure have one data byte
            b.append(static_cast<char>(m.data2));
        return b;
    }
    case MidiOutMessage::Kind::SysEx:
        return MidiOutSysExBytes(m.sysEx);
    case MidiOutMessage::Kind::None:
        break;
    }
    return {};
}

class MidiOutTranslate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMixerChannels();
        ExtraDrumChannel = -1;
    }
    void TearDown() override
    {
        ResetMixerChannels();
        ExtraDrumChannel = -1;
    }
};

} // namespace

TEST_F(MidiOutTranslate, EventTable)
{
    struct Case {
        const char *what;
        quint32 type;
        int channel;
        quint32 param;
        MidiOutInputs in;
        std::function<void()> setup;
        QByteArray expect; // hex; empty: nothing sent
    };
    const MidiOutInputs plain{0, 100, 100};
    const MidiOutInputs up2{2, 100, 100};
    const Case cases[] = {
        {"note transposed", MidiEventNote, 0, MakeNoteParam(60, 100), up2, {}, "903e64"},
        {"drum channel not transposed", MidiEventNote, 9, MakeNoteParam(36, 90), up2, {}, "99245a"},
        {"song's drum channel not transposed", MidiEventNote, 3, MakeNoteParam(40, 90), up2,
         [] { ExtraDrumChannel = 3; }, "93285a"},
        {"key shifted above 127 dropped", MidiEventNote, 0, MakeNoteParam(126, 100), {5, 100, 100}, {}, ""},
        {"key shifted below 0 dropped", MidiEventNote, 0, MakeNoteParam(2, 100), {-5, 100, 100}, {}, ""},
        {"program", MidiEventProgram, 1, 5, plain, {}, "c105"},
        {"locked program answers", MidiEventProgram, 1, 5, plain,
         [] {
             ChannelProgramLocked.set(1, true);
             ChannelProgram.set(1, 40);
         },
         "c128"},
        {"locked program of 255 keeps the song's", MidiEventProgram, 1, 5, plain,
         [] {
             ChannelProgramLocked.set(1, true);
             ChannelProgram.set(1, 255);
         },
         "c105"},
        {"program above 127 not sent", MidiEventProgram, 1, 200, plain, {}, ""},
        {"bank", MidiEventBank, 2, 3, plain, {}, "b20003"},
        {"locked bank answers", MidiEventBank, 2, 3, plain,
         [] {
             ChannelProgramLocked.set(2, true);
             ChannelBankMsb.set(2, 8);
         },
         "b20008"},
        {"locked bank LSB answers", MidiEventBankLsb, 2, 3, plain,
         [] {
             ChannelProgramLocked.set(2, true);
             ChannelBankLsb.set(2, 1);
         },
         "b22001"},
        {"volume at level 50", MidiEventVolume, 0, 100, plain, [] { ChannelLevel.set(0, 50); }, "b00732"},
        {"volume clamped at 127", MidiEventVolume, 0, 100, {0, 200, 100}, {}, "b0077f"},
        {"volume with the main volume", MidiEventVolume, 0, 100, {0, 100, 50}, {}, "b00732"},
        {"locked pan", MidiEventPan, 0, 100, plain,
         [] {
             ChannelPanLocked.set(0, true);
             ChannelPan.set(0, 20);
         },
         "b00a14"},
        {"locked reverb", MidiEventReverb, 0, 100, plain,
         [] {
             ChannelReverbLocked.set(0, true);
             ChannelReverb.set(0, 7);
         },
         "b05b07"},
        {"chorus", MidiEventChorus, 0, 30, plain, {}, "b05d1e"},
        {"modulation", MidiEventModulation, 4, 9, plain, {}, "b40109"},
        {"expression", MidiEventExpression, 4, 9, plain, {}, "b40b09"},
        {"sustain", MidiEventSustain, 4, 127, plain, {}, "b4407f"},
        {"soft pedal", MidiEventSoft, 4, 127, plain, {}, "b4437f"},
        {"sound off", MidiEventSoundOff, 4, 0, plain, {}, "b47800"},
        {"reset controllers", MidiEventResetCtrl, 4, 0, plain, {}, "b47900"},
        {"notes off", MidiEventNotesOff, 4, 0, plain, {}, "b47b00"},
        {"pitch bend", MidiEventPitch, 5, 8192 + 100, plain, {}, "e56440"},
        {"GS reset in system mode 4", MidiEventSystem, 0, 4, plain, {}, "f04110421240007f0041f7"},
        {"GM1 system on", MidiEventSystem, 0, 1, plain, {}, "f07e7f0901f7"},
        {"system mode 0 sends nothing", MidiEventSystem, 0, 0, plain, {}, ""},
        {"channel 9 becomes a rhythm part", MidiEventDrums, 8, 1, plain, {}, "f04110421240191502 10f7"},
        {"drums on another channel", MidiEventDrums, 3, 1, plain, {}, ""},
        {"pitch range only logged", MidiEventPitchRange, 0, 2, plain, {}, ""},
        {"mixer level event ignored", MidiEventMixLevel, 0, 50, plain, {}, ""},
        {"channel outside 0-15", MidiEventProgram, 16, 5, plain, {}, ""},
    };
    for (const Case &c : cases) {
        ResetMixerChannels();
        ExtraDrumChannel = -1;
        if (c.setup)
            c.setup();
        MidiOutTranslator t;
        const QByteArray got = bytesOf(t.translate(c.type, c.channel, c.param, c.in));
        EXPECT_EQ(got.toHex(), QByteArray(c.expect).replace(' ', "")) << c.what;
    }
}

TEST_F(MidiOutTranslate, NoteOffFollowsItsNoteOnAcrossAKeyChange)
{
    MidiOutTranslator t;
    // Sent as 62; the key moves to +5 before the note ends: the note-off
    // still ends 62, not 65.
    EXPECT_EQ(bytesOf(t.translate(MidiEventNote, 0, MakeNoteParam(60, 100), {2, 100, 100})).toHex(),
              "903e64");
    EXPECT_EQ(bytesOf(t.translate(MidiEventNote, 0, MakeNoteParam(60, 0), {5, 100, 100})).toHex(), "903e00");
    // A note-on dropped for its shifted key drops its note-off too, even
    // when the key came back into range meanwhile.
    EXPECT_TRUE(bytesOf(t.translate(MidiEventNote, 1, MakeNoteParam(125, 100), {5, 100, 100})).isEmpty());
    EXPECT_TRUE(bytesOf(t.translate(MidiEventNote, 1, MakeNoteParam(125, 0), {0, 100, 100})).isEmpty());
    // After that the key plays again.
    EXPECT_EQ(bytesOf(t.translate(MidiEventNote, 1, MakeNoteParam(125, 90), {0, 100, 100})).toHex(),
              "917d5a");
}

TEST(MidiOutSysEx, ParserTable)
{
    struct Case {
        const char *text;
        const char *hex; // nullptr: rejected
    };
    const Case cases[] = {
        {"F0 41 10 42 12 40 00 7F 00 41 F7", "f04110421240007f0041f7"},
        {"  f0 7e 7f   09 01 f7 ", "f07e7f0901f7"},
        {"$F0 $43 $10 $4C $00 $00 $7E $00 $F7", "f043104c00007e00f7"},
        {"0xF0 0x7E 0xF7", "f07ef7"},
        {"", nullptr},
        {"F0 F7", nullptr},
        {"F0 41 10", nullptr},    // no end
        {"41 10 F7", nullptr},    // no start
        {"F0 80 F7", nullptr},    // a status byte inside
        {"F0 100 F7", nullptr},   // not a byte
        {"F0 G1 F7", nullptr},    // not hexadecimal
        {"F0 41,10 F7", nullptr}, // not blank-separated
    };
    for (const Case &c : cases) {
        QString error;
        const QByteArray got = ParseSysExHex(QString::fromLatin1(c.text), &error);
        if (c.hex) {
            EXPECT_EQ(got.toHex(), QByteArray(c.hex)) << c.text;
            EXPECT_TRUE(error.isEmpty()) << c.text;
        } else {
            EXPECT_TRUE(got.isEmpty()) << c.text;
            EXPECT_FALSE(error.isEmpty()) << c.text;
        }
    }
    // The fixed messages are valid by the same rules.
    for (MidiOutSysEx m : {MidiOutSysEx::GsReset, MidiOutSysEx::Gm1On, MidiOutSysEx::Gm2On,
                           MidiOutSysEx::XgOn, MidiOutSysEx::RhythmPart9, MidiOutSysEx::RhythmPart11})
        EXPECT_FALSE(MidiOutSysExBytes(m).isEmpty()) << MidiOutSysExText(m).toStdString();
}

namespace {

qint64 fixedNow()
{
    return 1'000'000'000;
}

struct RecordedPort {
    RecordedPort() : record(std::make_shared<MidiOutRecordingSink::Record>()), port(&fixedNow)
    {
        port.setSink(std::make_unique<MidiOutRecordingSink>(record));
    }
    // "hex@delayUs" per message.
    QStringList take()
    {
        QStringList out;
        for (const auto &s : record->take())
            out << QStringLiteral("%1@%2").arg(QString::fromLatin1(s.bytes.toHex())).arg(s.timing.delayUs);
        return out;
    }
    std::shared_ptr<MidiOutRecordingSink::Record> record;
    MidiOutDevicePort port;
};

MidiEvent ev(quint32 type, int channel, quint32 param)
{
    MidiEvent e;
    e.event = type;
    e.chan = static_cast<quint32>(channel);
    e.param = param;
    return e;
}

} // namespace

TEST_F(MidiOutTranslate, ChaseSendsTheStoredStateInOrderWithItsPauses)
{
    RecordedPort r;
    r.port.allNotesOffAndClear();
    ASSERT_EQ(r.take().size(), 32); // 123 and 120 on every channel
    PublishMidiOutVolumes(100, 100);
    ChannelLevel.set(2, 50);
    // Stored in song order, several values of a kind: the last one counts.
    const MidiEvent events[] = {
        ev(MidiEventProgram, 2, 10),   ev(MidiEventBank, 2, 1),         ev(MidiEventVolume, 2, 80),
        ev(MidiEventVolume, 2, 100),   ev(MidiEventPan, 2, 30),         ev(MidiEventPitch, 2, 8192),
        ev(MidiEventBankLsb, 2, 2),    ev(MidiEventReverb, 2, 40),      ev(MidiEventChorus, 2, 5),
        ev(MidiEventModulation, 2, 3), ev(MidiEventExpression, 2, 110), ev(MidiEventProgram, 2, 11),
        ev(MidiEventProgram, 5, 200), // an invalid program: recorded, never sent
    };
    for (const MidiEvent &e : events)
        r.port.storeEvent(e, true);
    EXPECT_TRUE(r.take().isEmpty()) << "storing sends nothing";
    r.port.sendState();
    const QStringList expected = {
        "b20103@0",    "b20732@0",    "b20b6e@0", "b20a1e@0", "b25b28@0", "b25d05@0", "e20040@0", // pause
        "b20001@1000", "b22002@1000",                                                             // pause
        "c20b@2000",                                                                              // pause
    };
    EXPECT_EQ(r.take(), expected);
    // After a reset nothing is left to send.
    r.port.allNotesOffAndClear();
    r.take();
    r.port.sendState();
    EXPECT_TRUE(r.take().isEmpty());
}

TEST_F(MidiOutTranslate, SlowChaseSendsResetsInPlaceQuickChaseSkipsThem)
{
    for (bool quick : {false, true}) {
        RecordedPort r;
        r.port.storeEvent(ev(MidiEventSystem, 0, 4), quick);
        r.port.storeEvent(ev(MidiEventSustain, 1, 127), quick);
        r.port.storeEvent(ev(MidiEventNote, 1, MakeNoteParam(60, 100)), quick);
        r.port.storeEvent(ev(MidiEventDrums, 10, 1), quick);
        const QStringList got = r.take();
        if (quick)
            EXPECT_EQ(got, QStringList({"f041104212401a15020ff7@0"}));
        else
            EXPECT_EQ(got, QStringList({"f04110421240007f0041f7@0", "b1407f@0", "f041104212401a15020ff7@0"}));
    }
}

TEST_F(MidiOutTranslate, PausesScheduleInsteadOfSleeping)
{
    RecordedPort r;
    r.port.shortMsg(0xB0, 121, 0);
    r.port.pause(25);
    r.port.shortMsg(0xB1, 121, 0);
    r.port.pause(1);
    r.port.shortMsg(0xC1, 5, 0);
    EXPECT_EQ(r.take(), QStringList({"b07900@0", "b17900@25000", "c105@26000"}));
    // Silencing drops what is scheduled and goes out at once, whatever was paced.
    r.port.pause(500);
    const int dropsBefore = r.record->dropCalls;
    r.port.allNotesOffAndClear();
    const QStringList silence = r.take();
    ASSERT_EQ(silence.size(), 32);
    EXPECT_EQ(silence.front(), QStringLiteral("b07b00@0"));
    EXPECT_EQ(silence.back(), QStringLiteral("bf7800@0"));
    EXPECT_EQ(r.record->dropCalls, dropsBefore + 1);
    // Data bytes above 127 never leave.
    r.port.shortMsg(0xB0, 7, 200);
    r.port.shortMsg(0xC0, 130, 0);
    r.port.shortMsg(0x40, 1, 1);
    EXPECT_TRUE(r.take().isEmpty());
}

TEST_F(MidiOutTranslate, AFailingWriteClosesThePortWithOneNotice)
{
    RecordedPort r;
    int notices = 0;
    r.port.setFailureHandler([&](const QString &) { ++notices; });
    r.record->setFailing(true);
    r.port.shortMsg(0x90, 60, 100); // the device is unplugged
    EXPECT_FALSE(r.port.isOpen());
    r.port.shortMsg(0x90, 62, 100); // dropped silently from now on
    EXPECT_FALSE(r.port.sendSysEx(MidiOutSysExBytes(MidiOutSysEx::GsReset)));
    EXPECT_EQ(notices, 1);
    // Opened again, it works and may report a later failure again.
    r.record->setFailing(false);
    r.port.setSink(std::make_unique<MidiOutRecordingSink>(r.record));
    r.port.shortMsg(0x90, 64, 100);
    EXPECT_EQ(r.take(), QStringList({"904064@0"}));
}

TEST_F(MidiOutTranslate, SysExIsSentWholeAndMalformedOnesAreRefused)
{
    RecordedPort r;
    EXPECT_TRUE(r.port.sendSysEx(MidiOutSysExBytes(MidiOutSysEx::XgOn)));
    EXPECT_FALSE(r.port.sendSysEx(QByteArray::fromHex("f07e")));
    EXPECT_FALSE(r.port.sendSysEx(QByteArray()));
    EXPECT_EQ(r.take(), QStringList({"f043104c00007e00f7@0"}));
}

TEST(MidiOutSongClock, EventsLeaveSpacedAsInTheSongAndFollowWhatIsHeard)
{
    constexpr qint64 ms = 1'000'000;
    struct Step {
        double songMs;
        qint64 nowMs;
        double heardMs;
        qint64 expectMs;
    };
    // Anchored at song 0 = wall 1000 ms.
    const Step steps[] = {
        {0, 1000, -1, 1000},    // at the anchor
        {10, 1000, -1, 1010},   // later in the same block: 10 ms later, not at once
        {30, 1005, 40, 1030},   // heard ahead (a clock device mixed the block): the spacing stays
        {50, 1030, 20, 1060},   // heard 30 ms behind (an output's latency): moved later to meet it
        {60, 1040, 30, 1070},   // and stays there
        {70, 1300, 65, 1305},   // resumed after a pause: moved later again
        {300, 1330, 290, 1440}, // far ahead of what is heard: at most 100 ms ahead
        {290, 1330, 290, 1440}, // never out of order
    };
    MidiOutSongClock clock;
    clock.anchor(0, 1000 * ms, 1.0);
    for (const Step &s : steps)
        EXPECT_EQ(clock.due(s.songMs, s.nowMs * ms, s.heardMs, 1.0) / ms, s.expectMs) << s.songMs;
    // Twice the tempo: song time runs twice as fast as the wall clock.
    MidiOutSongClock fast;
    fast.anchor(0, 0, 2.0);
    EXPECT_EQ(fast.due(100, 0, -1, 2.0) / ms, 50);
    // Back to the song's tempo at song 200 ms (wall 100 ms): the time so far stays.
    EXPECT_EQ(fast.due(200, 0, -1, 1.0) / ms, 100);
    EXPECT_EQ(fast.due(300, 0, -1, 1.0) / ms, 200);
}
