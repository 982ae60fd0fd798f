/*
 * Plain functions without shared state that turn a position, a length or a key into what is shown.
 * The time text and the seek bar both treat a position that is not finite or not above 0 as 0.
 */
#include "shell/mainwindow/video_form_logic.h"

#include "common/helpers.h"

#include <algorithm>
#include <cmath>

QSizeF VideoPanelScale(quint32 controlsSize)
{
    switch (controlsSize) {
    case 1:
        return {1.5, 1.0};
    case 2:
        return {1.0, 1.5};
    case 3:
        return {1.5, 1.5};
    case 4:
        return {2.0, 2.0};
    default:
        return {1.0, 1.0};
    }
}

QString VideoTimeText(double positionSeconds, quint32 songSeconds, bool remaining)
{
    const qint64 position =
        std::isfinite(positionSeconds) && positionSeconds > 0 ? static_cast<qint64>(positionSeconds) : 0;
    if (!remaining)
        return FormatMinSec(position);
    // At 75.9 s of a 200 s song the position is cut to 75, so 125 s are left.
    const qint64 left = std::max<qint64>(static_cast<qint64>(songSeconds) - position, 0);
    return QStringLiteral("-") + FormatMinSec(left);
}

int VideoKeyStep(int key, int delta)
{
    // A step from -11 still reaches -12, where the key then stays.
    if (delta < 0 && key >= -11)
        return key - 1;
    if (delta > 0 && key < 12)
        return key + 1;
    return key;
}

int VideoSeekBarPercent(double positionSeconds, quint32 songSeconds)
{
    if (songSeconds == 0 || !std::isfinite(positionSeconds) || positionSeconds <= 0)
        return 0;
    return std::clamp(static_cast<int>(positionSeconds * 100.0 / songSeconds), 0, 100);
}
