/*
 * Reads the AAC packets of a media file through FFmpeg and appends them, each behind a 7-byte ADTS
 * header, to a byte array. ExtractAacToAdts opens the input, takes the best audio stream, decodes
 * its configuration once with ParseAacConfig and calls WriteAdtsHeader for each packet it keeps.
 * The input and the packet are held by unique_ptrs whose deleters call FFmpeg, so the early
 * returns free them too.
 */
#include "karaoke/sidedata/aac_adts.h"

#include "audio/ffmpeg_input.h"
#include "audio/ffmpeg_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace {

constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                          22050, 16000, 12000, 11025, 8000,  7350};
constexpr int kMaxAdtsFrame = 0x1FFF; // 13-bit frame length

struct InputCloser {
    void operator()(AVFormatContext *ctx) const { audio::ff().avformat_close_input(&ctx); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { audio::ff().av_packet_free(&p); }
};

} // namespace

int AacSampleRateIndex(int rate)
{
    for (int i = 0; i < int(std::size(kRates)); ++i)
        if (kRates[i] == rate)
            return i;
    return 4;
}

void ParseAacConfig(const quint8 *bytes, int length, int &objectType, int &channels, int &rateIndex)
{
    objectType = 2;
    channels = 2;
    rateIndex = 4;
    if (!bytes || length < 2)
        return;
    objectType = bytes[0] >> 3;
    channels = (bytes[1] >> 3) & 0x0F;
    // The rate index straddles both bytes: 0x12 0x10 gives object type 2, index (2 << 1) | 0 = 4
    // and 2 channels.
    const int index = ((bytes[0] & 0x07) << 1) | (bytes[1] >> 7);
    if (index <= 12)
        rateIndex = index;
}

void WriteAdtsHeader(QByteArray &stream, int payloadLength, int objectType, int channels, int rateIndex)
{
    // The length field counts the header too and is split 2, 8 and 3 bits over three bytes:
    // payload 1000 gives 1007, stored as 0, 125 and 7.
    const int length = payloadLength + 7;
    const int profile = objectType - 1 < 0 ? 1 : objectType - 1;
    const char header[7] = {
        char(0xFF),
        char(0xF1),
        char(((profile & 0x03) << 6) | ((rateIndex & 0x0F) << 2) | ((channels >> 2) & 0x01)),
        char(((channels & 0x03) << 6) | ((length >> 11) & 0x03)),
        char((length >> 3) & 0xFF),
        char(((length & 0x07) << 5) | 0x1F),
        char(0xFC),
    };
    stream.append(header, 7);
}

bool ExtractAacToAdts(const QString &fileName, QByteArray &stream)
{
    stream.clear();
    AVFormatContext *raw = nullptr;
    if (!audio::openLocalInput(fileName, &raw).ok())
        return false;
    std::unique_ptr<AVFormatContext, InputCloser> input(raw);
    const int index = audio::ff().av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return false;
    const AVCodecParameters *par = input->streams[index]->codecpar;
    if (par->codec_id != AV_CODEC_ID_AAC)
        return false;
    int objectType = 0, channels = 0, rateIndex = 0;
    ParseAacConfig(par->extradata, par->extradata_size, objectType, channels, rateIndex);

    std::unique_ptr<AVPacket, PacketFree> packet(audio::ff().av_packet_alloc());
    if (!packet)
        return false;
    while (audio::ff().av_read_frame(input.get(), packet.get()) >= 0) {
        // A length above 8191 would lose its top bits in the 13-bit field, so payloads over 8184
        // bytes are left out.
        if (packet->stream_index == index && packet->size > 0 && packet->size + 7 <= kMaxAdtsFrame) {
            WriteAdtsHeader(stream, packet->size, objectType, channels, rateIndex);
            stream.append(reinterpret_cast<const char *>(packet->data), packet->size);
        }
        audio::ff().av_packet_unref(packet.get());
    }
    return !stream.isEmpty();
}
