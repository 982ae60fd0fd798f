// Decoding streams: formats, length, exact seeking, memory and user streams,
// tempo and pitch, and bad input.

#include "audio_fixtures.h"

#include "audio/audio_api.h"
#include "test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace audiotest;

namespace {

// Files are written at this rate, and byte counts follow from it: one second of 16-bit stereo is
// 44100 * 4 = 176400 bytes, of mono 88200.
constexpr int kRate = 44100;

class StreamTest : public AudioLayerTest {};

// The sample found at `frame` after seeking there.
qint16 sampleAfterSeek(AudioHandle h, qint64 frame, int channels)
{
    // Positions are in bytes and a frame is channels * 2 bytes, so this helper fits 16-bit streams
    // only. Stereo frame 12345 is byte 49380.
    EXPECT_TRUE(audio::channelSetPosition(h, frame * channels * 2, audio::PosByte)) << audio::errorCode();
    // Checked before the read below, which moves the position on.
    EXPECT_EQ(audio::channelGetPosition(h, audio::PosByte), frame * channels * 2);
    // Room for one 16-bit frame of at most two channels; the read asks for channels * 2 bytes, so
    // `channels` must be 1 or 2.
    qint16 buf[2] = {0, 0};
    EXPECT_EQ(audio::channelGetData(h, buf, static_cast<quint32>(channels * 2)), channels * 2);
    // Only the first channel's sample is handed back.
    return buf[0];
}

TEST_F(StreamTest, WavLengthAndExactSeek)
{
    // The odd 17 frames keep the length off a whole second: 132317 frames, or 529268 bytes. A
    // length rounded to seconds or blocks would show.
    const int frames = 3 * kRate + 17;
    const QString path = tempPath(QStringLiteral("ramp.wav"));
    ASSERT_TRUE(writeWav(path, ramp(2, frames), kRate, 2));

    const AudioHandle h = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
    ASSERT_NE(h, 0u) << audio::errorCode();
    EXPECT_EQ(audio::channelGetLength(h, audio::PosByte), qint64(frames) * 4);
    // The tolerance is far below one frame (about 23 microseconds), so even a single frame too
    // many or too few fails.
    EXPECT_NEAR(audio::channelBytes2Seconds(h, audio::channelGetLength(h, audio::PosByte)),
                3.0 + 17.0 / kRate, 1e-9);
    EXPECT_EQ(audio::channelSeconds2Bytes(h, 1.0), kRate * 4);
    audio::ChannelInfo info;
    ASSERT_TRUE(audio::channelGetInfo(h, info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.origres, 16u);

    // The order mixes jumps forwards and backwards: 77 comes after 88201. The last target, frames
    // - 1, leaves exactly one frame to read.
    for (qint64 f :
         {qint64(0), qint64(1), qint64(12345), qint64(2 * kRate + 1), qint64(77), qint64(frames - 1)})
        EXPECT_EQ(sampleAfterSeek(h, f, 2), rampValue(f)) << "frame " << f;

    // A seek past the end is refused with an error, not moved back to the last frame.
    EXPECT_FALSE(audio::channelSetPosition(h, qint64(frames + 10) * 4, audio::PosByte));
    EXPECT_EQ(audio::errorCode(), audio::ErrPosition);

    // Reading everything from a seek point gives exactly the rest.
    ASSERT_TRUE(audio::channelSetPosition(h, qint64(frames - 1000) * 4, audio::PosByte));
    // readAll returns samples, not frames: 1000 stereo frames are 2000 samples.
    EXPECT_EQ(readAll(h).size(), size_t(2000));
    // A decoding stream is never played, yet it reports itself stopped once its data has been read
    // to the end.
    EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
}

TEST_F(StreamTest, CompressedFormatsDecodeAndFlacSeeksExactly)
{
    const int frames = 2 * kRate;
    const Samples s = ramp(1, frames);
    const QString flac = tempPath(QStringLiteral("ramp.flac"));
    ASSERT_TRUE(encodeFile(flac, "flac", s, kRate, 1));
    const AudioHandle h = audio::streamCreateFile(flac, 0, 0, audio::StreamDecode);
    ASSERT_NE(h, 0u) << audio::errorCode();
    // FLAC is lossless, so the length is asked for to the byte: 88200 mono frames * 2 = 176400.
    EXPECT_EQ(audio::channelGetLength(h, audio::PosByte), qint64(frames) * 2);
    // Again both directions are tried, 44099 back to 5 and 70001 back to 0, and each sample must
    // equal the one that was encoded.
    for (qint64 f : {qint64(44099), qint64(5), qint64(70001), qint64(0)})
        EXPECT_EQ(sampleAfterSeek(h, f, 1), rampValue(f)) << "frame " << f;

    // Lossy formats: they open, know their length and play their sound.
    const Samples tone = sine(1000, kRate, 2, frames);
    for (const auto &[name, encoder] : {std::pair{"tone.mp3", "libmp3lame"},
                                        std::pair{"tone.ogg", "libvorbis"}, std::pair{"tone.m4a", "aac"}}) {
        const QString path = tempPath(QString::fromLatin1(name));
        ASSERT_TRUE(encodeFile(path, encoder, tone, kRate, 2)) << name;
        const AudioHandle t = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
        ASSERT_NE(t, 0u) << name << " error " << audio::errorCode();
        // Lossy encoders may pad the sound at its ends, so the two seconds are only asked for to
        // within 0.1.
        EXPECT_NEAR(audio::channelBytes2Seconds(t, audio::channelGetLength(t, audio::PosByte)), 2.0, 0.1)
            << name;
        ASSERT_TRUE(audio::channelSetPosition(t, audio::channelSeconds2Bytes(t, 0.5), audio::PosByte));
        const Samples rest = readAll(t);
        // Samples / 2 channels / rate gives seconds: after the seek to 0.5 of 2.0 seconds about
        // 1.5 remain.
        EXPECT_NEAR(rest.size() / 2.0 / kRate, 1.5, 0.1) << name;
        // Lossy coding does not keep sample values, so the pitch of the tone is compared instead.
        EXPECT_NEAR(measureFrequency(rest, 2, kRate), 1000.0, 5.0) << name;
    }
}

TEST_F(StreamTest, FloatStreamsUseFourByteSamples)
{
    const QString path = tempPath(QStringLiteral("f.wav"));
    ASSERT_TRUE(writeWav(path, ramp(2, 1000), kRate, 2));
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, audio::StreamDecode | audio::StreamFloat);
    ASSERT_NE(h, 0u);
    // 1000 frames * 2 channels * 4 bytes. The same file opened without StreamFloat would give
    // 4000.
    EXPECT_EQ(audio::channelGetLength(h, audio::PosByte), 8000);
    float buf[4];
    // The buffer holds four floats, which is two stereo frames, so buf[2] below is the first
    // channel of frame 1.
    EXPECT_EQ(audio::channelGetData(h, buf, sizeof buf), 16);
    // Dividing by 32768 maps the 16-bit range onto -1 up to just below 1.
    EXPECT_FLOAT_EQ(buf[2], rampValue(1) / 32768.0f);
}

TEST_F(StreamTest, MemoryAndUserStreams)
{
    const QByteArray wav = wavBytes(ramp(1, 5000), kRate, 1);
    const AudioHandle m = audio::streamCreateMemory(wav, audio::StreamDecode);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(readAll(m).size(), size_t(5000));

    // A data source kept by the test. The callbacks below capture `r` by reference, so assigning a
    // new Reader to it later gives the same callbacks new data, a position of 0 and a close count
    // of 0. It must outlive the stream that uses it.
    struct Reader {
        QByteArray data;
        qint64 pos = 0;
        int closes = 0;
    } r{wav};
    audio::FileProcs procs;
    procs.close = [&r] { ++r.closes; };
    procs.length = [&r] { return quint64(r.data.size()); };
    // Hands over at most what is left and returns that count; at the end of the data the count is
    // 0.
    procs.read = [&r](void *buf, qint64 len) {
        const qint64 n = std::min(len, r.data.size() - r.pos);
        std::memcpy(buf, r.data.constData() + r.pos, size_t(n));
        r.pos += n;
        return n;
    };
    procs.seek = [&r](quint64 off) {
        // An offset equal to the size is allowed and makes the next read return 0; one beyond it
        // is refused and leaves the position alone.
        if (off > quint64(r.data.size()))
            return false;
        r.pos = qint64(off);
        return true;
    };
    const AudioHandle u = audio::streamCreateFileUser(0, audio::StreamDecode, procs);
    ASSERT_NE(u, 0u) << audio::errorCode();
    EXPECT_EQ(sampleAfterSeek(u, 4321, 1), rampValue(4321));
    // Neither opening, seeking nor reading may close the source; freeing the stream does so,
    // exactly once.
    EXPECT_EQ(r.closes, 0);
    EXPECT_TRUE(audio::streamFree(u));
    EXPECT_EQ(r.closes, 1);

    // A failed open leaves the data with the caller: close is not called.
    r = Reader{QByteArray("not a sound file at all, just text")};
    // The text is readable through the callbacks but is no audio format, so the open fails after
    // the source has been handed in.
    EXPECT_EQ(audio::streamCreateFileUser(0, audio::StreamDecode, procs), 0u);
    EXPECT_NE(audio::errorCode(), audio::ErrOk);
    EXPECT_EQ(r.closes, 0);
}

TEST_F(StreamTest, BadInputGivesHandleZeroWithAnErrorCode)
{
    const QString empty = tempPath(QStringLiteral("empty.mp3"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement, leaving zero bytes on disk.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString garbage = tempPath(QStringLiteral("garbage.wav"));
    {
        // The inner scope closes the file, so its bytes are written out before the layer opens it.
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray b(4096, '\0');
        // A repeatable pattern that starts 0, 138, 25 and so has no WAV header despite the file's
        // name.
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((i * 7919) % 251);
        f.write(b);
    }
    const QString truncated = tempPath(QStringLiteral("truncated.wav"));
    {
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In the usual WAV layout the first 30 bytes end inside the format chunk, before any
        // sample data.
        f.write(wavBytes(ramp(2, 1000), kRate, 2).left(30));
    }
    // The expected code tells two failures apart: ErrFileOpen where there is no file to open,
    // including an empty path, and ErrFileForm where the file opens but its content is not
    // recognised.
    const struct {
        QString path;
        int error;
    } cases[] = {
        {tempPath(QStringLiteral("missing.wav")), audio::ErrFileOpen},
        {empty, audio::ErrFileForm},
        {garbage, audio::ErrFileForm},
        {truncated, audio::ErrFileForm},
        {QString(), audio::ErrFileOpen},
    };
    for (const auto &c : cases) {
        // Each file is tried as a decoding stream and as a playing one; both must fail with the
        // same code.
        for (quint32 flags : {audio::StreamDecode, 0u}) {
            EXPECT_EQ(audio::streamCreateFile(c.path, 0, 0, flags), 0u) << c.path.toStdString();
            EXPECT_EQ(audio::errorCode(), c.error) << c.path.toStdString();
        }
    }
    EXPECT_EQ(audio::streamCreateMemory(QByteArray(), audio::StreamDecode), 0u);
    EXPECT_NE(audio::errorCode(), audio::ErrOk);
}

TEST_F(StreamTest, BrokenCorpusWavIsRefused)
{
    SKIP_WITHOUT_CORPUS();
    const QString path = testenv::corpusFile(QStringLiteral("taglib_segfault.wav"));
    // Here just the refusal and some error code count, for decoding and for playing alike.
    EXPECT_EQ(audio::streamCreateFile(path, 0, 0, audio::StreamDecode), 0u);
    EXPECT_NE(audio::errorCode(), audio::ErrOk);
    EXPECT_EQ(audio::streamCreateFile(path, 0, 0, 0), 0u);
    EXPECT_NE(audio::errorCode(), audio::ErrOk);
}

TEST_F(StreamTest, SoundOfAVideoOpensAndPlays)
{
    SKIP_WITHOUT_CORPUS();
    const QString path = testenv::corpusFile(QStringLiteral("taglib_blank_video.m4v"));
    const AudioHandle d = audio::streamCreateFile(path, 0, 0, audio::StreamDecode | audio::StreamUnicode);
    ASSERT_NE(d, 0u) << audio::errorCode();
    // Without StreamDecode the tempo stream can be played itself, while its source remains a
    // decoding stream that it pulls from and owns.
    const AudioHandle t = audio::tempoCreate(d, audio::TempoFreeSource);
    ASSERT_NE(t, 0u) << audio::errorCode();
    // Taken before playing, to be compared with the final position.
    const qint64 length = audio::channelGetLength(t, audio::PosByte);
    ASSERT_GT(length, 0);
    ASSERT_TRUE(audio::channelPlay(t, false));
    // 4410 frames at 44100 Hz are the 0.1 seconds expected below.
    ASSERT_TRUE(audio::pump(4410));
    EXPECT_EQ(audio::channelIsActive(t), audio::StatePlaying);
    const qint64 pos = audio::channelGetPosition(t, audio::PosByte);
    EXPECT_NEAR(audio::channelBytes2Seconds(t, pos), 0.1, 0.01);
    // Up to a minute of output, meant to run past the end of the clip; the stream must then have
    // stopped by itself.
    EXPECT_TRUE(audio::pump(44100 * 60));
    EXPECT_EQ(audio::channelIsActive(t), audio::StateStopped);
    // The position ends exactly on the length, neither short of it nor beyond.
    EXPECT_EQ(audio::channelGetPosition(t, audio::PosByte), length);
}

TEST_F(StreamTest, TempoChangesTheLengthAndKeepsSourceTime)
{
    const int frames = 4 * kRate;
    const QString path = tempPath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 2, frames), kRate, 2));
    const AudioHandle d = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
    const AudioHandle t = audio::tempoCreate(d, audio::StreamDecode | audio::TempoFreeSource);
    ASSERT_NE(t, 0u) << audio::errorCode();
    EXPECT_EQ(audio::tempoCreate(d, audio::StreamDecode), 0u); // a source feeds one tempo stream
    EXPECT_EQ(audio::errorCode(), audio::ErrAlready);
    // The value is a percentage: +25 plays 1.25 times as fast, so the output shrinks to 1 / 1.25 =
    // 0.8 of the source.
    ASSERT_TRUE(audio::channelSetAttribute(t, audio::AttribTempo, 25.0f));
    float tempo = 0;
    ASSERT_TRUE(audio::channelGetAttribute(t, audio::AttribTempo, tempo));
    EXPECT_FLOAT_EQ(tempo, 25.0f);
    // Length is counted in source time, so the tempo leaves it at 176400 * 4 bytes.
    EXPECT_EQ(audio::channelGetLength(t, audio::PosByte), qint64(frames) * 4);

    // Half-way through the output the position is half-way through the source.
    std::vector<qint16> buf(size_t(frames * 0.4) * 2);
    // The buffer holds 0.4 * 176400 = 70560 frames; at 1.25 times the speed they use up 88200
    // source frames, which is 2.0 seconds.
    ASSERT_GT(audio::channelGetData(t, buf.data(), quint32(buf.size() * 2)), 0);
    EXPECT_NEAR(audio::channelBytes2Seconds(t, audio::channelGetPosition(t, audio::PosByte)), 2.0, 0.05);

    const size_t rest = readAll(t).size() / 2;
    // Both parts in frames: 70560 from the first read and about as many from the rest make 141120
    // of 176400, or 0.8.
    const double ratio = double(buf.size() / 2 + rest) / frames;
    EXPECT_NEAR(ratio, 0.8, 0.02);
    // Fewer frames came out than went in, but the position still ends at the full source length.
    EXPECT_EQ(audio::channelGetPosition(t, audio::PosByte), qint64(frames) * 4);

    // The source goes with the tempo stream.
    EXPECT_TRUE(audio::streamFree(t));
    // TempoFreeSource made the tempo stream free its source, so this handle is already stale.
    EXPECT_FALSE(audio::streamFree(d));
    EXPECT_EQ(audio::errorCode(), audio::ErrHandle);
}

TEST_F(StreamTest, APlayingTempoStreamWhoseSourceIsFreedEnds)
{
    const QString path = tempPath(QStringLiteral("long.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 2, 4 * kRate), kRate, 2));
    // Passed through untouched, and through the tempo change.
    for (const float tempo : {0.0f, 10.0f}) {
        SCOPED_TRACE(tempo);
        const AudioHandle d = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
        // No TempoFreeSource here: the source stays the test's own and can be freed while the
        // tempo stream plays.
        const AudioHandle t = audio::tempoCreate(d, 0);
        ASSERT_NE(t, 0u) << audio::errorCode();
        ASSERT_TRUE(audio::channelSetAttribute(t, audio::AttribTempo, tempo));
        ASSERT_TRUE(audio::channelPlay(t, false));
        ASSERT_TRUE(audio::pump(kRate / 10));
        ASSERT_TRUE(audio::streamFree(d));
        // Nearly four seconds of source were left, so a stop within this one second comes from the
        // freed source and not from the end of the sound.
        ASSERT_TRUE(audio::pump(kRate));
        EXPECT_EQ(audio::channelIsActive(t), audio::StateStopped);
        // With the source gone there is no length to report, so the answer is -1 and not 0.
        EXPECT_EQ(audio::channelGetLength(t, audio::PosByte), -1);
        // The tempo stream still names its source's handle, although that handle is now stale.
        EXPECT_EQ(audio::tempoGetSource(t), d);
        EXPECT_TRUE(audio::streamFree(t));
    }
}

TEST_F(StreamTest, TwelveSemitonesDoubleTheFrequency)
{
    const QString path = tempPath(QStringLiteral("a440.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 1, 2 * kRate), kRate, 1));
    // The source's handle is not kept, as the tempo stream frees it. If the file failed to open,
    // tempoCreate would get handle 0 and return 0, so the check below covers both calls.
    const AudioHandle t = audio::tempoCreate(audio::streamCreateFile(path, 0, 0, audio::StreamDecode),
                                             audio::StreamDecode | audio::TempoFreeSource);
    ASSERT_NE(t, 0u);
    // Pitch is in semitones; twelve are one octave, a factor of 2, which takes 440 Hz to 880.
    ASSERT_TRUE(audio::channelSetAttribute(t, audio::AttribTempoPitch, 12.0f));
    const Samples out = readAll(t);
    EXPECT_NEAR(out.size(), size_t(2 * kRate), size_t(kRate / 20)); // key changes, length does not
    // The middle second only, so that the start and end of the processed sound do not affect the
    // measurement.
    const Samples middle(out.begin() + kRate / 2, out.begin() + kRate * 3 / 2);
    EXPECT_NEAR(measureFrequency(middle, 1, kRate), 880.0, 4.0);

    // Back to neutral: the source passes untouched from where it was heard.
    ASSERT_TRUE(audio::channelSetPosition(t, audio::channelSeconds2Bytes(t, 0.5), audio::PosByte));
    ASSERT_TRUE(audio::channelSetAttribute(t, audio::AttribTempoPitch, 0.0f));
    const Samples plain = readAll(t);
    // Exactly 66150 samples: at neutral pitch the length must be exact, unlike the tolerance
    // allowed above.
    EXPECT_EQ(plain.size(), size_t(1.5 * kRate));
    // Sample 100 after the seek is source frame 22050 + 100. One generated second is enough to
    // compare with, since 440 whole cycles fit in it and the tone repeats.
    EXPECT_EQ(plain[100], sine(440, kRate, 1, kRate)[size_t(kRate / 2 + 100) % kRate]);
}

TEST_F(StreamTest, HandlesAreNeverReusedAndStaleHandlesAreHarmless)
{
    const QString path = tempPath(QStringLiteral("short.wav"));
    ASSERT_TRUE(writeWav(path, ramp(1, 100), kRate, 1));
    AudioHandle last = 0;
    for (int i = 0; i < 5; ++i) {
        const AudioHandle h = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
        // Strictly greater than a handle already freed, so no number comes back. As `last` starts
        // at 0, this also catches a failed open.
        ASSERT_GT(h, last);
        EXPECT_TRUE(audio::streamFree(h));
        last = h;
    }
    // A handle that was once valid and the zero handle, which never is, must be treated alike.
    for (AudioHandle stale : {last, AudioHandle(0)}) {
        EXPECT_FALSE(audio::streamFree(stale));
        EXPECT_EQ(audio::errorCode(), audio::ErrHandle);
        EXPECT_FALSE(audio::channelPlay(stale, true));
        // Position and length answer -1, as 0 would be a valid result for both.
        EXPECT_EQ(audio::channelGetPosition(stale, audio::PosByte), -1);
        EXPECT_EQ(audio::channelGetLength(stale, audio::PosByte), -1);
        // The state query has no failure value of its own here: an unknown handle simply counts as
        // stopped.
        EXPECT_EQ(audio::channelIsActive(stale), audio::StateStopped);
        EXPECT_FALSE(audio::channelSetAttribute(stale, audio::AttribVolume, 1));
        EXPECT_EQ(audio::channelSetSync(
                      stale, audio::SyncEnd, 0, [](AudioHandle, AudioHandle, quint32, void *) {}, nullptr),
                  0u);
        EXPECT_EQ(audio::tempoCreate(stale, 0), 0u);
        EXPECT_EQ(audio::errorCode(), audio::ErrHandle);
    }
}

} // namespace

TEST_F(StreamTest, ShuttingDownFreesTempoStreamsAndTheirSources)
{
    // A tempo stream that owns its source frees it too: shutting the layer
    // down with both still open must not touch the freed source.
    const QString path = tempPath(QStringLiteral("owned.wav"));
    ASSERT_TRUE(writeWav(path, sine(440, kRate, 2, kRate), kRate, 2));
    for (int i = 0; i < 3; ++i) {
        const AudioHandle d = audio::streamCreateFile(path, 0, 0, audio::StreamDecode);
        // Only the source's handle is kept; both streams of each pair are left open for the
        // shutdown below.
        ASSERT_NE(audio::tempoCreate(d, audio::TempoFreeSource), 0u) << audio::errorCode();
    }
    EXPECT_TRUE(audio::free());
}
