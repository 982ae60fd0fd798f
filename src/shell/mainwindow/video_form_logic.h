#pragma once
// What the video window shows and allows, without the window: the size of
// its control panel for CONTROLS_SIZE, its time text, its key steps and the
// seek bar's percentage.

#include <QSizeF>
#include <QString>

// Width and height factors of the bottom panel: 0 1 x 1, 1 1.5 x 1,
// 2 1 x 1.5, 3 1.5 x 1.5, 4 2 x 2; any other value 1 x 1.
QSizeF VideoPanelScale(quint32 controlsSize);

// "mm:ss" of the position, or "-" and the time left while `remaining` is
// set (the whole length when the position is past it or unknown).
QString VideoTimeText(double positionSeconds, quint32 songSeconds, bool remaining);

// The key after one step down (delta < 0, taken while the key is at least
// -11) or up (delta > 0, taken while it is below 12).
int VideoKeyStep(int key, int delta);

// The seek bar's value (0..100) for a position; 0 while the length is unknown.
int VideoSeekBarPercent(double positionSeconds, quint32 songSeconds);
