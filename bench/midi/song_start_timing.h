#pragma once
// Song starts through the player, timed: the player set up as the program's
// start-up sets it up on a machine without a sound card, then MIDI songs
// started with START_SONG and timed until the output has rendered their
// first buffer.
//
// Thread: the application object's thread (the player's UI thread).

#include <QString>

#include <chrono>
#include <vector>

namespace songstart {

// One start: from the call of START_SONG to its return, and to the first
// buffer of the song's stream mixed by the output device.
struct StartTime {
    double returnedMs = 0;
    double firstBufferMs = 0;
    // The device mixed the song's first buffer before START_SONG returned.
    bool renderedBeforeReturn = false;
};

// Sets up the player in `dataFolder` (options at their defaults, the audio
// layer on device 0 with its real-time clock, the sound banks, the player's
// posted events), then starts `song` `starts` times, `gap` apart, stopping
// it before each new start as the Stop button does. Empty when the player
// cannot be set up or the song does not play (the reason on stderr). Tears
// the player down again before returning.
std::vector<StartTime> timeSongStarts(const QString &song, const QString &dataFolder, int starts,
                                      std::chrono::milliseconds gap);

} // namespace songstart
