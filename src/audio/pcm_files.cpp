/*
 * Builds WAV bytes in memory, encodes samples through FFmpeg and collects a decoding stream's
 * output. The encoder's order is fixed: container, codec, stream, header, converter, then chunks
 * converted, sent and drained, and last a flush and the trailer. A flag carries failure through
 * these steps, so that the clean-up at the end runs either way.
 */
#include "audio/pcm_files.h"
#include "audio/ffmpeg_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace audio {

QByteArray wavHeader(quint32 dataBytes, int rate, int channels)
{
    QByteArray b;
    // Appends the value's bytes as they lie in memory, which is WAV's little-endian order on a
    // little-endian processor.
    const auto u32 = [&](quint32 v) { b.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](quint16 v) { b.append(reinterpret_cast<const char *>(&v), 2); };
    b.append("RIFF");
    // The RIFF size counts what follows this field: the 44 header bytes less the first 8, plus the
    // data. 1000 data bytes give 1036.
    u32(36 + dataBytes);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(static_cast<quint16>(channels));
    u32(static_cast<quint32>(rate));
    // Bytes per second, then bytes per frame below: 44100 Hz in stereo gives 176400 and 4.
    u32(static_cast<quint32>(rate * channels * 2));
    u16(static_cast<quint16>(channels * 2));
    u16(16);
    b.append("data");
    u32(dataBytes);
    return b;
}

QByteArray wavFile(const std::vector<qint16> &samples, int rate, int channels)
{
    const quint32 data = static_cast<quint32>(samples.size() * 2);
    QByteArray b = wavHeader(data, rate, channels);
    b.append(reinterpret_cast<const char *>(samples.data()), static_cast<qsizetype>(data));
    return b;
}

bool encodePcm16File(const QString &path, const std::vector<qint16> &s, int rate, int channels,
                     const char *encoder, const char *format, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!audio::ffmpeg())
        return fail(QStringLiteral("FFmpeg is not available"));
    const QByteArray file = path.toUtf8();
    AVFormatContext *oc = nullptr;
    if (audio::ff().avformat_alloc_output_context2(&oc, nullptr, format, file.constData()) < 0)
        return fail(QStringLiteral("no container for ") + path);
    const AVCodec *codec = encoder ? audio::ff().avcodec_find_encoder_by_name(encoder)
                                   : audio::ff().avcodec_find_encoder(oc->oformat->audio_codec);
    if (!codec) {
        audio::ff().avformat_free_context(oc);
        return fail(QStringLiteral("FFmpeg has no encoder for ") + path);
    }
    AVStream *st = audio::ff().avformat_new_stream(oc, nullptr);
    AVCodecContext *enc = audio::ff().avcodec_alloc_context3(codec);
    enc->sample_rate = rate;
    audio::ff().av_channel_layout_default(&enc->ch_layout, channels);
    // The encoder's first listed format is used, whatever it is; the converter below turns the
    // 16-bit input into it.
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // One tick is one sample, so a frame's pts is simply its offset in samples.
    enc->time_base = AVRational{1, rate};
    enc->bit_rate = 128000;
    // Such containers keep the codec's setup data in their own header, and the encoder must know
    // this before it is opened.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = audio::ff().avcodec_open2(enc, codec, nullptr) >= 0 &&
              audio::ff().avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    st->time_base = enc->time_base;
    ok = ok && audio::ff().avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 &&
         audio::ff().avformat_write_header(oc, nullptr) >= 0;
    SwrContext *swr = nullptr;
    ok = ok &&
         audio::ff().swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, rate, &enc->ch_layout,
                                         AV_SAMPLE_FMT_S16, rate, 0, nullptr) >= 0 &&
         audio::ff().swr_init(swr) >= 0;
    AVFrame *frame = audio::ff().av_frame_alloc();
    AVPacket *pkt = audio::ff().av_packet_alloc();
    const auto drain = [&] {
        while (audio::ff().avcodec_receive_packet(enc, pkt) == 0) {
            // Writing the header may have changed the stream's time base, so the packet's times
            // are converted from the encoder's.
            audio::ff().av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            if (audio::ff().av_interleaved_write_frame(oc, pkt) < 0)
                ok = false;
        }
    };
    const int frames = static_cast<int>(s.size() / channels);
    // A frame size of 0 means that the encoder sets none, and 1024 is used. The last chunk may be
    // shorter: 2500 frames go as 1024, 1024 and 452.
    const int chunk = enc->frame_size > 0 ? enc->frame_size : 1024;
    for (int off = 0; ok && off < frames; off += chunk) {
        const int n = std::min(chunk, frames - off);
        // Drops the last chunk's buffer, which the encoder may still hold a reference to; each
        // chunk gets a new one below.
        audio::ff().av_frame_unref(frame);
        frame->nb_samples = n;
        frame->format = enc->sample_fmt;
        audio::ff().av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = rate;
        ok = audio::ff().av_frame_get_buffer(frame, 0) >= 0;
        const uint8_t *in = reinterpret_cast<const uint8_t *>(s.data() + static_cast<size_t>(off) * channels);
        // Both sides have the same rate, so the converter holds nothing back and n frames in must
        // give n out.
        ok = ok && audio::ff().swr_convert(swr, frame->data, n, &in, n) == n;
        frame->pts = off;
        ok = ok && audio::ff().avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder that the input has ended; the drain then collects the packets
    // it still held, which must be written before the trailer.
    audio::ff().avcodec_send_frame(enc, nullptr);
    drain();
    if (ok)
        ok = audio::ff().av_write_trailer(oc) >= 0;
    audio::ff().av_packet_free(&pkt);
    audio::ff().av_frame_free(&frame);
    audio::ff().swr_free(&swr);
    audio::ff().avcodec_free_context(&enc);
    if (oc->pb)
        audio::ff().avio_closep(&oc->pb);
    audio::ff().avformat_free_context(oc);
    return ok || fail(QStringLiteral("encoding failed: ") + path);
}

std::vector<qint16> readPcm16(AudioHandle stream)
{
    std::vector<qint16> out;
    std::vector<qint16> buf(8192);
    for (;;) {
        // The count asked for and returned is in bytes: 16384 fill the buffer's 8192 samples. Zero
        // or a negative result ends the loop, and what was read until then is returned.
        const qint64 got = channelGetData(stream, buf.data(), static_cast<quint32>(buf.size() * 2));
        if (got <= 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + got / 2);
    }
    return out;
}

} // namespace audio
