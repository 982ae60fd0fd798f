// Songs played through a real sound server: the run's private PulseAudio
// server, device 1, and the null sink's monitor recorded by the test. These
// tests wait in real time (the sound server plays in real time).

#include "audio_fixtures.h"
#include "midi_test_support.h"
#include "pulse_server.h"

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pulsetest;

namespace {

// The demo KAR made by the build beside the program (bin/SONGS).
QString demoKar()
{
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4; ++up) {
        const QString path = dir.filePath(QStringLiteral("bin/SONGS/Twinkle Twinkle Little Star.kar"));
        if (QFileInfo::exists(path))
            return path;
        if (!dir.cdUp())
            break;
    }
    return {};
}

class PulsePlayback : public PulseSinkTest {
protected:
    // Plays `h` for `ms` while recording; returns the frame where playing began.
    qint64 playAndRecord(AudioHandle h, int ms)
    {
        const qint64 from = recorder_.frames();
        EXPECT_TRUE(audio::channelPlay(h, false));
        recorder_.recordFor(ms);
        // The recorder may lag behind the clock on a loaded machine.
        const qint64 wanted = from + qint64(ms) * kRate / 1000;
        recorder_.recordUntil(wanted, 4 * ms);
        EXPECT_GE(recorder_.frames(), wanted) << "the recording stopped short";
        return from;
    }
};

TEST_F(PulsePlayback, AnMp3ArrivesAtTheSinkAsItsTone)
{
    const QString path = audiotest::tempPath(QStringLiteral("tone440.mp3"));
    ASSERT_TRUE(
        audiotest::encodeFile(path, "libmp3lame", testsound::sine(440, kRate, 2, kRate * 2, 0.5), kRate, 2));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, 0);
    ASSERT_NE(h, 0u) << audio::errorCode();

    const double silence = recorder_.rms(0, recorder_.frames());
    const qint64 from = playAndRecord(h, 1500);
    EXPECT_LT(silence, 0.001) << "the sink was not silent before the song";
    // The recording may lag the output by a good part of a second on a loaded
    // machine (the timing tests measure latency): the tone is looked for
    // where it begins, and measured in its middle.
    qint64 onset = from;
    while (onset < from + 2 * kRate) {
        if (onset >= recorder_.frames()) {
            recorder_.recordUntil(onset + kRate / 10, 1000);
            if (onset >= recorder_.frames())
                break; // the recording stopped
            continue;
        }
        if (std::abs(recorder_.samples()[size_t(onset * 2)]) >= 0.05f)
            break;
        ++onset;
    }
    ASSERT_LT(onset, std::min(recorder_.frames(), from + 2 * kRate)) << "no tone within 2 s of the play";
    const qint64 a = onset + kRate / 4, b = onset + 3 * kRate / 4;
    recorder_.recordUntil(b + 1, 3000);
    ASSERT_GT(recorder_.frames(), b);
    std::vector<float> left;
    testsound::Samples tone;
    for (qint64 i = a; i < b; ++i)
        tone.push_back(static_cast<qint16>(recorder_.samples()[size_t(i * 2)] * 32767.0f));
    EXPECT_NEAR(audiotest::measureFrequency(tone, 1, kRate), 440.0, 3.0);
    EXPECT_NEAR(recorder_.rms(a, b), 0.5 / std::sqrt(2.0), 0.08);
}

TEST_F(PulsePlayback, TheDemoKarArrivesAtTheSink)
{
    SKIP_WITHOUT_GM_FONT();
    // Made with this program (its build depends on the target vonlira_demo_songs).
    const QString kar = demoKar();
    ASSERT_FALSE(kar.isEmpty()) << "the build made no demo KAR beside the program";
    miditest::useGmFont();
    // Its loudness measured and kept first, so that the stream played and the
    // one rendered offline both start at the song's own gain; otherwise one
    // could play at the start gain and the other at the measured one,
    // depending on how fast the measure ran.
    const AudioHandle probe =
        audio::midiStreamCreateFile(kar, audio::StreamDecode | audio::StreamFloat, kRate);
    ASSERT_NE(probe, 0u);
    audio::MidiLoudness loudness;
    ASSERT_TRUE(audio::midiStreamGetLoudness(probe, true, loudness)) << audio::errorCode();
    audio::streamFree(probe);
    const AudioHandle h = audio::midiStreamCreateFile(kar, 0, kRate);
    ASSERT_NE(h, 0u) << audio::errorCode();
    // Its loudness as rendered offline over the same stretch (it starts with
    // a count-in, so the stretch is well into the song).
    const AudioHandle ref = audio::midiStreamCreateFile(kar, audio::StreamDecode | audio::StreamFloat, kRate);
    ASSERT_NE(ref, 0u);
    const double startSec = 4.0;
    ASSERT_TRUE(audio::channelSetPosition(h, audio::channelSeconds2Bytes(h, startSec), audio::PosByte));
    ASSERT_TRUE(audio::channelSetPosition(ref, audio::channelSeconds2Bytes(ref, startSec), audio::PosByte));
    std::vector<float> offline(size_t(kRate) * 2 * 2);
    const qint64 got = audio::channelGetData(ref, offline.data(),
                                             static_cast<quint32>(offline.size() * 4) | audio::DataFloat);
    ASSERT_EQ(got, qint64(offline.size() * 4));
    // Song time 4.5 s to 6 s, offline and as recorded (the recording starts
    // when play was asked, one output latency before the sound).
    double sum = 0;
    for (size_t i = size_t(kRate / 2) * 2; i < size_t(kRate * 2) * 2; ++i)
        sum += double(offline[i]) * offline[i];
    const double expected = std::sqrt(sum / (kRate * 3));
    ASSERT_GT(expected, 0.005) << "the song is silent there";

    const double before = recorder_.rms(0, recorder_.frames());
    const qint64 from = playAndRecord(h, 2500);
    EXPECT_LT(before, 0.001) << "the sink was not silent before the song";
    // Where the song's sound begins in the recording: on a loaded machine the
    // recording, or the first blocks, can come a while after play was asked.
    qint64 onset = -1;
    const qint64 window = kRate / 100;
    for (qint64 at = from; at + window <= recorder_.frames() && onset < 0; at += window)
        if (recorder_.rms(at, at + window) > expected / 20)
            onset = at;
    ASSERT_GE(onset, 0) << "nothing of the song was heard";
    recorder_.recordUntil(onset + kRate * 2, 8000);
    const double heard = recorder_.rms(onset + kRate / 2, onset + kRate * 2);
    // The song's sound, at about its level (the synthesiser's voices start
    // afresh after the seek, so the two renders are not sample-equal).
    EXPECT_GT(heard, expected / 4);
    EXPECT_LT(heard, expected * 4);
    EXPECT_EQ(audio::channelIsActive(h), audio::StatePlaying);
}

} // namespace
