/*
 * Times one song rendered by the audio layer and by FluidSynth, and reduces the measurements to
 * medians and ratios. Each way of playing has a helper that returns a Figures, and one left at
 * zero means that the way failed. compare() makes one in-process synth for its whole run, plays
 * uncounted first, then gathers one Round per pass. The order inside a pass matters, because the
 * first start removes the kept loudness that the analysed play relies on. print() takes the
 * finished rounds and does no measuring itself.
 */
#include "cpu_compare.h"

#include "audio/audio_api.h"
#include "audio/midi/loudness_cache.h"
#include "audio/midi/midi_api.h"
#include "audio/midi/song_loudness.h"
#include "audio/midi/synth_pool.h"

#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; the spawned command is given this process's
// environment through it.
extern char **environ;

namespace cpucompare {

namespace {

using Clock = std::chrono::steady_clock;
// Goes to the fluidsynth command, the in-process synth and the key of the playback pool, so these
// agree on the samples per second.
constexpr int kRate = 44100;
constexpr int kBlock = 4096; // frames per read

double seconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double cpuOf(const rusage &r)
{
    return seconds(r.ru_utime) + seconds(r.ru_stime);
}

// `who` sets the scope: RUSAGE_SELF adds up all threads of the process, RUSAGE_THREAD counts the
// calling thread alone.
double cpuNow(int who)
{
    rusage r{};
    getrusage(who, &r);
    return cpuOf(r);
}

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Plays the whole song through the audio layer as floats, as an output
// pulls it; with the analysis waited for and the pool full again, so all of
// a start's work falls inside the figure.
Figures playOurs(const QString &song, bool firstStart)
{
    // Done before the clocks start, so the removal itself is not counted.
    if (firstStart)
        QFile::remove(audio::midi::LoudnessCache::user().fileOf(QFileInfo(song).absoluteFilePath()));
    const std::vector<audio::MidiFont> fonts = audio::midiStreamGetFonts(0);
    const auto w0 = Clock::now();
    const double c0 = cpuNow(RUSAGE_SELF);
    const AudioHandle h = audio::midiStreamCreateFile(song, audio::StreamDecode | audio::StreamFloat, 0);
    if (!h)
        return {};
    // Two floats per frame: 4096 frames give 8192 floats, asked for below as 32768 bytes, with the
    // float flag set in the same argument.
    std::vector<float> block(static_cast<size_t>(kBlock) * 2);
    while (audio::channelGetData(h, block.data(), static_cast<quint32>(block.size() * 4) | audio::DataFloat) >
           0) {
    }
    audio::MidiLoudness loudness;
    audio::midiStreamGetLoudness(h, true, loudness);
    audio::streamFree(h);
    using audio::midi::SynthKey;
    using audio::midi::SynthPool;
    // Rebuilding that went on past the second reading would be missing from this figure.
    SynthPool::waitUntilFull(SynthKey{kRate, true, fonts});
    // The analysis renders at a rate of its own, so its synthesisers sit under another key and
    // need their own wait.
    if (firstStart)
        SynthPool::waitUntilFull(SynthKey{audio::midi::SongLoudness::kRate, true, fonts});
    return {cpuNow(RUSAGE_SELF) - c0, since(w0)};
}

// The fluidsynth command as a whole process, its output thrown away.
Figures fluidsynthProcess(const QString &song, const QString &font, const QString &wav)
{
    // argv holds bare pointers into these arrays, so they have to live until the spawn call has
    // returned.
    const QByteArray s = QFile::encodeName(song), f = QFile::encodeName(font), w = QFile::encodeName(wav);
    const QByteArray rate = QByteArray::number(kRate);
    // With -ni the command neither opens a MIDI input nor waits at its shell, so it ends once the
    // file is rendered.
    const char *argv[] = {"fluidsynth", "-ni",         "-q",          "-r",          rate.constData(),
                          "-F",         w.constData(), f.constData(), s.constData(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions apply in the child only; this process keeps its own output and error streams.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto w0 = Clock::now();
    pid_t pid = 0;
    // The error comes back as the result, not in errno; when it is not zero there is no child to
    // wait for.
    const int spawned =
        posix_spawnp(&pid, "fluidsynth", &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    rusage r{};
    // wait4 reports the use of this one child, where RUSAGE_CHILDREN would add up every child
    // waited for so far. Death by a signal or a non-zero exit status gives zero figures.
    if (wait4(pid, &status, 0, &r) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {cpuOf(r), since(w0)};
}

// FluidSynth in this process: the font loaded before the clock starts, then
// the song played by FluidSynth's own player into its stereo float output.
class InProcess {
public:
    // The settings come before the synth, which reads them when it is created. The last argument
    // of the load makes the channels pick their presets anew from this font.
    explicit InProcess(const QString &font)
    {
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
        // As `fluidsynth -F` sets them: the player timed by the samples rendered.
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        synth_ = new_fluid_synth(settings_);
        loaded_ = fluid_synth_sfload(synth_, QFile::encodeName(font).constData(), 1) != FLUID_FAILED;
    }
    // The synth goes first, as it still refers to the settings it was made from.
    ~InProcess()
    {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    // A copy would delete the same synth and settings a second time.
    InProcess(const InProcess &) = delete;
    InProcess &operator=(const InProcess &) = delete;

    // Can be called again and again on the one synth: the reset clears what the song before left
    // in the channels, and each call has a new player. Thread time is enough because the rendering
    // loop runs on the calling thread.
    Figures play(const QString &song)
    {
        if (!loaded_)
            return {};
        const auto w0 = Clock::now();
        const double c0 = cpuNow(RUSAGE_THREAD);
        fluid_synth_system_reset(synth_);
        fluid_player_t *player = new_fluid_player(synth_);
        fluid_player_add(player, QFile::encodeName(song).constData());
        fluid_player_play(player);
        std::vector<float> left(kBlock), right(kBlock);
        // Rendering is what moves the player on, so this loop drives the song: each call advances
        // it by 4096 frames, about 93 ms at 44100 Hz. The buffers are simply overwritten.
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING)
            fluid_synth_write_float(synth_, kBlock, left.data(), 0, 1, right.data(), 0, 1);
        delete_fluid_player(player);
        return {cpuNow(RUSAGE_THREAD) - c0, since(w0)};
    }

private:
    fluid_settings_t *settings_ = nullptr;
    fluid_synth_t *synth_ = nullptr;
    bool loaded_ = false;
};

// Takes a copy because sorting reorders it. An even count averages the middle two: 3, 1, 2, 10
// sorts to 1, 2, 3, 10 and gives 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Needs at least one round, since the smallest and largest elements are dereferenced.
void printFigure(const char *what, const std::vector<Round> &rounds,
                 const std::function<Figures(const Round &)> &of)
{
    std::vector<double> cpu, wall;
    for (const Round &r : rounds) {
        cpu.push_back(of(r).cpu);
        wall.push_back(of(r).wall);
    }
    std::printf("%-34s cpu %7.3f s (min %.3f, max %.3f)  wall %7.3f s\n", what, median(cpu),
                *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()),
                median(wall));
}

// Divides within a round before taking the median. If the machine runs at half speed for a round,
// both its figures double and the ratio stays: 1.0 / 2.0 and 2.0 / 4.0 are both 0.5.
double ratio(const std::vector<Round> &rounds, const std::function<double(const Round &)> &of)
{
    std::vector<double> v;
    for (const Round &r : rounds)
        v.push_back(of(r));
    return median(v);
}

} // namespace

std::vector<Round> compare(const QString &song, const QString &font, const QString &workDir, int rounds)
{
    InProcess fluid(font);
    const QString wav = workDir + QStringLiteral("/fluidsynth.wav");
    // A first play of each, not counted: the song analysed and kept, the
    // files and the font in the page cache.
    playOurs(song, false);
    // A finished render always uses some processor time, so zero can stand for failure here.
    if (fluidsynthProcess(song, font, wav).cpu <= 0 || fluid.play(song).cpu <= 0) {
        std::fprintf(stderr, "fluidsynth did not render %s with %s\n", qPrintable(song), qPrintable(font));
        return {};
    }
    std::vector<Round> out;
    for (int i = 0; i < rounds; ++i) {
        Round r;
        // Needs the loudness kept by the uncounted play or, from the second round on, by the first
        // start that ended the round before.
        r.analysed = playOurs(song, false);
        r.process = fluidsynthProcess(song, font, wav);
        r.inProcess = fluid.play(song);
        // Last in the round: it removes the kept loudness, then waits for the new analysis.
        r.firstStart = playOurs(song, true);
        out.push_back(r);
    }
    return out;
}

Ratios print(const std::vector<Round> &rounds)
{
    std::printf("processor time of the whole song, median of %zu rounds:\n", rounds.size());
    printFigure("  ours, song already analysed", rounds, [](const Round &r) { return r.analysed; });
    printFigure("  ours, first start (analysis)", rounds, [](const Round &r) { return r.firstStart; });
    printFigure("  fluidsynth -F, whole process", rounds, [](const Round &r) { return r.process; });
    printFigure("  FluidSynth in process, font loaded", rounds, [](const Round &r) { return r.inProcess; });
    Ratios q;
    // Below 1 means the audio layer used less: 1.2 s against 1.5 s gives 0.80.
    q.process = ratio(rounds, [](const Round &r) { return r.analysed.cpu / r.process.cpu; });
    q.inProcess = ratio(rounds, [](const Round &r) { return r.analysed.cpu / r.inProcess.cpu; });
    q.firstProcess = ratio(rounds, [](const Round &r) { return r.firstStart.cpu / r.process.cpu; });
    q.firstInProcess = ratio(rounds, [](const Round &r) { return r.firstStart.cpu / r.inProcess.cpu; });
    std::printf("cpu ratio, analysed song / fluidsynth process:    %.2f\n", q.process);
    std::printf("cpu ratio, analysed song / FluidSynth in process: %.2f\n", q.inProcess);
    std::printf("cpu ratio, first start / fluidsynth process:      %.2f\n", q.firstProcess);
    std::printf("cpu ratio, first start / FluidSynth in process:   %.2f\n", q.firstInProcess);
    return q;
}

} // namespace cpucompare
