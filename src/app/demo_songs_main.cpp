// Build-time generator of the demo songs: reads a song source of data/demo
// and writes into the given folder the karaoke MIDI file (lyrics and chords,
// through the project's MIDI writer) and the same tune rendered by the
// synthesiser to an MP3 whose lyrics and chords sit in a synchronised-text
// block at its end.
//
// Usage: vonlira-demo-songs SOURCE OUTPUT_FOLDER

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"
#include "common/fileblocks/file_blocks.h"
#include "engine/chords/chord_marks.h"
#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "karaoke/midifile/midi_file.h"
#include "karaoke/midifile/midi_marks.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "shell/mainwindow/demo_songs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

int fail(const QString &why)
{
    std::fprintf(stderr, "vonlira-demo-songs: %s\n", why.toLocal8Bit().constData());
    return 1;
}

QString gmFont()
{
    for (const char *p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                          "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        if (QFileInfo::exists(QString::fromLatin1(p)))
            return QString::fromLatin1(p);
    return QString();
}

// The whole song as 16-bit stereo samples.
bool renderMidi(const QString &path, std::vector<qint16> &samples, QString &error)
{
    const QString font = gmFont();
    if (font.isEmpty()) {
        error = QStringLiteral("no General MIDI SoundFont in /usr/share/sounds/sf2 (timgm6mb-soundfont)");
        return false;
    }
    const quint32 handle = audio::midiFontInit(font, 0);
    if (!handle) {
        error = QStringLiteral("cannot load ") + font;
        return false;
    }
    audio::midiStreamSetFonts(0, {audio::MidiFont{handle, -1, 0}});
    const AudioHandle stream = audio::midiStreamCreateFile(path, audio::StreamDecode, kRate);
    if (!stream) {
        error = QStringLiteral("cannot open the MIDI stream, error %1").arg(audio::errorCode());
        return false;
    }
    std::vector<qint16> buf(16384);
    for (;;) {
        const qint64 got = audio::channelGetData(stream, buf.data(), static_cast<quint32>(buf.size() * 2));
        if (got <= 0)
            break;
        samples.insert(samples.end(), buf.begin(), buf.begin() + got / 2);
    }
    audio::streamFree(stream);
    // One second of the reverb's tail.
    samples.resize(samples.size() + kRate * kChannels, 0);
    return !samples.empty();
}

bool encodeMp3(const QString &path, const std::vector<qint16> &s, QString &error)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libmp3lame");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (!codec) {
        error = QStringLiteral("FFmpeg has no MP3 encoder");
        return false;
    }
    const QByteArray file = path.toUtf8();
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mp3", file.constData()) < 0) {
        error = QStringLiteral("no MP3 muxer");
        return false;
    }
    AVStream *st = avformat_new_stream(oc, nullptr);
    AVCodecContext *enc = avcodec_alloc_context3(codec);
    enc->sample_rate = kRate;
    av_channel_layout_default(&enc->ch_layout, kChannels);
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    enc->time_base = AVRational{1, kRate};
    enc->bit_rate = 128000;
    bool ok =
        avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    st->time_base = enc->time_base;
    ok = ok && avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(oc, nullptr) >= 0;
    SwrContext *swr = nullptr;
    ok = ok &&
         swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, kRate, &enc->ch_layout,
                             AV_SAMPLE_FMT_S16, kRate, 0, nullptr) >= 0 &&
         swr_init(swr) >= 0;
    AVFrame *frame = av_frame_alloc();
    AVPacket *pkt = av_packet_alloc();
    const auto drain = [&] {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            if (av_interleaved_write_frame(oc, pkt) < 0)
                ok = false;
        }
    };
    const int frames = static_cast<int>(s.size() / kChannels);
    const int chunk = enc->frame_size > 0 ? enc->frame_size : 1152;
    for (int off = 0; ok && off < frames; off += chunk) {
        const int n = std::min(chunk, frames - off);
        av_frame_unref(frame);
        frame->nb_samples = n;
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = kRate;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        const uint8_t *in =
            reinterpret_cast<const uint8_t *>(s.data() + static_cast<size_t>(off) * kChannels);
        ok = ok && swr_convert(swr, frame->data, n, &in, n) == n;
        frame->pts = off;
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    avcodec_send_frame(enc, nullptr);
    drain();
    if (ok)
        ok = av_write_trailer(oc) >= 0;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    swr_free(&swr);
    avcodec_free_context(&enc);
    if (oc->pb)
        avio_closep(&oc->pb);
    avformat_free_context(oc);
    if (!ok)
        error = QStringLiteral("MP3 encoding failed");
    return ok;
}

// The lyrics and chords of the KAR as read by the player, as a
// synchronised-text block.
bool syncTextOf(const QString &kar, QString &text, QString &error)
{
    TMidiFile2 file;
    if (!file.ReadFromFile(kar) || !file.isValid()) {
        error = QStringLiteral("cannot read back ") + kar;
        return false;
    }
    ResetLyricModel();
    ClearChordMarks();
    const TMidiMarks marks(file);
    if (BuildMidiLyrics(marks, nullptr) == ktNoKar) {
        error = QStringLiteral("no lyrics in ") + kar;
        return false;
    }
    const std::vector<AUDIO_MARK> lyrics(AudioMarks.begin(), AudioMarks.begin() + AudioMarkCount);
    text = BuildSyncTextBlocks(lyrics, ChordMarks, ChordMarkCount, false);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: vonlira-demo-songs SOURCE OUTPUT_FOLDER"));
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + args[1]);
    DemoSong song;
    QString error;
    if (!ParseDemoSong(QString::fromUtf8(source.readAll()), song, &error))
        return fail(args[1] + QStringLiteral(": ") + error);
    const QDir out(args[2]);
    if (!QDir().mkpath(out.path()))
        return fail(QStringLiteral("cannot make ") + out.path());
    const QString base = DemoSongBaseName(song);
    const QString kar = out.filePath(base + QStringLiteral(".kar"));
    if (!WriteDemoKar(song, kar, &error))
        return fail(error);

    std::vector<qint16> samples;
    if (!renderMidi(kar, samples, error))
        return fail(error);
    QString text;
    if (!syncTextOf(kar, text, error))
        return fail(error);
    // Encoded beside the target, then renamed over it.
    const QString mp3 = out.filePath(base + QStringLiteral(".mp3"));
    const QString temp = mp3 + QStringLiteral(".part.mp3");
    QFile::remove(temp);
    if (!encodeMp3(temp, samples, error) ||
        !AppendTextBeforeId3v1(temp, text, true, BlockTextEncoding::Ansi)) {
        QFile::remove(temp);
        return fail(error.isEmpty() ? QStringLiteral("cannot write the lyrics into the MP3") : error);
    }
    QFile::remove(mp3);
    if (!QFile::rename(temp, mp3))
        return fail(QStringLiteral("cannot write ") + mp3);
    return 0;
}
