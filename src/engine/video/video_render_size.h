#pragma once
// The size video frames are scaled to, from the stream's size, the resolution
// limit and the box the owner paints into.

#include <QSize>

// Largest render width or height; a bigger box is scaled down to it.
inline constexpr int kMaxRenderSide = 8192;

// `internalRes` above 0: the box is min(internalRes, video width) wide and
// 3/4 of that high; -1: the box is `box` (the owner's picture area); 0 or a
// box without area: the video's own size. The video is fitted into the box
// keeping its aspect ratio. The result is at least 1 x 1 and at most
// kMaxRenderSide on each side; an invalid video size gives an empty size.
QSize VideoRenderSize(int videoWidth, int videoHeight, int internalRes, QSize box);
