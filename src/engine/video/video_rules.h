#pragma once
// The decisions of the video engine that need no engine: where the picture
// and the sound go on a seek and a play, when the picture is pulled back into
// step with the sound, and what the end of a video does.

#include <QtGlobal>

// Units of 100 ns in one second.
inline constexpr qint64 kVideoUnitsPerSecond = 10000000;
// The video timer's steps between two re-alignments (25 x 200 ms = 5 s).
inline constexpr int kVideoReAlignEveryTicks = 25;
// No re-alignment this close to the end of the song.
inline constexpr qint64 kVideoReAlignEndGuardMs = 500;

// A seek to `position` (100 ns units): the sound goes there, the picture
// `audioDelayMs` later (the picture is shown behind the sound by that much);
// neither goes below 0.
struct VideoSeekTargets {
    double pictureSeconds = 0;
    qint64 soundPosition = 0; // 100 ns units
};
VideoSeekTargets VideoSeekTargetsFor(qint64 position, int audioDelayMs);

// A play with the picture at `pictureSeconds`: the sound starts
// `audioDelayMs` earlier, not below 0 (100 ns units).
qint64 VideoPlaySoundPosition(double pictureSeconds, int audioDelayMs);

// The clock shift that brings the picture back into step, or 0 when none is
// due: only on every kVideoReAlignEveryTicks-th tick, while the picture plays
// and no fade-out runs, with the sound past 0 and more than
// kVideoReAlignEndGuardMs before the song's length (`songSeconds`; none
// while the length is unknown). The shift is what the picture
// is ahead of the sound beyond the delay, in clock milliseconds at `speed`.
struct VideoReAlignInput {
    int tick = 0; // counted from 1 after each play or seek
    bool picturePlaying = false;
    bool fading = false;
    double picturePositionSeconds = 0;
    qint64 soundPositionMs = 0;
    qint64 songSeconds = 0;
    int audioDelayMs = 0;
    double speed = 1.0;
};
struct VideoReAlign {
    bool due = false;
    qint64 shiftMs = 0;
};
VideoReAlign VideoReAlignFor(const VideoReAlignInput &in);

// The end of a video song.
struct VideoEndInput {
    bool loop = false;
    bool nextIsStop = false;   // the next-song label reads "STOP"
    bool settingsOpen = false; // the song-settings window is open
    bool fadeStop = false;     // a fade-out to stop runs
    bool waitAlways = false;   // WAIT_ALWAYS
};
struct VideoEndDecision {
    bool restart = false;      // loop: the video plays again from its start
    bool resetStopped = false; // the player view is reset as stopped
    bool handOver = false;     // CurrentMedia := NextMedia, EndOfSongPending
};
VideoEndDecision VideoEndDecisionFor(const VideoEndInput &in);
