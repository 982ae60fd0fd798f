// Opening a local file for FFmpeg: any file name opens as that file, and a
// name that spells another protocol is never handed to it.

#include "audio_fixtures.h"

#include "audio/ffmpeg_input.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cerrno>

using namespace audiotest;

namespace {

using Call = audio::InputOpenResult::Call;

// One open, closed when the test is done with it.
struct Opened {
    explicit Opened(const QString &path, const audio::BeforeStreamInfo &before = {})
        : result(audio::openLocalInput(path, &context, before))
    {
    }
    ~Opened()
    {
        if (context)
            avformat_close_input(&context);
    }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;

    AVFormatContext *context = nullptr;
    audio::InputOpenResult result;
};

QString songIn(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(writeWav(path, ramp(2, 4410), 44100, 2)) << path.toStdString();
    return path;
}

TEST(FfmpegInput, AnyFileNameOpensAsThatFile)
{
    const QString folder = testenv::emptyHomeFolder(QStringLiteral("names"));
    ASSERT_FALSE(folder.isEmpty());
    // A relative name that starts like a protocol is a file name too.
    songIn(folder, QStringLiteral("concat:song.wav"));
    ASSERT_TRUE(QDir::setCurrent(folder));
    for (const QString &path : {songIn(folder, QStringLiteral("Ünïcødé sóng ♪ 歌.wav")),
                                songIn(folder, QStringLiteral("two  spaces and 'quotes'.wav")),
                                QStringLiteral("concat:song.wav")}) {
        int calls = 0;
        AVFormatContext *seen = nullptr;
        const Opened in(path, [&](AVFormatContext *ctx) {
            ++calls;
            seen = ctx;
        });
        ASSERT_TRUE(in.result.ok()) << path.toStdString() << ": " << in.result.error;
        ASSERT_NE(in.context, nullptr);
        EXPECT_EQ(in.context->nb_streams, 1u);
        EXPECT_EQ(in.context->streams[0]->codecpar->sample_rate, 44100);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen, in.context);
    }
}

TEST(FfmpegInput, OtherProtocolsAndMissingFilesFailAsMissingFiles)
{
    const QString folder = testenv::emptyHomeFolder(QStringLiteral("refused"));
    ASSERT_FALSE(folder.isEmpty());
    const QString song = songIn(folder, QStringLiteral("song.wav"));
    // Short: a longer name would fail as too long before it could fail as missing.
    const QByteArray tinyWav = wavBytes(ramp(1, 8), 8000, 1);
    // Handed to FFmpeg as they stand, the concat, subfile and data names
    // would open the song and the first would try the network.
    for (const QString &path : {
             QStringLiteral("http://127.0.0.1:1/x.mp3"),
             QStringLiteral("concat:") + song + QLatin1Char('|') + song,
             QStringLiteral("subfile,,start,0,end,0,,:") + song,
             QStringLiteral("data:audio/wav;base64,") + QString::fromLatin1(tinyWav.toBase64()),
             folder + QStringLiteral("/missing.wav"),
         }) {
        int calls = 0;
        const Opened in(path, [&](AVFormatContext *) { ++calls; });
        EXPECT_EQ(in.result.failed, Call::Open) << path.left(80).toStdString();
        EXPECT_EQ(in.result.error, AVERROR(ENOENT)) << path.left(80).toStdString();
        EXPECT_EQ(in.context, nullptr);
        EXPECT_EQ(calls, 0);
    }
}

TEST(FfmpegInput, AFileThatIsNoMediaFailsAtOpenWithFfmpegsCode)
{
    const QString path = testenv::emptyHomeFolder(QStringLiteral("text")) + QStringLiteral("/notes.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some words, not a sound\n");
    f.close();
    const Opened in(path);
    EXPECT_EQ(in.result.failed, Call::Open);
    EXPECT_EQ(in.result.error, AVERROR_INVALIDDATA);
    EXPECT_EQ(in.context, nullptr);
}

} // namespace
