/*
 * Encodes small test clips whose content can be checked after decoding: flat grey pictures whose
 * brightness carries the frame number, or a plain sine tone. Both writers follow the same path
 * through Writer: open the container, configure and open an encoder, write the header, encode
 * frames, flush with a null frame, then write the trailer. That order matters, because the header
 * takes its stream parameters from the opened encoder and the trailer needs every packet already
 * written. greyIndex inverts the brightness formula, so it has to change together with the fill in
 * writeGreyClip.
 */
#include "video_fixtures.h"

#include <QFile>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace videofixtures {
namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// Returns Failed so that callers can report and leave in one statement. A null `error` just drops
// the text.
Result fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return Result::Failed;
}

// Output file, its one stream and the encoder feeding it.
struct Writer {
    AVFormatContext *oc = nullptr;
    AVStream *stream = nullptr;
    AVCodecContext *enc = nullptr;
    AVPacket *pkt = nullptr;
    AVFrame *frame = nullptr;
    QByteArray file;

    // Runs on every early return too, so any member may still be null. The output is closed here
    // because avformat_free_context does not close `pb`; the stream belongs to `oc` and goes with
    // it. No trailer is written here, so a failed run leaves an incomplete file.
    ~Writer()
    {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&enc);
        if (oc) {
            if (oc->pb)
                avio_closep(&oc->pb);
            avformat_free_context(oc);
        }
    }

    // The container of the path's extension with one stream, a packet and a
    // frame.
    Result open(const QString &path, QString *error)
    {
        file = QFile::encodeName(path);
        if (avformat_alloc_output_context2(&oc, nullptr, nullptr, file.constData()) < 0 || !oc)
            return fail(error, QStringLiteral("no container for ") + path);
        stream = avformat_new_stream(oc, nullptr);
        pkt = av_packet_alloc();
        frame = av_frame_alloc();
        if (!stream || !pkt || !frame)
            return fail(error, QStringLiteral("out of memory"));
        return Result::Ok;
    }

    // Gives the stream the open encoder's parameters, opens the file and
    // writes the container header.
    Result writeHeader(QString *error)
    {
        // Needs the encoder already open, since opening it fills in extradata and the frame size.
        avcodec_parameters_from_context(stream->codecpar, enc);
        // Only a request: avformat_write_header may choose another time base, which is why
        // encode() rescales each packet.
        stream->time_base = enc->time_base;
        int ret = avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE);
        if (ret < 0)
            return fail(error, QStringLiteral("avio_open: ") + avError(ret));
        if ((ret = avformat_write_header(oc, nullptr)) < 0)
            return fail(error, QStringLiteral("write_header: ") + avError(ret));
        return Result::Ok;
    }

    // Sends `f` (null: flush) and writes every packet the encoder gives back.
    int encode(const AVFrame *f)
    {
        // The loop below empties the encoder after each send, so it always has room for the next
        // frame.
        int ret = avcodec_send_frame(enc, f);
        if (ret < 0)
            return ret;
        for (;;) {
            ret = avcodec_receive_packet(enc, pkt);
            // EAGAIN means the encoder wants more input, EOF that a flush is complete; both are
            // normal ends of this call.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return 0;
            if (ret < 0)
                return ret;
            // Must come before the rescale, while 1 still means one tick of 1/fps.
            if (pkt->duration == 0 && enc->codec_type == AVMEDIA_TYPE_VIDEO)
                pkt->duration = 1; // one frame; else the container cuts the last one
            // With a stream time base of 1/10240, for example, pts 3 at 10 fps becomes 3072.
            av_packet_rescale_ts(pkt, enc->time_base, stream->time_base);
            pkt->stream_index = stream->index;
            // Takes over the packet's data and leaves `pkt` blank, ready for the next receive.
            ret = av_interleaved_write_frame(oc, pkt);
            if (ret < 0)
                return ret;
        }
    }
};

} // namespace

Result writeGreyClip(const QString &path, const QList<Segment> &segments, int fps, QString *error,
                     const char *encoder)
{
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec *codec = avcodec_find_encoder_by_name(encoder);
    // Kept apart from Failed so that a test can skip when the FFmpeg build lacks this encoder.
    if (!codec) {
        if (error)
            *error = QStringLiteral("%1 encoder not available").arg(QString::fromLatin1(encoder));
        return Result::NoEncoder;
    }
    const bool x264 = std::strcmp(encoder, "libx264") == 0;
    Writer w;
    if (w.open(path, error) != Result::Ok)
        return Result::Failed;

    int index = 0;
    int64_t pts = 0;
    for (int s = 0; s < segments.size(); ++s) {
        const Segment &seg = segments[s];
        // A flushed encoder accepts no more frames and its picture size is fixed once open, so
        // each segment gets a new one. The container and its header stay those of the first
        // segment.
        avcodec_free_context(&w.enc);
        w.enc = avcodec_alloc_context3(codec);
        w.enc->width = seg.width;
        w.enc->height = seg.height;
        w.enc->pix_fmt = AV_PIX_FMT_YUV420P;
        w.enc->time_base = AVRational{1, fps};
        w.enc->framerate = AVRational{fps, 1};
        w.enc->gop_size = 10;
        w.enc->max_b_frames = 2;
        w.enc->thread_count = 1;
        // Has to be set before opening: such containers keep the codec's parameter sets in the
        // header instead of in the packets.
        if (w.oc->oformat->flags & AVFMT_GLOBALHEADER)
            w.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *opts = nullptr;
        if (x264) {
            av_dict_set(&opts, "preset", "veryfast", 0);
            av_dict_set(&opts, "qp", "10", 0);
            av_dict_set(&opts, "b-pyramid", "none", 0);
        } else {
            w.enc->max_b_frames = 0;
            w.enc->bit_rate = 400000;
            av_dict_set(&opts, "cpu-used", "8", 0);
            av_dict_set(&opts, "deadline", "realtime", 0);
            av_dict_set(&opts, "usage", "realtime", 0);
        }
        int ret = avcodec_open2(w.enc, codec, &opts);
        // Options the encoder did not recognise are left in the dictionary rather than failing the
        // open, so it is freed either way.
        av_dict_free(&opts);
        if (ret < 0)
            return fail(error, QStringLiteral("avcodec_open2: ") + avError(ret));
        if (s == 0) {
            if (w.writeHeader(error) != Result::Ok)
                return Result::Failed;
        } else {
            // After a first segment of 10 frames pts moves from 10 to 14, while `index` stays at
            // 10, so the greys continue without a gap.
            pts += 4; // decoding times of the new encoder start before its first picture
        }
        // Drops the previous segment's buffer and resets the fields, so that one of the new size
        // can be allocated.
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = seg.width;
        w.frame->height = seg.height;
        if (av_frame_get_buffer(w.frame, 0) < 0)
            return fail(error, QStringLiteral("frame buffer"));
        for (int i = 0; i < seg.frames; ++i, ++index, ++pts) {
            // The encoder may still hold the last picture while it reorders B-frames; this copies
            // the buffer if it is shared, so painting cannot alter a queued frame.
            if (av_frame_make_writable(w.frame) < 0)
                return fail(error, QStringLiteral("frame not writable"));
            // Filled row by row because linesize may be larger than the width. Index 21 gives luma
            // 226, the last step inside the limited range's maximum of 235.
            for (int y = 0; y < seg.height; ++y)
                std::memset(w.frame->data[0] + y * w.frame->linesize[0], 16 + 10 * index, size_t(seg.width));
            // 4:2:0 chroma planes have half the size, rounded up for odd dimensions; 128 is
            // neutral, so the picture has no colour.
            for (int p = 1; p <= 2; ++p)
                for (int y = 0; y < (seg.height + 1) / 2; ++y)
                    std::memset(w.frame->data[p] + y * w.frame->linesize[p], 128,
                                size_t((seg.width + 1) / 2));
            w.frame->pts = pts;
            if ((ret = w.encode(w.frame)) < 0)
                return fail(error, QStringLiteral("encode: ") + avError(ret));
        }
        // Brings out the delayed pictures before this encoder is replaced or the trailer is
        // written.
        if ((ret = w.encode(nullptr)) < 0)
            return fail(error, QStringLiteral("flush: ") + avError(ret));
    }
    const int ret = av_write_trailer(w.oc);
    if (ret < 0)
        return fail(error, QStringLiteral("trailer: ") + avError(ret));
    return Result::Ok;
}

Result writeAudioOnly(const QString &path, QString *error)
{
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        if (error)
            *error = QStringLiteral("AAC encoder not available");
        return Result::NoEncoder;
    }
    Writer w;
    if (w.open(path, error) != Result::Ok)
        return Result::Failed;
    w.enc = avcodec_alloc_context3(codec);
    if (!w.enc)
        return fail(error, QStringLiteral("out of memory"));
    const int rate = 44100;
    w.enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    w.enc->sample_rate = rate;
    av_channel_layout_default(&w.enc->ch_layout, 1);
    w.enc->bit_rate = 64000;
    // One tick per sample, so a frame's pts is simply the number of its first sample.
    w.enc->time_base = AVRational{1, rate};
    if (w.oc->oformat->flags & AVFMT_GLOBALHEADER)
        w.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int ret = avcodec_open2(w.enc, codec, nullptr);
    if (ret < 0)
        return fail(error, QStringLiteral("avcodec_open2: ") + avError(ret));
    if (w.writeHeader(error) != Result::Ok)
        return Result::Failed;
    // Known only after opening; zero means the encoder takes any size.
    const int frameSize = w.enc->frame_size > 0 ? w.enc->frame_size : 1024;
    // Whole frames only, so the sound runs slightly over a second: at 1024 samples, 44 frames make
    // 45056 samples.
    for (int64_t start = 0; start < rate; start += frameSize) {
        // Each pass allocates a new buffer, so samples the encoder still holds are not
        // overwritten.
        av_frame_unref(w.frame);
        w.frame->format = AV_SAMPLE_FMT_FLTP;
        w.frame->nb_samples = frameSize;
        w.frame->sample_rate = rate;
        av_channel_layout_default(&w.frame->ch_layout, 1);
        if (av_frame_get_buffer(w.frame, 0) < 0)
            return fail(error, QStringLiteral("frame buffer"));
        auto *samples = reinterpret_cast<float *>(w.frame->data[0]);
        // The phase comes from the absolute sample number, which keeps the tone continuous across
        // frames. Mono planar audio has just this one plane.
        for (int i = 0; i < frameSize; ++i)
            samples[i] = 0.3f * float(std::sin(2 * M_PI * 440.0 * double(start + i) / rate));
        w.frame->pts = start;
        if ((ret = w.encode(w.frame)) < 0)
            return fail(error, QStringLiteral("encode: ") + avError(ret));
    }
    if ((ret = w.encode(nullptr)) < 0)
        return fail(error, QStringLiteral("flush: ") + avError(ret));
    if ((ret = av_write_trailer(w.oc)) < 0)
        return fail(error, QStringLiteral("trailer: ") + avError(ret));
    return Result::Ok;
}

// Rounding to the nearest step absorbs small coding and conversion errors: frame 5 has luma 66,
// about 58 in RGB, and blue values from 53 to 64 all give 5.
int greyIndex(unsigned char blue)
{
    // Limited-range luma 16 + 10n turns into about 11.64n in full-range RGB.
    return int(std::lround(blue / (10.0 * 255.0 / 219.0)));
}

} // namespace videofixtures
