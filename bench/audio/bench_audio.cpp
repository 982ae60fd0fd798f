// Timing program (not a test): makes its own input files in a temporary
// folder, then measures
//  1. a 60-second stereo 44.1 kHz WAV rendered with tempo 1.1 and key +2
//     through the audio layer (decode, SoundTouch, 16-bit WAV written),
//     against the soundstretch command on the same file with the same
//     settings;
//  2. the time from opening an MP3 to its first rendered buffer.
// Needs the soundstretch and ffmpeg commands. Beside the times, the
// processor time each side takes (all of the program's threads during the
// render, the soundstretch command's process), which other work on the
// machine disturbs less.

#include "audio/audio_api.h"
#include "audio/pcm_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Processor time (user and system) of this process or of its ended children.
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// A minute of music-like sound: a few partials with a slow melody and noise.
bool makeInput(const QString &path)
{
    const int rate = 44100, frames = 60 * rate;
    std::vector<qint16> s(static_cast<size_t>(frames) * 2);
    quint32 noise = 12345;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double f = 220.0 * std::pow(2.0, (int(t * 2) % 12) / 12.0);
        noise = noise * 1664525u + 1013904223u;
        const double v = 0.3 * std::sin(2 * M_PI * f * t) + 0.15 * std::sin(2 * M_PI * 2.01 * f * t) +
                         0.05 * ((noise >> 16) / 32768.0 - 1.0);
        s[2 * size_t(i)] = qint16(v * 32767);
        s[2 * size_t(i) + 1] = qint16(0.8 * v * 32767);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(audio::wavHeader(quint32(s.size() * 2), rate, 2));
    f.write(reinterpret_cast<const char *>(s.data()), qint64(s.size() * 2));
    return true;
}

double layerRender(const QString &in, const QString &out, qint64 *frames)
{
    const auto t0 = Clock::now();
    const AudioHandle d = audio::streamCreateFile(in, 0, 0, audio::StreamDecode);
    const AudioHandle t = audio::tempoCreate(d, audio::StreamDecode | audio::TempoFreeSource);
    if (!t)
        return -1;
    audio::channelSetAttribute(t, audio::AttribTempo, 10.0f);
    audio::channelSetAttribute(t, audio::AttribTempoPitch, 2.0f);
    QFile f(out);
    f.open(QIODevice::WriteOnly);
    f.write(audio::wavHeader(0, 44100, 2));
    std::vector<char> buf(1 << 16);
    qint64 bytes = 0;
    for (;;) {
        const qint64 got = audio::channelGetData(t, buf.data(), quint32(buf.size()));
        if (got <= 0)
            break;
        f.write(buf.data(), got);
        bytes += got;
    }
    f.seek(0);
    f.write(audio::wavHeader(quint32(bytes), 44100, 2));
    f.close();
    audio::streamFree(t);
    *frames = bytes / 4;
    return msSince(t0);
}

double firstBuffer(const QString &mp3)
{
    const auto t0 = Clock::now();
    const AudioHandle d = audio::streamCreateFile(mp3, 0, 0, audio::StreamDecode | audio::StreamUnicode);
    const AudioHandle t = audio::tempoCreate(d, audio::StreamDecode | audio::TempoFreeSource);
    audio::channelSetAttribute(t, audio::AttribTempoPitch, 2.0f);
    std::vector<char> buf(4410 * 4); // one 100 ms buffer
    const qint64 got = audio::channelGetData(t, buf.data(), quint32(buf.size()));
    const double ms = msSince(t0);
    audio::streamFree(t);
    return got > 0 ? ms : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("in.wav"));
    const QString mp3 = dir.filePath(QStringLiteral("in.mp3"));
    if (!makeInput(wav)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(wav));
        return 1;
    }
    const QByteArray enc = QStringLiteral("ffmpeg -y -loglevel error -i '%1' -codec:a libmp3lame -b:a 192k '%2'")
                               .arg(wav, mp3)
                               .toLocal8Bit();
    if (std::system(enc.constData()) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }

    const int runs = 3;
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    qint64 frames = 0;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = cpuMs(RUSAGE_SELF);
        ours.push_back(layerRender(wav, dir.filePath(QStringLiteral("out_layer.wav")), &frames));
        oursCpu.push_back(cpuMs(RUSAGE_SELF) - cpu0);
        const QByteArray cmd = QStringLiteral("soundstretch '%1' '%2' -tempo=10 -pitch=2 >/dev/null 2>&1")
                                   .arg(wav, dir.filePath(QStringLiteral("out_ss.wav")))
                                   .toLocal8Bit();
        const double childCpu0 = cpuMs(RUSAGE_CHILDREN);
        const auto t0 = Clock::now();
        if (std::system(cmd.constData()) != 0) {
            std::fprintf(stderr, "soundstretch failed\n");
            return 1;
        }
        theirs.push_back(msSince(t0));
        theirsCpu.push_back(cpuMs(RUSAGE_CHILDREN) - childCpu0);
    }
    const double a = median(ours), b = median(theirs);
    const double aCpu = median(oursCpu), bCpu = median(theirsCpu);
    std::printf("tempo 1.1, key +2, 60 s stereo WAV (median of %d)\n", runs);
    std::printf("  audio layer:  %8.1f ms  (%lld frames out)\n", a, static_cast<long long>(frames));
    std::printf("  soundstretch: %8.1f ms\n", b);
    std::printf("  ratio:        %8.2f x (target <= 1.2)\n", a / b);
    std::printf("  processor time: audio layer %.1f ms, soundstretch %.1f ms, ratio %.2f x\n", aCpu, bCpu,
                aCpu / bCpu);

    std::vector<double> first;
    for (int i = 0; i < 7; ++i)
        first.push_back(firstBuffer(mp3));
    std::printf("MP3 open to first 100 ms buffer (median of 7): %.1f ms, first run %.1f ms (target < 80)\n",
                median(first), first.front());
    std::printf("audio tempo_key_ratio %.3f layer_ms %.1f soundstretch_ms %.1f mp3_first_buffer_ms %.1f "
                "cpu_ratio %.3f layer_cpu_ms %.1f soundstretch_cpu_ms %.1f\n",
                a / b, a, b, median(first), aCpu / bCpu, aCpu, bCpu);
    return 0;
}
