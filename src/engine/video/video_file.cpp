/*
 * Turns a local video file into BGRA pictures of one fixed size. open() picks the video stream,
 * sets up its decoder and sizes the scaler, in that order, because each stage uses what the one
 * before it stored. The caller then loops: readPacket(), sendPacket(), receiveFrame() until it
 * returns false, and scale() with copyScaled() for the frames it wants to show. One frame and one
 * packet are reused throughout, so their contents last only until the next call that fills them.
 * seek() also empties the decoder, and close() returns the object to its unopened state.
 */
#include "engine/video/video_file.h"

#include "audio/ffmpeg_input.h"
#include "audio/ffmpeg_library.h"
#include "engine/video/ffmpeg_binding.h"
#include "engine/video/video_render_size.h"

#include <QString>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Decoders used for these codecs, by the names Debian's FFmpeg gives them.
const char *forcedDecoderName(AVCodecID id)
{
    // A null name means no preference, and the choice stays with FFmpeg.
    switch (id) {
    case AV_CODEC_ID_AV1:
        return "libdav1d";
    case AV_CODEC_ID_VP9:
        return "libvpx-vp9";
    case AV_CODEC_ID_VP8:
        return "libvpx";
    default:
        return nullptr;
    }
}

const AVCodec *forcedDecoder(AVCodecID id)
{
    // The lookup also gives null when the loaded FFmpeg was built without that decoder, so callers
    // must treat null as "no forced decoder" and not as an error.
    const char *name = forcedDecoderName(id);
    return name ? audio::ff().avcodec_find_decoder_by_name(name) : nullptr;
}

// Only video is demuxed; the sound is played elsewhere. The forced probe
// decoder applies to all video streams alike, so it is only set when every
// video stream wants the same one. Runs before the stream information is read.
void chooseProbeDecoder(AVFormatContext *fmt)
{
    const AVCodec *probeDecoder = nullptr;
    bool seenVideo = false;
    bool probeAgrees = true;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream *st = fmt->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
            st->discard = AVDISCARD_ALL;
            continue;
        }
        // Null takes part in the comparison below like any decoder: an AV1 stream beside an H.264
        // one compares libdav1d with null, so they disagree and nothing is forced.
        const AVCodec *forced = forcedDecoder(st->codecpar->codec_id);
        if (forced)
            FFLog(QStringLiteral("[FFPlayer] stream %1: forzo %2 per il probe")
                      .arg(i)
                      .arg(QString::fromLatin1(forced->name)));
        // Without seenVideo the first stream would be compared with the initial null, and a single
        // AV1 stream would already count as a disagreement.
        if (seenVideo && forced != probeDecoder)
            probeAgrees = false;
        seenVideo = true;
        probeDecoder = forced;
    }
    if (probeDecoder && probeAgrees)
        fmt->video_codec = probeDecoder;
}

} // namespace

VideoFile::VideoFile() = default;

VideoFile::~VideoFile()
{
    close();
}

void VideoFile::close()
{
    // audio::ff() must not be used before the library is loaded, and this also runs from the
    // destructor of an object that never opened anything.
    if (!m_fmt && !m_codec && !m_frame && !m_packet && !m_sws)
        return; // nothing open (FFmpeg perhaps never loaded)
    if (m_sws)
        audio::ff().sws_freeContext(m_sws);
    m_sws = nullptr;
    m_swsWidth = m_swsHeight = 0;
    m_swsFormat = -1;
    // These calls accept a null pointer and set the member to null afterwards, so a half-finished
    // open() is released by the same code and a second close() finds nothing to do.
    audio::ff().av_frame_free(&m_frame);
    audio::ff().av_packet_free(&m_packet);
    audio::ff().avcodec_free_context(&m_codec);
    if (m_fmt)
        audio::ff().avformat_close_input(&m_fmt);
    m_stream = -1;
    m_swsBuf.clear();
    m_swsBuf.shrink_to_fit();
    m_videoSize = m_renderSize = QSize();
    m_duration = 0;
}

bool VideoFile::open(const QString &path, int internalRes, QSize box)
{
    close();
    const AVCodec *decoder = nullptr;
    // The && chain stops at the first stage that fails; the close() below then releases what the
    // earlier stages made, so isOpen() is false after a failure.
    if (openVideoStream(path, &decoder) && openDecoder(decoder) && prepareScaling(internalRes, box))
        return true;
    close();
    return false;
}

// Opens the container and keeps its best video stream only; `decoder` is the one the container suggests.
bool VideoFile::openVideoStream(const QString &path, const AVCodec **decoder)
{
    // chooseProbeDecoder is handed over as a callback because it needs the stream list, which
    // exists only once the container is open, yet must act before the streams are probed.
    const audio::InputOpenResult opened = audio::openLocalInput(path, &m_fmt, &chooseProbeDecoder);
    switch (opened.failed) {
    case audio::InputOpenResult::Call::None:
        break;
    case audio::InputOpenResult::Call::Alloc:
        FFLog(QStringLiteral("[FFPlayer] FAIL avformat_alloc_context"));
        return false;
    case audio::InputOpenResult::Call::Open:
        FFLog(QStringLiteral("[FFPlayer] FAIL avformat_open_input ret=%1").arg(opened.error));
        return false;
    case audio::InputOpenResult::Call::StreamInfo:
        FFLog(QStringLiteral("[FFPlayer] FAIL find_stream_info ret=%1").arg(opened.error));
        return false;
    }
    m_stream = audio::ff().av_find_best_stream(m_fmt, AVMEDIA_TYPE_VIDEO, -1, -1, decoder, 0);
    if (m_stream < 0) {
        FFLog(QStringLiteral("[FFPlayer] FAIL nessuno stream video"));
        return false;
    }
    // Discarding is a request to the demuxer; readPacket() still compares the stream index of each
    // packet.
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i) {
        if (int(i) != m_stream)
            m_fmt->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream *st = m_fmt->streams[m_stream];
    m_videoSize = QSize(st->codecpar->width, st->codecpar->height);
    m_timeBase = av_q2d(st->time_base);
    // Seconds per frame: a rate of 25/1 gives 0.04. An unknown rate has a zero term and gives 0
    // here, which also avoids the division.
    m_frameInterval =
        st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? 1.0 / av_q2d(st->avg_frame_rate) : 0;
    // Kept in microseconds. frameTime() subtracts it and seek() adds it, so callers count from 0
    // even when the container's own time starts later.
    m_startTime = m_fmt->start_time != AV_NOPTS_VALUE ? m_fmt->start_time : 0;
    return true;
}

bool VideoFile::openDecoder(const AVCodec *decoder)
{
    const AVStream *st = m_fmt->streams[m_stream];
    // Order of choice: the forced decoder, then the one av_find_best_stream suggested, then
    // FFmpeg's default for the codec.
    if (const AVCodec *forced = forcedDecoder(st->codecpar->codec_id))
        decoder = forced;
    if (!decoder)
        decoder = audio::ff().avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder) {
        FFLog(QStringLiteral("[FFPlayer] FAIL codec not found"));
        return false;
    }
    m_codec = audio::ff().avcodec_alloc_context3(decoder);
    // The stream's parameters must be in the context before avcodec_open2, since the decoder reads
    // its size and extra data from there when it opens.
    if (!m_codec || audio::ff().avcodec_parameters_to_context(m_codec, st->codecpar) < 0) {
        FFLog(QStringLiteral("[FFPlayer] FAIL avcodec_open2"));
        return false;
    }
    m_codec->pkt_timebase = st->time_base;
    m_codec->thread_count = 0;                    // automatic
    m_codec->skip_loop_filter = AVDISCARD_NONKEY; // loop filter on key frames only
    m_codec->idct_algo = FF_IDCT_SIMPLE;
    if (audio::ff().avcodec_open2(m_codec, decoder, nullptr) < 0) {
        FFLog(QStringLiteral("[FFPlayer] FAIL avcodec_open2"));
        return false;
    }
    // Past this check VideoRenderSize() returns at least 1 x 1, so the buffer and the scaler never
    // get an empty size.
    if (m_videoSize.width() < 1 || m_videoSize.height() < 1) {
        FFLog(QStringLiteral("[FFPlayer] FAIL dimensioni video non valide"));
        return false;
    }
    return true;
}

// The picture size to render, the frame and packet, and the scaler's buffer (and the scaler itself
// when the stream says its pixel format).
bool VideoFile::prepareScaling(int internalRes, QSize box)
{
    // 90500000 becomes 90.5 s. An unknown duration is AV_NOPTS_VALUE, which is negative, and so
    // becomes 0.
    m_duration = m_fmt->duration > 0 ? double(m_fmt->duration) / AV_TIME_BASE : 0.0;
    m_renderSize = VideoRenderSize(m_videoSize.width(), m_videoSize.height(), internalRes, box);

    m_frame = audio::ff().av_frame_alloc();
    m_packet = audio::ff().av_packet_alloc();
    if (!m_frame || !m_packet) {
        FFLog(QStringLiteral("[FFPlayer] FAIL CreateDIBSect"));
        return false;
    }
    // Rows aligned for the scaler's vector code.
    m_swsStride = FFALIGN(m_renderSize.width() * 4, 64);
    // A width of 854 needs 3416 bytes per row and gets a stride of 3456. The 64 extra bytes leave
    // room behind the last row for vector writes.
    m_swsBuf.assign(size_t(m_swsStride) * m_renderSize.height() + 64, 0);

    // Made here when the stream says its format; otherwise at the first frame.
    const AVStream *st = m_fmt->streams[m_stream];
    if (st->codecpar->format >= 0) {
        m_sws = audio::ff().sws_getContext(m_videoSize.width(), m_videoSize.height(),
                                           AVPixelFormat(st->codecpar->format), m_renderSize.width(),
                                           m_renderSize.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                           nullptr, nullptr);
        if (!m_sws) {
            FFLog(QStringLiteral("[FFPlayer] FAIL sws_getContext"));
            return false;
        }
        // Remembered so that scale() keeps this scaler for frames that match it.
        m_swsWidth = m_videoSize.width();
        m_swsHeight = m_videoSize.height();
        m_swsFormat = st->codecpar->format;
    }
    return true;
}

VideoFile::ReadResult VideoFile::readPacket(int *error)
{
    const int ret = audio::ff().av_read_frame(m_fmt, m_packet);
    if (error)
        *error = ret;
    if (ret == AVERROR_EOF)
        return ReadResult::EndOfFile;
    if (ret < 0)
        return ReadResult::Error;
    // Released here because the caller just reads on; after Packet the data stays in m_packet
    // until sendPacket().
    if (m_packet->stream_index != m_stream) {
        audio::ff().av_packet_unref(m_packet);
        return ReadResult::OtherStream;
    }
    return ReadResult::Packet;
}

bool VideoFile::sendPacket()
{
    // The decoder takes its own reference, so the packet is released whatever the result. A
    // decoder with a full output refuses packets, which is why frames must be drained after each
    // send.
    const int ret = audio::ff().avcodec_send_packet(m_codec, m_packet);
    audio::ff().av_packet_unref(m_packet);
    return ret >= 0;
}

void VideoFile::sendFlush()
{
    // A null packet makes the decoder hand out the frames it still holds. It then takes no more
    // packets until seek() flushes it.
    audio::ff().avcodec_send_packet(m_codec, nullptr);
}

bool VideoFile::receiveFrame()
{
    return audio::ff().avcodec_receive_frame(m_codec, m_frame) == 0;
}

bool VideoFile::frameTime(const AVFrame *frame, double *seconds) const
{
    // With a time base of 1/90000, a stamp of 270000 is 3.0 s; a container start of 1400000 makes
    // that 1.6 s. The result is negative for a frame stamped before the container start.
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return false;
    *seconds = double(ts) * m_timeBase - double(m_startTime) / AV_TIME_BASE;
    return true;
}

double VideoFile::frameDuration(const AVFrame *frame) const
{
    if (frame->pkt_duration > 0)
        return double(frame->pkt_duration) * m_timeBase;
    return m_frameInterval;
}

bool VideoFile::seek(double seconds)
{
    // Stream index -1 makes FFmpeg read the target in microseconds: 12.5 s with a start of 1400000
    // gives 13900000.
    const int64_t ts = std::llround(seconds * AV_TIME_BASE) + m_startTime;
    int ret = audio::ff().av_seek_frame(m_fmt, -1, ts, AVSEEK_FLAG_BACKWARD);
    if (ret < 0) // before the first key frame: take the first one after
        ret = audio::ff().av_seek_frame(m_fmt, -1, ts, 0);
    if (ret < 0)
        FFLog(QStringLiteral("[FFPlayer] av_seek_frame ret=%1").arg(ret));
    // Done even when the seek failed: it drops frames from the old position and ends draining, so
    // the decoder accepts packets again.
    audio::ff().avcodec_flush_buffers(m_codec);
    return ret >= 0;
}

VideoFile::ScaleResult VideoFile::scale(const AVFrame *frame)
{
    if (frame->width < 1 || frame->height < 1 || frame->format < 0 || !frame->data[0])
        return ScaleResult::Nothing;
    // Covers a stream that changes size or format midway as well as one whose format was unknown
    // at open. The output size stays m_renderSize, so the caller's buffer still fits.
    if (!m_sws || frame->width != m_swsWidth || frame->height != m_swsHeight ||
        frame->format != m_swsFormat) {
        if (m_sws)
            audio::ff().sws_freeContext(m_sws);
        m_sws = audio::ff().sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                           m_renderSize.width(), m_renderSize.height(), AV_PIX_FMT_BGRA,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr);
        m_swsWidth = frame->width;
        m_swsHeight = frame->height;
        m_swsFormat = frame->format;
        if (!m_sws)
            return ScaleResult::NoScaler;
    }
    uint8_t *dst[4] = {m_swsBuf.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {m_swsStride, 0, 0, 0};
    const int lines =
        audio::ff().sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return lines > 0 ? ScaleResult::Scaled : ScaleResult::Nothing;
}

void VideoFile::copyScaled(uint8_t *dst) const
{
    // The caller's rows have no padding: at a width of 854, 3416 bytes are taken from rows 3456
    // bytes apart.
    const int rowBytes = m_renderSize.width() * 4;
    for (int y = 0; y < m_renderSize.height(); ++y)
        std::memcpy(dst + size_t(y) * rowBytes, m_swsBuf.data() + size_t(y) * m_swsStride, size_t(rowBytes));
}
