// Device start-up, the four routed outputs, the device texts and the names
// file, on simulated outputs played by the manual clock.

#include "player_fixture.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "engine/routing/audio_routing.h"
#include "test_env.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace playertest;

namespace {

// A pan that none of the expected placements uses. Set beforehand and read back unchanged, it
// shows that the routing left the pan alone, which a preset of 0 could not tell from a pan set to
// the centre.
constexpr float kUntouched = 0.3f;

// A file that cannot be opened or parsed gives an empty object, so a comparison with the expected
// names then fails in the ordinary way.
QJsonObject namesFile()
{
    QFile f(AudioDeviceNamesFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Runs the routing on three simulated cards. Device 0 is no sound, 1 the default device, and the
// cards follow from 2, so USB is 4. The tests open the devices themselves, because the choice of
// devices, routing or names has to be in place before that.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetupDataPaths(false, testenv::privateHome() + QStringLiteral("/Documents"));
        ASSERT_TRUE(CreateDataFolders(false));
        SetDefaultOptions();
        ResetPlayerState();
        StageStreams() = SongStreams();
        testenv::notifier().clear();
        audio::setManualClock(true);
        audio::setSimulatedDevices(
            {QStringLiteral("Card A"), QStringLiteral("Card B"), QStringLiteral("USB")});
        ID_AUDIODEVICE = 1;
        // Each output is a device and a side: 0 is the centre, 1 left (pan -1) and 2 right (pan
        // 1). Output 2 is thus the right side of device 3. Outputs count from 1 in the routing
        // calls, while GetRouting and this array count from 0.
        AUDIO_OUTPUTS = {TOutRouting{2, 0}, TOutRouting{3, 2}, TOutRouting{4, 1}, TOutRouting{1, 0}};
        CreateAudioRouting();
        AudioRoutingObj->SetAudioRouting(AUDIO_OUTPUTS);
    }
    void TearDown() override
    {
        // The device layer is closed while the simulated cards still exist; the empty list then
        // removes them for the next test.
        audio::free();
        FreeAudioRouting();
        audio::setSimulatedDevices({});
    }

    // Each call writes a file of its own, so streams opened in one test do not share a source. The
    // tone lasts one second, so a test that pumps more than 44100 frames would run past its end.
    AudioHandle stream()
    {
        const QString path = testenv::privateHome() + QStringLiteral("/s%1.wav").arg(++count_);
        EXPECT_TRUE(writeWav(path, tone(1.0)));
        const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
        EXPECT_NE(h, 0u) << audio::errorCode();
        return h;
    }
    // The start value of -9 lies outside the pan range, so a failed read cannot pass for a real
    // pan.
    static float pan(AudioHandle h)
    {
        float v = -9;
        audio::channelGetAttribute(h, audio::AttribPan, v);
        return v;
    }
    int count_ = 0;
};

// Metronome modes 3 to 6 send it to outputs 1 to 4, so mode 4 uses output 2, the right side of
// device 3. Modes 2 to 4 of the second track use outputs 1 to 3. In mode 0 the second track goes
// with the song, and in mode 1 with the metronome. The song itself stays on the main device, and
// only metronome modes 1 and 2 pan it, to the side opposite the metronome.
TEST_F(RoutingTest, MasterRoutingFollowsTheMetronomeAndSecondTrackModes)
{
    InitBass(false);
    StageStreams().SongChannels[0] = stream();
    StageStreams().SongChannelIndex = 0;
    MetronomeChannel = stream();
    StageStreams().SecondTrackChannel = stream();
    BackSongChannel = stream();

    struct Place {
        int device;
        float pan;
    };
    const struct {
        int metro, second;
        Place song, metronome, secondTrack;
    } cases[] = {
        {0, 0, {1, kUntouched}, {1, 0}, {1, 0}},
        // Modes 1 and 2 only pan the metronome (and a second track with it).
        {1, 0, {1, -1}, {0, 1}, {1, -1}},
        {1, 1, {1, -1}, {0, 1}, {0, 1}},
        {2, 0, {1, 1}, {0, -1}, {1, 1}},
        {2, 1, {1, 1}, {0, -1}, {0, -1}},
        {3, 2, {1, kUntouched}, {2, 0}, {2, 0}},
        {4, 0, {1, kUntouched}, {3, 1}, {1, 0}},
        {4, 1, {1, kUntouched}, {3, 1}, {3, 1}},
        {5, 0, {1, kUntouched}, {4, -1}, {1, 0}},
        {6, 0, {1, kUntouched}, {1, 0}, {1, 0}}, // output 4's device 1 taken as it stands
        {0, 3, {1, kUntouched}, {1, 0}, {3, 1}},
        {0, 4, {1, kUntouched}, {1, 0}, {4, -1}},
    };
    for (const auto &c : cases) {
        METROAUDIO_MODE = c.metro;
        SECONDAUDIO_MODE = static_cast<qint16>(c.second);
        for (AudioHandle h : {StageStreams().SongChannels[0], MetronomeChannel,
                              StageStreams().SecondTrackChannel, BackSongChannel}) {
            // Each case starts from device 0 and the marker pan, so that a placement left by the
            // case before cannot satisfy the next.
            audio::channelSetDevice(h, 0);
            audio::channelSetAttribute(h, audio::AttribPan, kUntouched);
        }
        AudioRoutingObj->ApplyMasterAudioRouting();
        const auto check = [&](const char *what, AudioHandle h, Place p) {
            EXPECT_EQ(audio::channelGetDevice(h), p.device)
                << what << " metro " << c.metro << " second " << c.second;
            EXPECT_FLOAT_EQ(pan(h), p.pan) << what << " metro " << c.metro << " second " << c.second;
        };
        check("song", StageStreams().SongChannels[0], c.song);
        check("background", BackSongChannel, c.song);
        check("metronome", MetronomeChannel, c.metronome);
        check("second", StageStreams().SecondTrackChannel, c.secondTrack);
    }
}

TEST_F(RoutingTest, ChannelAndSongRouting)
{
    // The main device is made 2 here, so that falling back to the main device can be told apart
    // from being sent to device 1.
    ID_AUDIODEVICE = 2;
    InitBass(false);
    const AudioHandle h = stream();
    const TAudioRouting &r = *AudioRoutingObj;
    r.ApplyChannelRouting(h, 2);
    EXPECT_EQ(audio::channelGetDevice(h), 3);
    EXPECT_EQ(pan(h), 1.0f);
    r.ApplyChannelRouting(h, 4); // output 4 is device 1, which stands for the main device
    EXPECT_EQ(audio::channelGetDevice(h), 2);
    EXPECT_EQ(pan(h), 0.0f);
    // Output 3 first puts the stream on the left of device 4. Output 0 then brings it back to the
    // main device, and the pan of -1 that remains shows that only the device was changed.
    r.ApplyChannelRouting(h, 3);
    r.ApplyChannelRouting(h, 0);
    EXPECT_EQ(audio::channelGetDevice(h), 2);
    EXPECT_EQ(pan(h), -1.0f); // output 0 moves, leaves the pan
    // There is no output 5 and no stream 0. Both calls are ignored, and the stream stays where it
    // was.
    r.ApplyChannelRouting(h, 5);
    r.ApplyChannelRouting(0, 2);
    EXPECT_EQ(audio::channelGetDevice(h), 2);

    CurrentMedia.tipo = mftVMK;
    StageStreams().SongChannels[0] = stream();
    StageStreams().VmkChannels[0] = stream();
    // Track 0 of a VMK song is the song channel and the further tracks are in VmkChannels, shifted
    // by one. A count of 2 therefore takes outputs[0] for SongChannels[0] and outputs[1] for
    // VmkChannels[0]. The 2 and 3 are output numbers, which lead to devices 3 and 4.
    StageStreams().VmkTrackCount = 2;
    std::array<qint32, 16> outputs{};
    outputs[0] = 2;
    outputs[1] = 3;
    r.ApplySongAudioRouting(outputs);
    EXPECT_EQ(audio::channelGetDevice(StageStreams().SongChannels[0]), 3);
    EXPECT_EQ(audio::channelGetDevice(StageStreams().VmkChannels[0]), 4);
    EXPECT_EQ(pan(StageStreams().VmkChannels[0]), -1.0f);

    // Valid indexes are 0 to 3. One past the end and a negative one both throw, for reading as
    // well as for writing.
    EXPECT_THROW(r.GetRouting(4), std::out_of_range);
    try {
        AudioRoutingObj->SetRouting(-1, TOutRouting{});
        FAIL();
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "AudioRouting index out of range");
    }
}

TEST_F(RoutingTest, DeviceTexts)
{
    QStringList names;
    int id = -1;
    ID_AUDIODEVICE = 3;
    ListAudioDevices(names, id);
    EXPECT_EQ(names, (QStringList{"No sound", "Default", "Card A", "Card B", "USB"}));
    // The returned id is an index into the same list, since device numbers start at 0 with the
    // silent device: 3 is Card B.
    EXPECT_EQ(id, 3);
    // Device -1 and device 9 are both missing from the list of cards. Their outputs are still
    // listed, as Unknown, and keep the side if one is set.
    AUDIO_OUTPUTS[2] = TOutRouting{-1, 1};
    AUDIO_OUTPUTS[3] = TOutRouting{9, 0};
    EXPECT_EQ(ListOutputDevices(), (QStringList{"(Default out)", "Out1: Card A", "Out2: Card B -> R",
                                                "Out3: Unknown -> L", "Out4: Unknown"}));
}

TEST_F(RoutingTest, TwoOutputsOnOneDeviceOpenItOnce)
{
    AudioRoutingObj->SetAudioRouting(
        {TOutRouting{2, 1}, TOutRouting{2, 2}, TOutRouting{0, 0}, TOutRouting{0, 0}});
    InitBass(false);
    // A second open of device 2 is refused as already done, which shows that InitBass has opened
    // it, although two outputs name it.
    EXPECT_FALSE(audio::init(2, 44100, 0));
    EXPECT_EQ(audio::errorCode(), audio::ErrAlready);
    const AudioHandle left = stream(), right = stream();
    AudioRoutingObj->ApplyChannelRouting(left, 1);
    AudioRoutingObj->ApplyChannelRouting(right, 2);
    EXPECT_EQ(audio::channelGetDevice(left), 2);
    EXPECT_EQ(audio::channelGetDevice(right), 2);
    EXPECT_EQ(pan(left), -1.0f);
    EXPECT_EQ(pan(right), 1.0f);
    // Both play on the one device.
    audio::channelPlay(left, false);
    audio::channelPlay(right, false);
    // 441 frames are 10 ms. At four bytes a frame (two channels of 16 bits) each stream has to
    // stand at 1764 bytes, so neither holds up the other on the shared device.
    audio::pump(441);
    EXPECT_EQ(audio::channelGetPosition(left, audio::PosByte), 441 * 4);
    EXPECT_EQ(audio::channelGetPosition(right, audio::PosByte), 441 * 4);
    EXPECT_TRUE(testenv::notifier().warnings.isEmpty());
}

TEST_F(RoutingTest, FailingDevicesFallBackWithOneNoticeAndKeepTheChoice)
{
    // The second list names the devices that refuse to open. Device 3 is both the main device and
    // output 2, and output 1 names device 7, which does not exist. All of this together must give
    // a single notice.
    audio::setSimulatedDevices({QStringLiteral("Card A"), QStringLiteral("Card B")}, {3});
    ID_AUDIODEVICE = 3;
    AudioRoutingObj->SetAudioRouting(
        {TOutRouting{7, 0}, TOutRouting{3, 1}, TOutRouting{0, 0}, TOutRouting{0, 0}});
    InitBass(false);
    EXPECT_EQ(testenv::notifier().warnings.size(), 1);
    // The fallback is for this run only: the chosen main device and the missing output 7 remain in
    // the settings, so they can work again when the devices are back.
    EXPECT_EQ(ID_AUDIODEVICE, 3);
    EXPECT_EQ(AudioRoutingObj->GetRouting(0).AudioOutID, 7);
    const AudioHandle h = stream();
    // The stream still reports the chosen device although that one failed to open, and its
    // position moves on by 4000 bytes for 1000 frames, so the song keeps playing.
    EXPECT_EQ(audio::channelGetDevice(h), 3);
    audio::channelPlay(h, false);
    audio::pump(1000);
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosByte), 4000);
    AudioRoutingObj->ApplyChannelRouting(h, 1);
    EXPECT_EQ(audio::channelGetDevice(h), 7);
}

// The start opens the devices on a worker (StartOpeningOutputs) and reports
// when it finishes: the same devices, notice and names as InitBass(false),
// the notice only once the open is finished (on the UI thread), and the
// output buffer set before the devices open.
TEST_F(RoutingTest, TheStartsOpenOnAWorkerEndsAsInitBassDoes)
{
    struct Case {
        const char *name;
        QStringList cards;
        QList<int> failing;
        int main;
        TOutRoutingArray routing;
    };
    // The second case makes the main device fail and names an output that does not exist. In the
    // third there is one card, so devices end at 2 and output 1 points at a missing device 4.
    const Case cases[] = {
        {"default", {"Card A", "Card B"}, {}, 1, {TOutRouting{2, 1}, TOutRouting{3, 2}, {}, {}}},
        {"failing main", {"Card A", "Card B"}, {3}, 3, {TOutRouting{7, 0}, TOutRouting{3, 1}, {}, {}}},
        {"unplugged output", {"Card A"}, {}, 2, {TOutRouting{4, 0}, {}, {}, {}}},
    };
    struct Outcome {
        int warnings = 0;
        int main = 0;
        QList<int> routed;
        QJsonObject names;
        int streamDevice = -1;
        qint64 played = 0;
    };
    const auto run = [&](const Case &c, bool onWorker) {
        // Both runs need the same start. Names saved by the first run would otherwise be used by
        // the second to look up its devices, and notices of the first would be counted again.
        audio::free();
        QFile::remove(AudioDeviceNamesFile());
        testenv::notifier().clear();
        audio::setSimulatedDevices(c.cards, c.failing);
        ID_AUDIODEVICE = static_cast<qint16>(c.main);
        AudioRoutingObj->SetAudioRouting(c.routing);
        if (onWorker) {
            StartOpeningOutputs(250);
            // Nothing is said before the open is finished.
            WaitForOutputsOpened();
            // The worker is done at this point, yet any notice is held back until
            // FinishOpeningOutputs. The check has to stand between the two calls to catch a notice
            // given too early.
            EXPECT_TRUE(testenv::notifier().warnings.isEmpty()) << c.name;
            FinishOpeningOutputs();
            EXPECT_EQ(audio::config(audio::ConfigBuffer), 250u) << c.name;
        } else {
            InitBass(false);
        }
        Outcome o;
        o.warnings = static_cast<int>(testenv::notifier().warnings.size());
        o.main = ID_AUDIODEVICE;
        for (int i = 0; i < 4; ++i)
            o.routed << AudioRoutingObj->GetRouting(i).AudioOutID;
        o.names = namesFile();
        const AudioHandle h = stream();
        o.streamDevice = audio::channelGetDevice(h);
        audio::channelPlay(h, false);
        audio::pump(1000);
        o.played = audio::channelGetPosition(h, audio::PosByte);
        return o;
    };
    for (const Case &c : cases) {
        const Outcome here = run(c, false);
        const Outcome worker = run(c, true);
        EXPECT_EQ(worker.warnings, here.warnings) << c.name;
        EXPECT_EQ(worker.main, here.main) << c.name;
        EXPECT_EQ(worker.routed, here.routed) << c.name;
        EXPECT_EQ(worker.names, here.names) << c.name;
        EXPECT_EQ(worker.streamDevice, here.streamDevice) << c.name;
        EXPECT_EQ(worker.played, 4000) << c.name;
        EXPECT_EQ(here.played, 4000) << c.name;
    }
    // The comparisons above would also hold if neither way gave a notice. This one pins the count
    // for the failing main device to exactly one.
    EXPECT_EQ(run(cases[1], true).warnings, 1);
}

// While the start's open is under way, the same buffer asked again needs no
// wait; another one applies once the devices are open.
TEST_F(RoutingTest, AnOutputBufferAskedDuringTheStartsOpen)
{
    StartOpeningOutputs(120);
    // The first request matches the size the open was started with. The second differs and has to
    // be in force as soon as the call returns, before FinishOpeningOutputs, and must not be undone
    // by it.
    SetOutputBuffer(120);
    SetOutputBuffer(300);
    EXPECT_EQ(audio::config(audio::ConfigBuffer), 300u);
    FinishOpeningOutputs();
    EXPECT_EQ(audio::config(audio::ConfigBuffer), 300u);
    EXPECT_EQ(audio::currentDevice(), 1);
}

TEST_F(RoutingTest, ReInitStopsAndFreesEveryStream)
{
    InitBass(false);
    const AudioHandle h = stream();
    audio::channelPlay(h, false);
    InitBass(true);
    EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
    EXPECT_FALSE(audio::channelPlay(h, false));
    EXPECT_EQ(audio::errorCode(), audio::ErrHandle);
    const AudioHandle again = stream();
    // Handles are not reused after a new start: the new stream has a higher number, so code still
    // holding the old handle gets ErrHandle and does not act on a stranger's stream.
    EXPECT_GT(again, h);
    EXPECT_TRUE(audio::channelPlay(again, false));
}

// Goes through several program starts in one test. InitBass(false) acts as a start and looks the
// saved device names up among the present cards, while InitBass(true) acts as a change made by the
// user and takes the numbers as given. Each part relies on the names file left by the one before.
TEST_F(RoutingTest, ReplugedDeviceIsFoundAgainByName)
{
    audio::setSimulatedDevices({QStringLiteral("Card A"), QStringLiteral("USB")});
    ID_AUDIODEVICE = 3;
    AUDIO_OUTPUTS = {TOutRouting{2, 0}, TOutRouting{0, 0}, TOutRouting{0, 0}, TOutRouting{0, 0}};
    AudioRoutingObj->SetAudioRouting(AUDIO_OUTPUTS);
    InitBass(false);
    EXPECT_EQ(namesFile(), (QJsonObject{{"3", "USB"}, {"2", "Card A"}}));
    audio::free();

    // Next start: another card came before it.
    audio::setSimulatedDevices({QStringLiteral("Card A"), QStringLiteral("Card B"), QStringLiteral("USB")});
    // USB was saved as device 3. Card B now takes that number, so USB is found by name at 4 and
    // the main device follows it. Card A is still 2, so the output keeps its number, and the names
    // file drops the old key 3.
    InitBass(false);
    EXPECT_EQ(ID_AUDIODEVICE, 4);
    EXPECT_EQ(AUDIO_OUTPUTS[0].AudioOutID, 2);
    EXPECT_EQ(namesFile(), (QJsonObject{{"4", "USB"}, {"2", "Card A"}}));
    EXPECT_TRUE(testenv::notifier().warnings.isEmpty());

    // The user picks device 3 in this run: the number is taken as chosen.
    ID_AUDIODEVICE = 3;
    // Device 3 now means Card B. A lookup by name would be wrong here, because the number was
    // picked from the present list; the file is updated with the new name instead.
    InitBass(true);
    EXPECT_EQ(ID_AUDIODEVICE, 3);
    EXPECT_EQ(namesFile().value("3").toString(), QStringLiteral("Card B"));
    audio::free();

    // Unplugged: the choice and its name stay, the sound plays elsewhere.
    audio::setSimulatedDevices({QStringLiteral("Card A")});
    InitBass(false);
    EXPECT_EQ(ID_AUDIODEVICE, 3);
    EXPECT_EQ(namesFile().value("3").toString(), QStringLiteral("Card B"));
    // The notices were not cleared during the test, so a count of one also shows that the restart
    // with the moved card and the change of device stayed silent.
    EXPECT_EQ(testenv::notifier().warnings.size(), 1);

    // The options file keeps its members.
    ASSERT_TRUE(SAVE_OPTIONS());
    QFile f(OptionsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object().size(), kOptionCount + 1);
}

} // namespace

TEST_F(RoutingTest, SavingDeviceNamesKeepsTheMidiPortName)
{
    QFile seed(AudioDeviceNamesFile());
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // The file starts with an entry that belongs to the MIDI port and an outdated name for device
    // 2. Saving has to replace the second and carry the first over unchanged, so the file cannot
    // simply be written anew from the audio devices.
    seed.write(QJsonDocument(QJsonObject{{"midiOut", "Keyboard 20:0"}, {"2", "Old card"}}).toJson());
    seed.close();

    audio::setSimulatedDevices({QStringLiteral("Card A")});
    ID_AUDIODEVICE = 2;
    AUDIO_OUTPUTS = {TOutRouting{2, 0}, TOutRouting{0, 0}, TOutRouting{0, 0}, TOutRouting{0, 0}};
    AudioRoutingObj->SetAudioRouting(AUDIO_OUTPUTS);
    // The value true takes device 2 as chosen, so the old name in the file is overwritten and not
    // searched for among the cards.
    InitBass(true);
    EXPECT_EQ(namesFile(), (QJsonObject{{"midiOut", "Keyboard 20:0"}, {"2", "Card A"}}));
}
