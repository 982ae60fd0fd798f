// Opening a local file for FFmpeg: any file name opens as that file, a
// name that spells another protocol is never handed to it, and a name that
// hints the demuxer opens the file as the full probe would.

#include "audio_fixtures.h"

#include "audio/ffmpeg_input.h"
#include "test_env.h"
#include "test_sound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <utility>
#include <vector>

using namespace audiotest;
using testsound::silentMp3;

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

// An ID3v2.3 tag of `size` bytes after its header, all padding.
QByteArray id3Tag(int size)
{
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7F);
    return tag + QByteArray(size, '\0');
}

// MP3 frames in a RIFF wave file (format 0x55): a WAV by its header.
QByteArray mp3InRiff(const QByteArray &frames)
{
    QByteArray fmt(16, '\0');
    qToLittleEndian<quint16>(0x55, fmt.data());
    qToLittleEndian<quint16>(2, fmt.data() + 2);
    qToLittleEndian<quint32>(44100, fmt.data() + 4);
    qToLittleEndian<quint32>(16000, fmt.data() + 8);
    qToLittleEndian<quint16>(1, fmt.data() + 12);
    QByteArray out("RIFF0000WAVEfmt \x10\0\0\0", 20);
    out += fmt + QByteArray("data") + QByteArray(4, '\0') + frames;
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    qToLittleEndian<quint32>(quint32(frames.size()), out.data() + 40);
    return out;
}

// What FFmpeg's own probe makes of a file: the demuxer and its streams.
struct Probed {
    QString format;
    std::vector<QString> streams;
    bool operator==(const Probed &) const = default;
};

Probed describe(AVFormatContext *ctx)
{
    Probed p;
    if (!ctx)
        return p;
    p.format = QString::fromLatin1(ctx->iformat->name);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters *c = ctx->streams[i]->codecpar;
        p.streams.push_back(QStringLiteral("%1 %2 Hz %3 ch %4 long")
                                .arg(c->codec_id)
                                .arg(c->sample_rate)
                                .arg(c->ch_layout.nb_channels)
                                .arg(ctx->duration));
    }
    return p;
}

Probed fullProbe(const QString &path)
{
    AVFormatContext *ctx = nullptr;
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    if (avformat_open_input(&ctx, url.constData(), nullptr, nullptr) < 0)
        return Probed();
    Probed p;
    if (avformat_find_stream_info(ctx, nullptr) >= 0)
        p = describe(ctx);
    avformat_close_input(&ctx);
    return p;
}

TEST(FfmpegInput, ANameHintOpensTheFileAsTheFullProbeDoes)
{
    const QString folder = testenv::emptyHomeFolder(QStringLiteral("hints"));
    ASSERT_FALSE(folder.isEmpty());
    const QByteArray wav = wavBytes(ramp(2, 4410), 44100, 2);
    const struct {
        const char *name;
        QByteArray bytes;
        bool hinted;
    } cases[] = {
        {"frames.mp3", silentMp3(20), true},
        {"upper case.MP3", silentMp3(20), true},
        {"small tag.mp3", id3Tag(300) + silentMp3(20), true},
        // Longer than the first rounds: the probe reads on past it.
        {"large tag.mp3", id3Tag(70000) + silentMp3(20), true},
        {"leading zeros.mp3", QByteArray(100, '\0') + silentMp3(20), true},
        // Too few frames for the top rating: the full probe decides.
        {"six frames.mp3", silentMp3(6), false},
        {"frames late.mp3", QByteArray("junk") + silentMp3(20), false},
        {"wave.mp3", wav, false},
        {"mp3 in riff.mp3", mp3InRiff(silentMp3(20)), false},
        {"words.mp3", QByteArray("not a sound file at all, just text"), false},
        {"empty.mp3", QByteArray(), false},
        {"frames.wav", silentMp3(20), false},
    };
    std::vector<std::pair<QString, bool>> files;
    for (const auto &c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        files.emplace_back(path, c.hinted);
    }
    if (!testenv::corpusDir().isEmpty()) {
        files.emplace_back(testenv::corpusFile(QStringLiteral("rust-id3_SYLT.mp3")), true);
        const QString video = folder + QStringLiteral("/video.mp3");
        ASSERT_TRUE(QFile::copy(testenv::corpusFile(QStringLiteral("taglib_blank_video.m4v")), video));
        files.emplace_back(video, false);
    }
    for (const auto &[path, hinted] : files) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        const AVInputFormat *hint = audio::nameHintedFormat(path);
        EXPECT_EQ(hint != nullptr, hinted);
        const Probed full = fullProbe(path);
        if (hint) {
            EXPECT_EQ(QString::fromLatin1(hint->name), full.format);
        }
        const Opened in(path);
        EXPECT_EQ(in.result.ok(), !full.format.isEmpty());
        EXPECT_EQ(describe(in.context), full);
    }
}

} // namespace
