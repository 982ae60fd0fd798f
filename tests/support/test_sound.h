#pragma once
// Sound made inside the tests: interleaved 16-bit samples of a sine.

#include <QtGlobal>

#include <vector>

namespace testsound {

// Interleaved 16-bit samples.
using Samples = std::vector<qint16>;

// The same sine on every channel, starting at phase 0.
Samples sine(double freq, int rate, int channels, int frames, double amplitude = 0.5);

} // namespace testsound
