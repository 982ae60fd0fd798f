/*
 * Computes test audio in memory, with no sound files or encoder.
 */
#include "test_sound.h"

#include <cmath>

namespace testsound {

Samples sine(double freq, int rate, int channels, int frames, double amplitude)
{
    Samples s(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // Keep amplitude within 0 to 1: a larger peak would not fit in 16 bits.
        const auto v =
            static_cast<qint16>(std::lrint(amplitude * 32767.0 * std::sin(2 * M_PI * freq * i / rate)));
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] = v;
    }
    return s;
}

QByteArray silentMp3(int frames)
{
    // Unpadded frame length: 144 * 128000 / 44100 = 417.96, cut to 417 bytes.
    QByteArray frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x04';
    return frame.repeated(frames);
}

} // namespace testsound
