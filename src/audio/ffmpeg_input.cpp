#include "audio/ffmpeg_input.h"
#include "audio/ffmpeg_library.h"

#include <QByteArray>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cerrno>
#include <cstring>

namespace audio {

namespace {

using Call = InputOpenResult::Call;

// FFmpeg's probe reads 2 KiB first and doubles what it reads, up to 1 MiB,
// until a demuxer rates the bytes above AVPROBE_SCORE_RETRY.
constexpr qint64 kProbeFirstBytes = 2048;
constexpr qint64 kProbeLastBytes = 1 << 20;
// The MP3 demuxer's rating of seven whole frames in a row from the start.
constexpr int kMp3TopScore = AVPROBE_SCORE_EXTENSION + 1;

// The length of the ID3v2 tag that `head` starts with (header, and footer
// when flagged), 0 without one: the tag the full probe steps over.
qint64 id3v2Length(const QByteArray &head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    const auto b = [&head](int i) { return static_cast<quint8>(head.at(i)); };
    if (b(3) == 0xFF || b(4) == 0xFF || ((b(6) | b(7) | b(8) | b(9)) & 0x80))
        return 0;
    const qint64 size = (qint64(b(6)) << 21) | (qint64(b(7)) << 14) | (qint64(b(8)) << 7) | b(9);
    return size + 10 + ((b(5) & 0x10) ? 10 : 0);
}

// The MP3 demuxer's rating of the first bytes of the file as the full probe
// would ask for it, round by round: the first rating above the retry level,
// or 0 when no round gets there.
int mp3ProbeScore(const AVInputFormat *mp3, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray head;
    for (qint64 round = kProbeFirstBytes; round <= kProbeLastBytes; round *= 2) {
        head += file.read(round - head.size());
        const bool whole = head.size() < round;
        // Past a leading tag once the round holds more than the tag; before
        // that the full probe rates no demuxer above the retry level.
        const qint64 tag = id3v2Length(head);
        if (tag == 0 || head.size() > tag + 16) {
            QByteArray padded = head.mid(tag);
            const int size = static_cast<int>(padded.size());
            padded.append(AVPROBE_PADDING_SIZE, '\0');
            const QByteArray name = QFile::encodeName(path);
            AVProbeData probe{};
            probe.filename = name.constData();
            probe.buf = reinterpret_cast<unsigned char *>(padded.data());
            probe.buf_size = size;
            const int score = mp3->read_probe(&probe);
            if (score > AVPROBE_SCORE_RETRY)
                return score;
        }
        if (whole)
            break;
    }
    return 0;
}

InputOpenResult openInput(const QByteArray &url, AVIOContext *io, AVFormatContext **context,
                          const BeforeStreamInfo &beforeStreamInfo, const AVInputFormat *format = nullptr)
{
    *context = nullptr;
    // Without FFmpeg's libraries no file opens (the loader logs why, once).
    if (!ffmpeg())
        return {Call::Open, AVERROR(ENOSYS)};
    AVFormatContext *ctx = audio::ff().avformat_alloc_context();
    if (!ctx)
        return {Call::Alloc, AVERROR(ENOMEM)};
    if (io) {
        ctx->pb = io;
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    AVDictionary *options = nullptr;
    audio::ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = audio::ff().avformat_open_input(&ctx, url.constData(), format, &options);
    audio::ff().av_dict_free(&options);
    if (opened < 0)
        return {Call::Open, opened}; // avformat_open_input freed the context (not `io`)
    // A named demuxer leaves the score at 0; the probe would have set it.
    if (format)
        ctx->probe_score = kMp3TopScore;
    if (beforeStreamInfo)
        beforeStreamInfo(ctx);
    const int info = audio::ff().avformat_find_stream_info(ctx, nullptr);
    if (info < 0) {
        audio::ff().avformat_close_input(&ctx);
        return {Call::StreamInfo, info};
    }
    *context = ctx;
    return {};
}

} // namespace

const AVInputFormat *nameHintedFormat(const QString &path)
{
    if (!path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive) || !ffmpeg() ||
        audio::ff().avformat_version() != LIBAVFORMAT_VERSION_INT)
        return nullptr;
    const AVInputFormat *mp3 = audio::ff().av_find_input_format("mp3");
    if (!mp3 || !mp3->read_probe)
        return nullptr;
    return mp3ProbeScore(mp3, path) == kMp3TopScore ? mp3 : nullptr;
}

InputOpenResult openLocalInput(const QString &path, AVFormatContext **context,
                               const BeforeStreamInfo &beforeStreamInfo)
{
    // The "file:" prefix makes the whole name a file name, whatever it
    // starts with.
    return openInput(QByteArrayLiteral("file:") + QFile::encodeName(path), nullptr, context, beforeStreamInfo,
                     nameHintedFormat(path));
}

InputOpenResult openCustomInput(AVIOContext *io, AVFormatContext **context)
{
    return openInput(QByteArray(""), io, context, {});
}

} // namespace audio
