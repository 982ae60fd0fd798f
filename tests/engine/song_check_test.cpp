// The check-only start of an audio song (what an import asks of each file)
// opens no stream: it decodes the sound's first frames and reads the file's
// karaoke text. It must accept and refuse exactly the files a played start
// opens and refuses, with the same error code.

#include "player_fixture.h"
#include "test_env.h"

#include "audio/audio_api.h"
#include "audio/file_check.h"
#include "engine/player/song_build.h"
#include "engine/player/song_start.h"

#include <QFile>

using namespace playertest;

namespace {

QByteArray corpusBytes(const char *name)
{
    QFile f(QStringLiteral(VONLIRA_CORPUS_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz, stereo, all zero: silence.
QByteArray silentMp3(int frames)
{
    QByteArray frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x04';
    return frame.repeated(frames);
}

QByteArray noise(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7919) % 251);
    return b;
}

class SongCheck : public PlayerTest {};

TEST_F(SongCheck, ACheckAcceptsAndRefusesWhatAPlayedStartDoes)
{
    SKIP_WITHOUT_CORPUS();
    const QByteArray sylt = corpusBytes("rust-id3_SYLT.mp3");
    const QByteArray wav = wavBytes(tone(0.5));
    const struct {
        const char *name;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"rust-id3_SYLT.mp3", sylt, true},
        {"silent.mp3", silentMp3(20), true},
        {"tone.wav", wav, true},
        {"wav named.mp3", wav, true},
        {"taglib_segfault.wav", corpusBytes("taglib_segfault.wav"), false},
        {"one frame.mp3", silentMp3(1), false},
        {"half a frame.mp3", silentMp3(1).left(200), false},
        {"truncated.wav", wav.left(30), false},
        {"noise.mp3", noise(4096), false},
        {"noise.wav", noise(4096), false},
        {"text.mp3", QByteArray("not a sound file at all, just text"), false},
        {"video.mp3", corpusBytes("taglib_blank_video.m4v"), true}, // its sound track
        {"pdf.wav", corpusBytes("pypdf_crazyones.pdf"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = songPath(QString::fromUtf8(c.name));
        writeFile(path, c.bytes);

        const SongProbeResult check = CheckSongFile(path);
        const std::unique_ptr<SongBuild> played = BuildSong(PlayBuildRequest(path, mftnone, 0));
        EXPECT_EQ(played->stream() != 0, c.opens);
        EXPECT_EQ(check.streamCreated, c.opens);
        EXPECT_EQ(check.errorCode, played->verdict.errorCode);
        EXPECT_EQ(check.tipo, played->tipo);
        EXPECT_EQ(check.karType, played->karType);
        EXPECT_EQ(audio::checkFile(path), c.opens);
    }
}

TEST_F(SongCheck, TheFileCheckTellsWhatTheFileSaysOfItsSound)
{
    const QString path = songPath(QStringLiteral("mono.wav"));
    const Samples mono = tone(0.5, 1);
    writeFile(path, wavBytes(mono, 1, 22050));
    audio::FileCheck info;
    ASSERT_TRUE(audio::checkFile(path, &info));
    EXPECT_EQ(audio::errorCode(), audio::ErrOk);
    EXPECT_EQ(info.rate, 22050);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.lengthFrames, qint64(mono.size()));
    EXPECT_EQ(info.typeName, QStringLiteral("wav"));

    EXPECT_FALSE(audio::checkFile(songPath(QStringLiteral("missing.wav")), &info));
    EXPECT_EQ(audio::errorCode(), audio::ErrFileOpen);
    EXPECT_EQ(info.rate, 22050); // untouched
}

} // namespace
