/*
 * Stateless calculations over plain arguments, callable in any order. The delay is added to the
 * picture's time on a seek and taken off the sound's time on a play, and the re-alignment measures
 * against that same offset.
 */
#include "engine/video/video_rules.h"

#include <algorithm>
#include <cmath>

VideoSeekTargets VideoSeekTargetsFor(qint64 position, int audioDelayMs)
{
    VideoSeekTargets t;
    t.soundPosition = std::max<qint64>(position, 0);
    const double picture = static_cast<double>(position) / kVideoUnitsPerSecond + audioDelayMs / 1000.0;
    t.pictureSeconds = std::isfinite(picture) ? std::max(picture, 0.0) : 0.0;
    return t;
}

qint64 VideoPlaySoundPosition(double pictureSeconds, int audioDelayMs)
{
    if (!std::isfinite(pictureSeconds))
        return 0;
    // A millisecond is 10000 units: picture at 2 s, delay 300 gives 17000000, or 1.7 s.
    const double sound = pictureSeconds * kVideoUnitsPerSecond - static_cast<double>(audioDelayMs) * 10000.0;
    return std::max<qint64>(std::llround(sound), 0);
}

VideoReAlign VideoReAlignFor(const VideoReAlignInput &in)
{
    VideoReAlign r;
    if (in.tick <= 0 || in.tick % kVideoReAlignEveryTicks != 0 || !in.picturePlaying || in.fading)
        return r;
    if (in.soundPositionMs <= 0)
        return r;
    // An unknown length of 0 makes the limit -500, so any position returns here.
    if (in.soundPositionMs >= in.songSeconds * 1000 - kVideoReAlignEndGuardMs)
        return r;
    const qint64 pictureMs = std::llround(in.picturePositionSeconds * 1000.0);
    const qint64 ahead = pictureMs - in.soundPositionMs - in.audioDelayMs;
    const double speed = in.speed > 0 ? in.speed : 1.0;
    r.due = true;
    // Picture 10500 ms, sound 10000, delay 200: ahead 300, at speed 1.5 a shift of 200.
    r.shiftMs = std::llround(static_cast<double>(ahead) / speed);
    return r;
}

VideoEndDecision VideoEndDecisionFor(const VideoEndInput &in)
{
    VideoEndDecision d;
    if (in.loop) {
        d.restart = true;
        return d;
    }
    d.resetStopped = in.nextIsStop || in.waitAlways;
    d.handOver = !(in.nextIsStop || in.settingsOpen || in.fadeStop || in.waitAlways);
    return d;
}
