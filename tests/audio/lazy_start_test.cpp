// What a start does not need is not loaded: the default output opens without
// listing the sound system's outputs (nor opening PortAudio, which lists
// them), FFmpeg's libraries are opened by
// the first file that needs them (a MIDI song plays without them), and
// FluidSynth by the first synthesiser.

#include "audio_fixtures.h"
#include "midi_test_support.h"

#include "audio/audio_api.h"
#include "audio/ffmpeg_library.h"
#include "audio/layer.h"
#include "audio/midi/fluidsynth_library.h"
#include "audio/midi/synth_pool.h"
#include "audio/portaudio_library.h"
#include "common/log.h"
#include "common/options.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>

#include <dlfcn.h>

namespace {

std::mutex gLinesMutex;
QStringList gLines;
void collect(const QString &line)
{
    std::lock_guard g(gLinesMutex);
    gLines << line;
}

bool libraryOpen(const QString &name)
{
    void *handle = dlopen(name.toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle); // drops the reference RTLD_NOLOAD took
    return handle != nullptr;
}

// Before main: what the program links is loaded, and no test has run yet.
const bool gPortAudioOpenAtStart = libraryOpen(audio::portAudioLibraryName());

bool catalogueListed()
{
    audio::LayerLock lock;
    return audio::Layer::get().catalogReady;
}

TEST(LazyStart, TheDefaultOutputOpensWithoutListingTheOutputs)
{
    audio::setManualClock(true);
    // On a machine without a sound server the default output falls back to
    // the clock; either way the outputs are not listed for it.
    EXPECT_FALSE(gPortAudioOpenAtStart);
    ASSERT_TRUE(audio::init(1, 44100, 0));
    EXPECT_FALSE(catalogueListed());
    audio::DeviceInfo info;
    ASSERT_TRUE(audio::deviceInfo(1, info));
    EXPECT_EQ(info.name, QStringLiteral("Default"));
    EXPECT_FALSE(catalogueListed());
    EXPECT_FALSE(libraryOpen(audio::portAudioLibraryName()));
    // Asking for a numbered output opens PortAudio and lists them.
    audio::deviceInfo(2, info);
    EXPECT_TRUE(catalogueListed());
    EXPECT_TRUE(libraryOpen(audio::portAudioLibraryName()));
    audio::free();
}

bool fluidsynthOpen()
{
    return libraryOpen(audio::midi::fluidsynthLibraryName());
}

// Before main: what the program links is loaded, and no test has run yet.
const bool gFluidsynthOpenAtStart = fluidsynthOpen();

// The program does not link FluidSynth; what the start does before its window
// shows (the default output, the sound font read and its presets named, the
// preloads asked for but held) opens none; the first MIDI stream does, and
// plays. In a process where an earlier test made a synthesiser the library
// is open already: the start's part then checks that nothing closed it.
TEST(LazyStart, FluidSynthIsOpenedByTheFirstSynthesiser)
{
    SKIP_WITHOUT_GM_FONT();
    EXPECT_FALSE(gFluidsynthOpenAtStart);
    const bool openBefore = fluidsynthOpen();
    audio::setManualClock(true);
    audio::midi::holdBackgroundPreparation(true);
    ASSERT_TRUE(audio::init(1, 44100, 0));
    QFile file(QString::fromLatin1(miditest::kGmFont));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const quint32 font = audio::midiFontInitMemory(file.readAll());
    ASSERT_NE(font, 0u);
    EXPECT_FALSE(audio::midiFontGetPreset(font, 0, 0).isEmpty());
    audio::midiStreamSetFonts(0, {audio::MidiFont{font, -1, 0}});
    EXPECT_TRUE(audio::midiFontLoad(font, -1, -1));
    EXPECT_EQ(fluidsynthOpen(), openBefore);

    audio::midi::holdBackgroundPreparation(false);
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 0}).noteOn(0, 0, 69, 100).noteOff(960, 0, 69).end();
    const AudioHandle midi = audio::midiStreamCreateFile(miditest::writeSong("lazy.mid", t),
                                                         audio::StreamDecode | audio::MidiNoFx, 0);
    ASSERT_NE(midi, 0u) << audio::errorCode();
    EXPECT_TRUE(fluidsynthOpen());
    EXPECT_GT(miditest::peak(miditest::render(midi, 44100), 0, 22050), 0.01f);
    audio::streamFree(midi);
    audio::midiStreamSetFonts(0, {});
    audio::midiFontFree(font);
    audio::free();
}

struct FFmpegAbsentCase {
    audio::FFmpegLib absent;
    const char *name;
};

class FFmpegAbsent : public ::testing::TestWithParam<FFmpegAbsentCase> {
protected:
    void TearDown() override
    {
        SetLogSink(nullptr);
        LOG_ON = false;
        audio::resetFFmpegForTest();
    }
};

TEST_P(FFmpegAbsent, MidiPlaysAndADecodedFileIsRefusedWithOneLogLine)
{
    SKIP_WITHOUT_GM_FONT();
    const QString wav = audiotest::tempPath(QStringLiteral("absent.wav"));
    ASSERT_TRUE(audiotest::writeWav(wav, audiotest::ramp(2, 4410), 44100, 2));
    {
        std::lock_guard g(gLinesMutex);
        gLines.clear();
    }
    audio::resetFFmpegForTest(GetParam().absent);
    LOG_ON = true;
    SetLogSink(collect);

    EXPECT_EQ(audio::streamCreateFile(wav, 0, 0, audio::StreamDecode), 0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrFileForm);
    EXPECT_EQ(audio::streamCreateFile(wav, 0, 0, audio::StreamDecode), 0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrFileForm);
    // A file that is not there is still a file that cannot be opened.
    EXPECT_EQ(audio::streamCreateFile(wav + QStringLiteral(".gone"), 0, 0, audio::StreamDecode), 0u);
    EXPECT_EQ(audio::errorCode(), audio::ErrFileOpen);

    miditest::useGmFont();
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 0}).noteOn(0, 0, 69, 100).noteOff(960, 0, 69).end();
    const AudioHandle midi = audio::midiStreamCreateFile(miditest::writeSong("absent.mid", t),
                                                         audio::StreamDecode | audio::MidiNoFx, 0);
    ASSERT_NE(midi, 0u) << audio::errorCode();
    const std::vector<float> sound = miditest::render(midi, 44100);
    EXPECT_GT(miditest::peak(sound, 0, 22050), 0.01f);
    audio::streamFree(midi);

    SetLogSink(nullptr);
    LOG_ON = false;
    QStringList ffmpegLines;
    {
        std::lock_guard g(gLinesMutex);
        for (const QString &line : gLines)
            if (line.contains(QStringLiteral("FFmpeg")))
                ffmpegLines << line;
    }
    ASSERT_EQ(ffmpegLines.size(), 1) << ffmpegLines.join('\n').toStdString();
    EXPECT_TRUE(ffmpegLines.first().contains(QLatin1String(GetParam().name)))
        << ffmpegLines.first().toStdString();

    // With the libraries back the same file plays.
    audio::resetFFmpegForTest();
    const AudioHandle h = audio::streamCreateFile(wav, 0, 0, audio::StreamDecode);
    EXPECT_NE(h, 0u) << audio::errorCode();
    audio::streamFree(h);
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, FFmpegAbsent,
                         ::testing::Values(FFmpegAbsentCase{audio::FFmpegLib::Util, "libavutil.so."},
                                           FFmpegAbsentCase{audio::FFmpegLib::Codec, "libavcodec.so."},
                                           FFmpegAbsentCase{audio::FFmpegLib::Format, "libavformat.so."}));

} // namespace
