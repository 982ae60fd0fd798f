#pragma once
// Helpers of the MIDI stream tests: the GM SoundFont as the default font,
// MIDI files written into the test's temporary folder, offline rendering
// and measurements of the rendered sound.

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"

#include "smf_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace miditest {

inline constexpr int kRate = 44100;
inline constexpr char kGmFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline bool haveGmFont()
{
    return QFileInfo::exists(QString::fromLatin1(kGmFont));
}

#define SKIP_WITHOUT_GM_FONT()                                                                               \
    do {                                                                                                     \
        if (!miditest::haveGmFont())                                                                         \
            GTEST_SKIP() << "the GM SoundFont (timgm6mb-soundfont) is not installed";                        \
    } while (0)

// Loads the GM font once per process and makes it the default font.
inline quint32 useGmFont()
{
    static quint32 font = 0;
    if (!font)
        font = audio::midiFontInit(QString::fromLatin1(kGmFont), 0);
    audio::midiStreamSetFonts(0, {audio::MidiFont{font, -1, 0}});
    return font;
}

inline QString writeFile(const QString &name, const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

// A format-0 file at 480 ticks per quarter and 120 bpm (one tick = 1/960 s).
inline QString writeSong(const QString &name, const smf::Track &track)
{
    return writeFile(name, smf::file(0, 480, {track}));
}

inline quint32 ticksToFrames(quint32 ticks)
{
    return static_cast<quint32>(ticks * kRate / 960);
}

// Renders `frames` stereo float frames of a decoding stream (fewer at its end).
inline std::vector<float> render(AudioHandle h, int frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    const qint64 got =
        audio::channelGetData(h, out.data(), static_cast<quint32>(out.size() * 4) | audio::DataFloat);
    out.resize(got > 0 ? static_cast<size_t>(got / 4) : 0);
    return out;
}

// Frames [from, to) of an interleaved stereo buffer; channel 0 left, 1 right.
inline float peak(const std::vector<float> &s, int from, int to, int channel = -1)
{
    float p = 0;
    for (int i = std::max(0, from); i < to && 2 * i + 1 < static_cast<int>(s.size()); ++i)
        for (int c = 0; c < 2; ++c)
            if (channel < 0 || channel == c)
                p = std::max(p, std::fabs(s[static_cast<size_t>(2 * i + c)]));
    return p;
}

// The fundamental of the left channel in frames [from, to) by autocorrelation
// (50 Hz to 2 kHz).
inline double pitch(const std::vector<float> &s, int from, int to)
{
    std::vector<double> x;
    for (int i = from; i < to && 2 * i < static_cast<int>(s.size()); ++i)
        x.push_back(s[static_cast<size_t>(2 * i)]);
    const int minLag = kRate / 2000, maxLag = kRate / 50;
    std::vector<double> r(static_cast<size_t>(maxLag + 2), 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
        for (size_t i = 0; i + static_cast<size_t>(lag) < x.size(); ++i)
            r[static_cast<size_t>(lag)] += x[i] * x[i + static_cast<size_t>(lag)];
    // The first strong peak (not a sub-harmonic of it).
    const double best = *std::max_element(r.begin() + minLag, r.end());
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        const double a = r[static_cast<size_t>(lag - 1)], b = r[static_cast<size_t>(lag)],
                     c = r[static_cast<size_t>(lag + 1)];
        if (b > 0.9 * best && b >= a && b >= c) {
            const double shift = 0.5 * (a - c) / (a - 2 * b + c);
            return kRate / (lag + shift);
        }
    }
    return 0;
}

} // namespace miditest
