/*
 * Turns clock times into a progress fraction that only moves between Start and the finish, so late
 * Advance calls change nothing.
 */
#include "karaoke/screen/karaoke_scroll_animation.h"

#include <algorithm>

void KaraokeScrollAnimation::Start(qint64 nowMs)
{
    startMs_ = nowMs;
    if (Duration < 0.001) {
        running_ = false;
        progress_ = 1.0;
        return;
    }
    running_ = true;
    progress_ = 0.0;
}

void KaraokeScrollAnimation::Advance(qint64 nowMs)
{
    if (!running_)
        return;
    const double elapsed = static_cast<double>(nowMs - startMs_) / 1000.0;
    // 150 ms into 0.6 s gives 0.25; a time before the start gives 0.
    progress_ = std::clamp(elapsed / Duration, 0.0, 1.0);
    if (progress_ >= 1.0)
        running_ = false;
}

void KaraokeScrollAnimation::Stop()
{
    // Without this check, Stop after Reset would jump to StopValue.
    if (!running_)
        return;
    running_ = false;
    progress_ = 1.0;
}

void KaraokeScrollAnimation::Reset()
{
    running_ = false;
    progress_ = 0.0;
}
