#include "karaoke/screen/karaoke_scroll_animation.h"

#include <algorithm>

void KaraokeScrollAnimation::Start(qint64 nowMs)
{
    startMs_ = nowMs;
    if (Duration < 0.001) {
        running_ = false;
        value_ = StopValue;
        return;
    }
    running_ = true;
    value_ = StartValue;
}

void KaraokeScrollAnimation::Advance(qint64 nowMs)
{
    if (!running_)
        return;
    const double elapsed = static_cast<double>(nowMs - startMs_) / 1000.0;
    const double t = std::clamp(elapsed / Duration, 0.0, 1.0);
    value_ = StartValue + (StopValue - StartValue) * t;
    if (t >= 1.0)
        running_ = false;
}

void KaraokeScrollAnimation::Stop()
{
    if (!running_)
        return;
    running_ = false;
    value_ = StopValue;
}

void KaraokeScrollAnimation::Reset()
{
    running_ = false;
    value_ = StartValue;
}
