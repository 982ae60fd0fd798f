/*
 * Follows the player page by polling it. Each tick sends one query, and JresultAction later sorts
 * the answer into state, duration or time. Work that follows from an answer is left in a request
 * flag for the next tick, which puts it ahead of the regular queries. Commands go through run,
 * which ignores their results, while query feeds them back. Without a host both do nothing, so the
 * methods can be called before a browser exists.
 */
#include "online/player/player_page.h"

#include "common/helpers.h"
#include "common/options.h"

#include <cmath>

namespace {

constexpr int kPrefixLength = 8;
constexpr int kValueStart = 9; // the 10th character: after the prefix and its separator
constexpr int kMaxStatusLength = 255;

} // namespace

// Expects quotes to be stripped already, since the value is found by position. "ytb_ctme:215.4"
// gives "215.4", which fails as an integer and is cut to 215; a reply too short for a value gives
// 0.
qint64 YtbReplyNumber(const QString &reply)
{
    const QString text = reply.mid(kValueStart).trimmed();
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    // Players answer times with fractions ("215.4"): the whole seconds count.
    const double value = text.toDouble(&ok);
    // Converting a double outside the range of qint64 is undefined, so infinities, NaN and huge
    // values are turned away first.
    if (ok && std::isfinite(value) && std::fabs(value) < 1e12)
        return static_cast<qint64>(value);
    return 0;
}

void YtbPlayerPage::setState(YtbPlayerState state)
{
    // The listener is told even when the state is unchanged, so it must cope with repeats.
    state_ = state;
    if (listener_)
        listener_->playerStateShown(state);
}

void YtbPlayerPage::JresultAction(const QString &reply)
{
    QString text = reply;
    text.remove(QLatin1Char('"'));
    const QString prefix = text.left(kPrefixLength);
    // Only a status answer is cut down to its value. "ytb_stat:1" becomes "1" and means playing,
    // while "ytb_cdur:1" stays whole and reaches the duration branch.
    const QString value =
        prefix == QLatin1String("ytb_stat") ? text.mid(kValueStart, kMaxStatusLength) : text;

    if (value == QLatin1String("-1")) {
        // Polls that were pending while the page got ready answer "-1" too:
        // the key, the volume and the start go to the page once.
        if (state_ == YtbPlayerState::Ready)
            return;
        if (listener_)
            listener_->pageReady();
        if (!NO_AUTOSTART)
            playVideo();
        // The length is asked for once per ready page, at the next tick.
        requestDuration_ = true;
        setState(YtbPlayerState::Ready);
    } else if (value == QLatin1String("1")) {
        setState(YtbPlayerState::Playing);
    } else if (value == QLatin1String("2")) {
        setState(YtbPlayerState::Paused);
    } else if (value == QLatin1String("0") && !requestStop_ && state_ != YtbPlayerState::Stopped) {
        // The end is acted on at the next tick. Further "0" answers (a query
        // that was still pending, the status after the stop) change nothing
        // until the page has left the stopped state, so a video ends once.
        requestStop_ = true;
        setState(YtbPlayerState::Stopped);
    } else if (prefix == QLatin1String("ytb_cdur")) {
        duration_ = YtbReplyNumber(text);
    } else if (prefix == QLatin1String("ytb_ctme")) {
        currentTime_ = YtbReplyNumber(text);
    }
}

void YtbPlayerPage::query(const QString &expression)
{
    if (host_)
        host_->runScript(expression, [this](const QString &result) { JresultAction(result); });
}

void YtbPlayerPage::run(const QString &expression)
{
    if (host_)
        host_->runScript(expression);
}

void YtbPlayerPage::playVideo()
{
    run(QStringLiteral("playVideo()"));
}

void YtbPlayerPage::pauseVideo()
{
    run(QStringLiteral("pauseVideo()"));
}

void YtbPlayerPage::pauseResumeVideo()
{
    run(QStringLiteral("pauseresumeVideo()"));
}

void YtbPlayerPage::stopVideo()
{
    run(QStringLiteral("stopVideo()"));
}

void YtbPlayerPage::seekVideo(qint64 seconds)
{
    run(QStringLiteral("seekVideo(%1)").arg(seconds));
}

void YtbPlayerPage::ToneSet(int semitones)
{
    run(QStringLiteral("setPitch(%1)").arg(semitones));
}

void YtbPlayerPage::VolumeSet(int percent)
{
    run(QStringLiteral("setPlayerVolume(%1)").arg(percent));
}

void YtbPlayerPage::Seek_YTBPERC(double percent)
{
    if (!std::isfinite(percent))
        return;
    // With a duration of 215, 50 percent is 107.5 and seeks to 107. Until the real duration
    // arrives it is 1, so anything below 100 percent seeks to 0.
    seekVideo(static_cast<qint64>(percent / 100.0 * static_cast<double>(duration_)));
}

void YtbPlayerPage::startVideo()
{
    // 1 instead of 0 keeps the division in tick defined and puts the seek bar at 0 until the page
    // answers.
    duration_ = 1;
    currentTime_ = 0;
    requestDuration_ = false;
    requestStop_ = false;
}

void YtbPlayerPage::markStopped()
{
    requestStop_ = false;
    requestDuration_ = false;
    setState(YtbPlayerState::Stopped);
}

QString YtbPlayerPage::timeText(bool showRemainingTime) const
{
    // The time can pass the duration while that is still the placeholder 1, so the time left is
    // held at 0 or more.
    if (showRemainingTime)
        return QStringLiteral("-") + FormatMinSec(std::max<qint64>(duration_ - currentTime_, 0));
    return FormatMinSec(currentTime_);
}

PlayerPageTick YtbPlayerPage::tick(bool seekBarHover, bool showRemainingTime)
{
    PlayerPageTick t;
    // The counter runs from 1 to 101 and starts again at 1. Only its remainder by 5 matters, so
    // one gap per round is six ticks long.
    if (timerCycles_ > 100)
        timerCycles_ = 0;
    ++timerCycles_;
    if (requestDuration_) {
        requestDuration_ = false;
        query(QStringLiteral("getDuration()"));
        return t;
    }
    if (requestStop_) {
        // Cleared at once, so one end is reported by one tick only.
        requestStop_ = false;
        query(QStringLiteral("stopVideo()"));
        t.videoEnded = true;
        return t;
    }
    // Four ticks in five ask for the status and the fifth for the time. The labels below show
    // earlier answers, because this query's result comes later.
    const bool fifth = timerCycles_ % 5 == 0;
    query(fifth ? QStringLiteral("getCurrentTime()") : QStringLiteral("getStatus()"));
    t.labelsUpdated = true;
    t.timeText = timeText(showRemainingTime);
    t.durationText = FormatMinSec(duration_);
    t.mainTimeLabel = fifth;
    // After keepSeekBarOn, 2000 ms last for 20 of these ticks; the 21st and those after it report
    // the bar as disabled.
    if (timeToSeekOffMs_ < 1)
        t.seekBarDisabled = true;
    else
        timeToSeekOffMs_ -= kTimerIntervalMs;
    // The duration is 0 before the first video or after an unreadable answer, and the position is
    // then left unset. At 43 of 215 seconds it is 20 percent.
    if (!seekBarHover && duration_ > 0)
        t.mainSeekPercent = static_cast<double>(currentTime_) / static_cast<double>(duration_) * 100.0;
    return t;
}
