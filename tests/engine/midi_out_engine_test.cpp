// The MIDI output port through the real engine on device 0 (the "No sound"
// device, manual clock): a song started without the built-in synthesiser
// reaches a recording port with each message stamped at its song time,
// whatever the render block size; a seek chases the controllers; pause and
// stop silence the port. With the built-in synthesiser, a guitar program
// gets its channel effect on that channel only.

#include "player_fixture.h"

#include "audio/midi/midi_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/mixer/channel_effects.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/midi_out_device.h"
#include "engine/mixer/midi_out_recording.h"
#include "engine/player/player_core.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "smf_builder.h"

#include "../audio/midi_test_support.h"

#include <cmath>

using namespace playertest;

namespace {

constexpr quint32 kPpq = 480; // 120 bpm: one tick is 1/960 s

qint64 fixedNow()
{
    return 5'000'000'000;
}

// Notes on channel 0 every half second from 0.5 s (key 60 + k), a drum on
// channel 9 at each, a volume change at 1.25 s; the song lasts 4 s.
QByteArray portSong()
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 19}).raw(0, {0xB0, 7, 100}).raw(0, {0xB0, 10, 40});
    quint32 last = 0;
    auto at = [&](quint32 tick) {
        const quint32 d = tick - last;
        last = tick;
        return d;
    };
    for (int k = 0; k < 6; ++k) {
        const quint32 on = kPpq + static_cast<quint32>(k) * kPpq;
        t.noteOn(at(on), 0, 60 + k, 100).noteOn(0, 9, 36, 90);
        if (k == 1)
            t.raw(at(on + kPpq / 2), {0xB0, 7, 80});
        t.noteOff(at(on + kPpq / 2 + 40), 0, 60 + k).noteOff(0, 9, 36);
    }
    t.end(at(8 * kPpq));
    return smf::file(0, kPpq, {t});
}

// A message the port sent: its bytes in hex, its song time (-1 when not
// from the song) and how long after it was sent it was due.
struct Msg {
    QByteArray hex;
    double songMs;
    qint64 delayUs;
};

class MidiOutEngine : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        if (HasFatalFailure())
            return;
        record_ = std::make_shared<MidiOutRecordingSink::Record>();
        port_ = std::make_unique<MidiOutDevicePort>(&fixedNow);
        port_->setSink(std::make_unique<MidiOutRecordingSink>(record_));
        SetMidiOutPort(port_.get());
        USE_VSE = false;
        FAST_START = false;
        MAIN_VOLUME = 100; // controller 7 as the song has it
    }
    void TearDown() override
    {
        StopSong();
        SetMidiOutPort(nullptr);
        PlayerTest::TearDown();
        port_.reset();
    }
    QString song(const QString &name, const QByteArray &bytes)
    {
        const QString path = songPath(name);
        writeFile(path, bytes);
        return path;
    }
    // Renders `ms` in blocks of `frames` and runs what the callbacks posted.
    void pumpIn(int ms, quint32 frames)
    {
        qint64 left = static_cast<qint64>(ms) * kRate / 1000;
        while (left > 0) {
            const quint32 n = static_cast<quint32>(std::min<qint64>(left, frames));
            audio::pump(n);
            runPosted();
            left -= n;
        }
    }
    // The port's messages since the last call, in order.
    std::vector<Msg> songMessages()
    {
        std::vector<Msg> out;
        for (const auto &s : record_->take())
            out.push_back({s.bytes.toHex(), s.timing.songMs, s.timing.delayUs});
        return out;
    }
    std::shared_ptr<MidiOutRecordingSink::Record> record_;
    std::unique_ptr<MidiOutDevicePort> port_;
};

const Msg *find(const std::vector<Msg> &msgs, const QByteArray &hex, double fromMs = -1)
{
    for (const auto &m : msgs)
        if (m.hex == hex && m.songMs >= fromMs)
            return &m;
    return nullptr;
}

} // namespace

TEST_F(MidiOutEngine, EventsAreStampedAtTheirSongTimeWhateverTheBlockSize)
{
    const QString path = song(QStringLiteral("port.mid"), portSong());
    for (quint32 block : {64u, 1000u, 4410u, 44100u}) {
        record_->take();
        StartSongByPath(0, path);
        ASSERT_NE(ActiveSongStream(), 0u);
        const auto start = songMessages();
        // The start resets the device: the GS reset, then controllers 121 25 ms later.
        const Msg *reset = find(start, "f04110421240007f0041f7");
        const Msg *controllers = find(start, "b07900");
        ASSERT_TRUE(reset && controllers);
        EXPECT_LT(reset, controllers);
        EXPECT_EQ(controllers->delayUs - reset->delayUs, 25000);
        pumpIn(3600, block);
        const auto msgs = songMessages();
        struct Expect {
            QByteArray hex;
            double ms;
        };
        const Expect expected[] = {
            {"c013", 0},       {"b00764", 0},    {"b00a28", 0},    {"903c64", 500},  {"99245a", 500},
            {"903c00", 791.7}, {"903d64", 1000}, {"b00750", 1250}, {"903e64", 1500}, {"904164", 3000},
        };
        for (const Expect &e : expected) {
            const Msg *m = find(msgs, e.hex, e.ms - 5);
            ASSERT_NE(m, nullptr) << e.hex.constData() << " block " << block;
            EXPECT_NEAR(m->songMs, e.ms, 1.0) << e.hex.constData() << " block " << block;
        }
        // Every note-on of the song, in song order, stamped on its half second.
        int notes = 0;
        for (const Msg &m : msgs)
            if (m.hex.startsWith("90") && !m.hex.endsWith("00")) {
                EXPECT_NEAR(m.songMs, 500.0 * (notes + 1), 1.0) << m.hex.constData() << " block " << block;
                ++notes;
            }
        EXPECT_EQ(notes, 6) << block;
        StopSong();
    }
}

TEST_F(MidiOutEngine, ASeekChasesTheStateAndTheSongGoesOnFromThere)
{
    StartSongByPath(0, song(QStringLiteral("seek.mid"), portSong()));
    ASSERT_NE(ActiveSongStream(), 0u);
    play(2200);
    record_->take();
    SeekToMs(1300, 1);
    const auto chase = songMessages();
    // Silenced, then the state at 1.3 s: volume 80 (from 1.25 s), pan,
    // program 19.
    const Msg *silence = find(chase, "b07b00");
    const Msg *program = find(chase, "c013");
    ASSERT_TRUE(silence && program);
    EXPECT_LT(silence, program);
    EXPECT_NE(find(chase, "bf7800"), nullptr);
    EXPECT_NE(find(chase, "b00750"), nullptr);
    EXPECT_NE(find(chase, "b00a28"), nullptr);
    EXPECT_NE(find(chase, "c013"), nullptr);
    for (const Msg &m : chase)
        EXPECT_LT(m.songMs, 0) << "the chase is not song events: " << m.hex.constData();
    EXPECT_EQ(find(chase, "903c64"), nullptr) << "no notes in a chase";
    play(800);
    const auto after = songMessages();
    const Msg *next = find(after, "903e64");
    ASSERT_NE(next, nullptr);
    EXPECT_NEAR(next->songMs, 1500, 1.0);
    EXPECT_EQ(find(after, "903d64"), nullptr) << "nothing from before the seek is replayed";
}

TEST_F(MidiOutEngine, PauseAndStopSilenceThePortAndTheSongFollowsAfterResume)
{
    StartSongByPath(0, song(QStringLiteral("pause.mid"), portSong()));
    play(700);
    record_->take();
    ASSERT_EQ(TogglePlayPause(), audio::StatePaused);
    auto msgs = songMessages();
    EXPECT_NE(find(msgs, "b07b00"), nullptr);
    EXPECT_NE(find(msgs, "bf7800"), nullptr);
    play(500); // paused: nothing reaches the port
    EXPECT_TRUE(songMessages().empty());
    ASSERT_EQ(TogglePlayPause(), audio::StatePlaying);
    play(400);
    msgs = songMessages();
    const Msg *next = find(msgs, "903d64");
    ASSERT_NE(next, nullptr);
    EXPECT_NEAR(next->songMs, 1000, 1.0);
    StopSong();
    msgs = songMessages();
    EXPECT_NE(find(msgs, "b07b00"), nullptr);
    play(1000);
    EXPECT_TRUE(songMessages().empty()) << "stopped: the port follows the song no more";
}

namespace {

// Channel 0 plays a guitar (program 30, bank 0) from 0.5 to 1.5 s, channel 1
// a piano from 2.5 to 3.5 s.
QByteArray effectSong()
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xB0, 0, 0}).raw(0, {0xC0, 30}).raw(0, {0xC1, 0});
    t.noteOn(kPpq, 0, 52, 110).noteOff(2 * kPpq, 0, 52);
    t.noteOn(2 * kPpq, 1, 60, 110).noteOff(2 * kPpq, 1, 60);
    t.end(kPpq);
    return smf::file(0, kPpq, {t});
}

double rmsDiff(const std::vector<float> &a, const std::vector<float> &b, double fromS, double toS)
{
    double sum = 0, ref = 0;
    const size_t from = static_cast<size_t>(fromS * kRate) * 2;
    const size_t to = std::min({static_cast<size_t>(toS * kRate) * 2, a.size(), b.size()});
    for (size_t i = from; i < to; ++i) {
        sum += double(a[i] - b[i]) * (a[i] - b[i]);
        ref += double(a[i]) * a[i];
    }
    return ref > 0 ? std::sqrt(sum / ref) : 0.0;
}

} // namespace

TEST_F(MidiOutEngine, WithTheSynthesiserAGuitarProgramDistortsItsChannelOnly)
{
    SKIP_WITHOUT_GM_FONT();
    miditest::useGmFont();
    InstallChannelEffects();
    SetMidiOutPort(nullptr);
    USE_VSE = true;
    const QString path = song(QStringLiteral("guitar.mid"), effectSong());
    std::vector<float> captured[2];
    for (bool autoMfx : {false, true}) {
        USE_AUTO_MFX = autoMfx;
        StartSongByPath(0, path);
        const AudioHandle stream = ActiveSongStream();
        ASSERT_NE(stream, 0u);
        audio::MidiLoudness loudness;
        audio::midiStreamGetLoudness(stream, true, loudness); // the same gain in both runs
        audio::setCapture(0, true);
        play(3600);
        captured[autoMfx ? 1 : 0] = audio::takeCaptured(0);
        audio::setCapture(0, false);
        EXPECT_EQ(ChannelMfxType(stream, 0), autoMfx ? 2 : 0);
        EXPECT_EQ(ChannelMfxType(stream, 1), 0);
        if (autoMfx) {
            EXPECT_EQ(ChannelMfx[0], 2);
        }
        StopSong();
    }
    EXPECT_GT(rmsDiff(captured[0], captured[1], 0.6, 1.4), 0.2) << "the guitar is distorted";
    EXPECT_LT(rmsDiff(captured[0], captured[1], 2.7, 3.4), 0.02) << "the piano is not";
    USE_AUTO_MFX = false;
    SetAutoMfxHandler(nullptr);
}
