#include "song_start_timing.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/worker_stop_list.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/player_core.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "engine/routing/audio_routing.h"
#include "engine/soundbanks/sound_banks.h"
#include "library/play_history.h"
#include "midifile/midi_file.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace songstart {

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs the UI thread's event loop for `ms`, as the program's does between
// two starts (posted player steps, the re-sync timer).
void runEventsFor(std::chrono::milliseconds ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the program's start-up does before the first song, on a machine
// without a sound card: the data folder, the options as a first run has
// them, the outputs (device 0, paced by its real-time clock), the sound
// banks as the default fonts of MIDI streams, and the player's tables.
bool setUpPlayer(const QString &dataFolder)
{
    SetupDataPaths(false, dataFolder);
    QString error;
    if (!CreateDataFolders(false, &error)) {
        std::fprintf(stderr, "data folder: %s\n", qPrintable(error));
        return false;
    }
    LOAD_OPTIONS();
    ID_AUDIODEVICE = 0;
    ClearMediaFile(CurrentMedia);
    audio::setManualClock(false);
    CreateAudioRouting();
    AudioRoutingObj->SetAudioRouting(AUDIO_OUTPUTS);
    InitBass(false);
    if (!LoadSoundBanks()) {
        std::fprintf(stderr, "no sound bank could be loaded\n");
        return false;
    }
    CreateSongMidiFile();
    AssignFadeTables();
    StartHistoryFiles();
    CreatePlayedSongBits();
    InitPlayerEvents();
    return true;
}

// The end of the run, in the program's order: workers, history, audio
// layer (its threads joined), tables, then the posted events' target.
void tearDownPlayer()
{
    StopSong();
    GlobalWorkerStopList().stopAll(std::chrono::milliseconds(3000));
    FinishHistory();
    audio::free();
    UnloadSoundBanks();
    FreeAudioRouting();
    FreeSongMidiFile();
    FreePlayedSongBits();
    QCoreApplication::processEvents();
    FreePlayerEvents();
    ResetDataPaths();
}

// The byte position a fresh start of the song places its stream at: the
// first note with the fast start, else the beginning.
qint64 startPosition(AudioHandle stream)
{
    if (!FAST_START)
        return 0;
    const qint64 first = FirstNotePosition(stream);
    return first > 0 ? first : 0;
}

} // namespace

std::vector<StartTime> timeSongStarts(const QString &song, const QString &dataFolder, int starts,
                                      std::chrono::milliseconds gap)
{
    std::vector<StartTime> times;
    if (!setUpPlayer(dataFolder)) {
        tearDownPlayer();
        return times;
    }
    for (int i = 0; i < starts; ++i) {
        runEventsFor(gap);
        StopSong();
        const auto t0 = Clock::now();
        START_SONG(0, song, false, false);
        const auto returned = Clock::now();
        const AudioHandle stream = ActiveSongStream();
        if (CurrentMedia.tipo != mftMidi || !stream ||
            audio::channelIsActive(stream) != audio::StatePlaying) {
            std::fprintf(stderr, "%s: did not start as a MIDI song (error %d)\n", qPrintable(song),
                         audio::errorCode());
            times.clear();
            break;
        }
        // On device 0 a channel's position is the frames mixed: it leaves
        // the start position with the first buffer (blocks of several ms;
        // one ms of margin for the rounding of the seek).
        const qint64 moved = startPosition(stream) + audio::channelSeconds2Bytes(stream, 0.001);
        StartTime t;
        t.returnedMs = msBetween(t0, returned);
        t.renderedBeforeReturn = audio::channelGetPosition(stream, audio::PosByte) >= moved;
        auto firstBuffer = returned;
        while (!t.renderedBeforeReturn) {
            const qint64 pos = audio::channelGetPosition(stream, audio::PosByte);
            firstBuffer = Clock::now();
            if (pos >= moved)
                break;
            if (firstBuffer - returned > std::chrono::seconds(2)) {
                std::fprintf(stderr, "%s: no buffer rendered within 2 s of the start\n", qPrintable(song));
                tearDownPlayer();
                return {};
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        t.firstBufferMs = msBetween(t0, firstBuffer);
        times.push_back(t);
    }
    tearDownPlayer();
    return times;
}

} // namespace songstart
