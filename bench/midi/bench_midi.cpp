// Timing program (not a test): writes a 3-minute General MIDI song of its
// own (drums, bass, piano chords, strings and a melody at 120 bpm) into a
// temporary folder, then measures
//  1. the processor time (user plus system) and the wall time of playing the
//     whole song through the audio layer, with its loudness already analysed
//     and as a first start that analyses it, against `fluidsynth -ni -F
//     out.wav` as a whole process and against FluidSynth in this process
//     with the font already loaded, on the same file and SoundFont, the four
//     in turn each round (cpu_compare.h; BENCH_MIDI_ROUNDS rounds, 5);
//  2. the integrated loudness (EBU R128) and the sample peak of our render,
//     as played from a first start (the makeup gain arrives while it plays)
//     and with the analysis waited for, and as the analysis found the song
//     without it;
//  3. the time from creating a MIDI stream to its first 10 ms buffer, with
//     the font preloaded as the program does at start-up, over 20 starts
//     (a new song every 0.5 s, faster than a host starts songs);
//  4. the same start as the player makes it: the player set up as the
//     program's start-up does without a sound card (output device 0 on its
//     real-time clock, the sound banks loaded), then 20 starts, 0.5 s
//     apart, from START_SONG of the demo KAR (the bench's own song when the
//     demo songs were not made) to the first buffer of the song's stream
//     mixed by the output; the song is stopped before each start as the
//     Stop button does;
//  5. the render thread's share of 1 as a device asks for it (10 ms blocks)
//     when the song mixes straight into one stereo pair, against the same
//     song mixed pair by pair (a level set on a channel that plays nothing
//     asks for that): the calling thread's processor time, the two in turn,
//     7 rounds.
// The last line holds the processor-time ratios of 1 and 5 as name-value
// pairs: "midi cpu_ratio_process R cpu_ratio_inprocess R2 ...".
// BENCH_MIDI_ALL set prints every start of 3 and 4.
// Files given on the command line are measured as in 2 (whole songs).
// Needs the fluidsynth command and the timgm6mb SoundFont.

#include "audio/audio_api.h"
#include "audio/midi/loudness.h"
#include "audio/midi/loudness_cache.h"
#include "audio/midi/midi_api.h"
#include "cpu_compare.h"
#include "smf_builder.h"
#include "song_start_timing.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kRate = 44100;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Ev {
    quint32 tick;
    QByteArray bytes;
};

// 3 minutes at 120 bpm, 480 ticks per quarter: 90 bars of 4/4.
QByteArray makeSong()
{
    std::vector<Ev> ev;
    const auto add = [&](quint32 tick, std::initializer_list<int> b) {
        QByteArray bytes;
        for (int x : b)
            bytes.append(static_cast<char>(x));
        ev.push_back({tick, bytes});
    };
    const auto note = [&](quint32 tick, quint32 len, int ch, int key, int vel) {
        add(tick, {0x90 | ch, key, vel});
        add(tick + len, {0x80 | ch, key, 0});
    };
    add(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20});
    add(0, {0xC0, 0});
    add(0, {0xC1, 33});
    add(0, {0xC2, 48});
    add(0, {0xC3, 73});
    add(0, {0xB2, 7, 80});
    add(0, {0xB0, 91, 60});
    add(0, {0xB2, 93, 40});
    const int roots[] = {48, 45, 41, 43};
    const int melody[] = {0, 2, 4, 7, 9, 7, 4, 2};
    for (int bar = 0; bar < 90; ++bar) {
        const quint32 t0 = static_cast<quint32>(bar) * 1920;
        const int root = roots[bar % 4];
        for (int beat = 0; beat < 4; ++beat) {
            const quint32 t = t0 + static_cast<quint32>(beat) * 480;
            note(t, 120, 9, beat % 2 ? 38 : 36, 110);
            note(t, 60, 9, 42, 80);
            note(t + 240, 60, 9, 42, 70);
            note(t, 400, 1, root - 12, 100);
            for (int k : {0, 4, 7})
                note(t, 440, 0, root + 12 + k, 70);
        }
        for (int k : {0, 7, 12})
            note(t0, 1900, 2, root + k, 60);
        for (int i = 0; i < 8; ++i)
            note(t0 + static_cast<quint32>(i) * 240, 220, 3, 72 + melody[(i + bar) % 8], 90);
    }
    std::stable_sort(ev.begin(), ev.end(), [](const Ev &a, const Ev &b) { return a.tick < b.tick; });
    smf::Track track;
    quint32 last = 0;
    for (const Ev &e : ev) {
        track.rawBytes(e.tick - last, e.bytes);
        last = e.tick;
    }
    return smf::file(0, 480, {track.end()});
}

struct Loudness {
    double lufs = 0; // as played
    double peakDb = 0;
    audio::MidiLoudness song; // what the analysis found
};

double dbOf(double v)
{
    return v > 0 ? 20.0 * std::log10(v) : -INFINITY;
}

// Plays the whole song, measuring what is played; the seconds of audio, -1
// when the file does not play.
double renderOurs(const QString &mid, Loudness &loud, bool waitForGain)
{
    const AudioHandle h = audio::midiStreamCreateFile(mid, audio::StreamDecode, 0);
    if (!h) {
        std::fprintf(stderr, "%s: no stream (error %d)\n", qPrintable(mid), audio::errorCode());
        return -1;
    }
    if (!audio::midiStreamGetLoudness(h, waitForGain, loud.song))
        loud.song = {};
    audio::midi::LoudnessMeter meter(kRate, 2);
    std::vector<qint16> block(static_cast<size_t>(kRate) * 2);
    std::vector<float> asFloat(block.size());
    for (;;) {
        const qint64 got = audio::channelGetData(h, block.data(), static_cast<quint32>(block.size() * 2));
        if (got <= 0)
            break;
        const auto n = static_cast<size_t>(got / 2);
        for (size_t i = 0; i < n; ++i)
            asFloat[i] = block[i] / 32768.0f;
        meter.add(asFloat.data(), static_cast<int>(n / 2));
    }
    if (!loud.song.gainDb && !audio::midiStreamGetLoudness(h, true, loud.song))
        loud.song = {};
    loud.lufs = meter.integrated();
    loud.peakDb = dbOf(meter.peak());
    audio::streamFree(h);
    return meter.seconds();
}

void printLoudness(const char *what, const Loudness &l)
{
    std::printf("%s: played %.1f LUFS, peak %.1f dBFS; song without makeup %.1f LUFS, peak %.1f dBFS, "
                "makeup %+.1f dB\n",
                what, l.lufs, l.peakDb, l.song.lufs, dbOf(l.song.peak), l.song.gainDb);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Renders the whole song in 10 ms blocks; the thread's processor time, or a
// negative value when the stream cannot be made.
double renderBlocksCpu(const QString &song, bool pairByPair)
{
    const AudioHandle h = audio::midiStreamCreateFile(song, audio::StreamDecode, 0);
    if (!h)
        return -1;
    if (pairByPair)
        audio::midiStreamEvent(h, 15, audio::MidiEventMixLevel, 50);
    std::vector<float> buf(static_cast<size_t>(kRate / 100) * 2);
    const double t0 = threadCpuSeconds();
    while (audio::channelGetData(h, buf.data(), static_cast<quint32>(buf.size() * 4) | audio::DataFloat) >
           0) {
    }
    const double spent = threadCpuSeconds() - t0;
    audio::streamFree(h);
    return spent;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString mid = dir.filePath(QStringLiteral("song.mid"));
    {
        QFile f(mid);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(makeSong());
    }
    const quint32 font = audio::midiFontInit(QString::fromLatin1(kFont), 0);
    if (!font) {
        std::fprintf(stderr, "no SoundFont at %s\n", kFont);
        return 1;
    }
    audio::midiFontLoad(font, -1, -1);
    audio::midiStreamSetFonts(0, {audio::MidiFont{font, -1, 0}});

    // Files to measure: the loudness of each, as played and before makeup.
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            Loudness l;
            if (renderOurs(QString::fromLocal8Bit(argv[i]), l, true) >= 0)
                printLoudness(argv[i], l);
        }
        return 0;
    }

    // 1. Processor time of the whole song against FluidSynth.
    const int rounds = std::clamp(qEnvironmentVariableIntValue("BENCH_MIDI_ROUNDS"), 0, 50);
    const std::vector<cpucompare::Round> cpu =
        cpucompare::compare(mid, QString::fromLatin1(kFont), dir.path(), rounds > 0 ? rounds : 5);
    if (cpu.empty())
        return 1;
    const cpucompare::Ratios ratios = cpucompare::print(cpu);

    // 2. Loudness of the render: as it plays from a first start (the makeup
    // gain arrives while it plays) and with the analysis waited for.
    Loudness live, settled;
    QFile::remove(audio::midi::LoudnessCache::user().fileOf(QFileInfo(mid).absoluteFilePath()));
    renderOurs(mid, live, false);
    renderOurs(mid, settled, true);
    printLoudness("loudness, first start     ", live);
    printLoudness("loudness, analysis first ", settled);

    // 3. Stream creation to its first 10 ms buffer.
    std::vector<double> firsts;
    std::vector<float> buf(static_cast<size_t>(kRate / 100) * 2);
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto t0 = Clock::now();
        const AudioHandle h = audio::midiStreamCreateFile(mid, audio::StreamDecode, 0);
        audio::channelGetData(h, buf.data(), static_cast<quint32>(buf.size() * 4) | audio::DataFloat);
        firsts.push_back(msSince(t0));
        audio::streamFree(h);
    }
    if (qEnvironmentVariableIsSet("BENCH_MIDI_ALL"))
        for (double t : firsts)
            std::printf("  start %.2f ms\n", t);
    std::sort(firsts.begin(), firsts.end());
    std::printf("first buffer: median %.2f ms, worst %.2f ms (20 streams)\n", firsts[firsts.size() / 2],
                firsts.back());

    // 4. START_SONG of a MIDI song to the first buffer the output mixed.
    QString song = QString::fromUtf8(VONLIRA_DEMO_KAR);
    if (!QFileInfo::exists(song)) {
        std::printf("(no demo KAR at %s: the song starts play the bench's own song)\n", qPrintable(song));
        song = mid;
    }
    const std::vector<songstart::StartTime> starts = songstart::timeSongStarts(
        song, dir.filePath(QStringLiteral("Documents")), 20, std::chrono::milliseconds(500));
    if (starts.empty())
        return 1;
    std::vector<double> toBuffer;
    for (const songstart::StartTime &t : starts) {
        toBuffer.push_back(t.firstBufferMs);
        if (qEnvironmentVariableIsSet("BENCH_MIDI_ALL"))
            std::printf("  song start %.2f ms (START_SONG returned after %.2f ms%s)\n", t.firstBufferMs,
                        t.returnedMs, t.renderedBeforeReturn ? ", buffer mixed before" : "");
    }
    std::sort(toBuffer.begin(), toBuffer.end());
    std::printf("song start: median %.2f ms, worst %.2f ms (%zu starts)\n", toBuffer[toBuffer.size() / 2],
                toBuffer.back(), toBuffer.size());

    // 5. One pair against pair by pair.
    std::vector<double> onePair, byPair;
    for (int i = 0; i < 7; ++i) {
        onePair.push_back(renderBlocksCpu(mid, false));
        byPair.push_back(renderBlocksCpu(mid, true));
    }
    std::sort(onePair.begin(), onePair.end());
    std::sort(byPair.begin(), byPair.end());
    const double onePairRatio = byPair[3] > 0 ? onePair[3] / byPair[3] : 0;
    std::printf("render in 10 ms blocks: one pair %.3f s, pair by pair %.3f s (medians of 7)\n", onePair[3],
                byPair[3]);
    std::printf("midi cpu_ratio_process %.3f cpu_ratio_inprocess %.3f first_start_cpu_ratio_process %.3f "
                "first_start_cpu_ratio_inprocess %.3f one_pair_cpu_ratio %.3f\n",
                ratios.process, ratios.inProcess, ratios.firstProcess, ratios.firstInProcess, onePairRatio);
    return 0;
}
