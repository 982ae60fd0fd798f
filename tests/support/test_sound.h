#pragma once
// Sound made inside the tests: interleaved 16-bit samples of a sine, and
// MP3 frames of silence.

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace testsound {

// Interleaved 16-bit samples.
using Samples = std::vector<qint16>;

// The same sine on every channel, starting at phase 0.
Samples sine(double freq, int rate, int channels, int frames, double amplitude = 0.5);

// `frames` MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz, stereo, all
// zero: silence.
QByteArray silentMp3(int frames);

} // namespace testsound
