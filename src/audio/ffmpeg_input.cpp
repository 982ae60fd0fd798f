#include "audio/ffmpeg_input.h"
#include "audio/ffmpeg_library.h"

#include <QByteArray>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cerrno>

namespace audio {

namespace {

using Call = InputOpenResult::Call;

InputOpenResult openInput(const QByteArray &url, AVIOContext *io, AVFormatContext **context,
                          const BeforeStreamInfo &beforeStreamInfo)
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
    const int opened = audio::ff().avformat_open_input(&ctx, url.constData(), nullptr, &options);
    audio::ff().av_dict_free(&options);
    if (opened < 0)
        return {Call::Open, opened}; // avformat_open_input freed the context (not `io`)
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

InputOpenResult openLocalInput(const QString &path, AVFormatContext **context,
                               const BeforeStreamInfo &beforeStreamInfo)
{
    // The "file:" prefix makes the whole name a file name, whatever it
    // starts with.
    return openInput(QByteArrayLiteral("file:") + QFile::encodeName(path), nullptr, context,
                     beforeStreamInfo);
}

InputOpenResult openCustomInput(AVIOContext *io, AVFormatContext **context)
{
    return openInput(QByteArray(""), io, context, {});
}

} // namespace audio
