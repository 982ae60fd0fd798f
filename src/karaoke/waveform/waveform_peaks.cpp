#include "karaoke/waveform/waveform_peaks.h"

#include "audio/audio_api.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Frames decoded per read into the one reused buffer.
constexpr qint64 kBlockFrames = 4096;
// Values reserved up front at most (a few minutes at 30 ms); the vector
// grows past it only for a long file.
constexpr qint64 kReserveBuckets = 16384;

// Frees the decoding stream on every way out, exceptions included.
class DecodeStream {
public:
    explicit DecodeStream(AudioHandle handle) : handle_(handle) {}
    ~DecodeStream()
    {
        if (handle_ != 0)
            audio::streamFree(handle_);
    }
    DecodeStream(const DecodeStream &) = delete;
    DecodeStream &operator=(const DecodeStream &) = delete;
    AudioHandle handle() const { return handle_; }

private:
    AudioHandle handle_;
};

} // namespace

void ComputeWaveformPeaks(const QString &fileName, int bucketMs, std::vector<float> &peaks, double lengthSec)
{
    peaks.clear();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName) || bucketMs <= 0)
        return;
    // Buckets up to the song's length (and the one it ends in).
    const double limit = std::trunc(lengthSec * 1000.0 / bucketMs) + 1.0;
    if (!(limit >= 1.0))
        return;
    const qint64 maxBuckets = limit < 1.0e12 ? static_cast<qint64>(limit) : qint64(1'000'000'000'000);

    const DecodeStream stream(
        audio::streamCreateFile(fileName, 0, 0, audio::StreamDecode | audio::StreamUnicode));
    if (stream.handle() == 0)
        return;
    audio::ChannelInfo info;
    if (!audio::channelGetInfo(stream.handle(), info) || info.freq == 0 || info.chans == 0)
        return;

    const qint64 rate = info.freq;
    const qint64 chans = info.chans;
    const qint64 frameBytes = chans * 2;
    // Last frame (exclusive) of bucket i, on a whole frame.
    auto bucketEnd = [&](qint64 i) { return (i + 1) * bucketMs * rate / 1000; };

    std::vector<qint16> buffer(static_cast<size_t>(kBlockFrames * chans));
    peaks.reserve(static_cast<size_t>(std::min(maxBuckets, kReserveBuckets)));
    qint64 bucket = 0;
    qint64 end = bucketEnd(0);
    qint64 frame = 0;        // frames read so far
    qint64 bucketFrames = 0; // frames in the current bucket
    int peak = 0;            // largest absolute sample in it, 0 to 32,768
    while (bucket < maxBuckets) {
        const qint64 got = audio::channelGetData(stream.handle(), buffer.data(),
                                                 static_cast<quint32>(kBlockFrames * frameBytes));
        const qint64 frames = got > 0 ? std::min(got / frameBytes, kBlockFrames) : 0;
        if (frames <= 0)
            break;
        const qint16 *samples = buffer.data();
        for (qint64 f = 0; f < frames && bucket < maxBuckets; ++f, ++frame) {
            while (frame >= end && bucket < maxBuckets) {
                peaks.push_back(static_cast<float>(peak) / 32768.0f);
                ++bucket;
                end = bucketEnd(bucket);
                bucketFrames = 0;
                peak = 0;
            }
            if (bucket >= maxBuckets)
                break;
            for (qint64 c = 0; c < chans; ++c)
                peak = std::max(peak, std::abs(static_cast<int>(samples[f * chans + c])));
            ++bucketFrames;
        }
    }
    // The bucket the file ended in, complete or not.
    if (bucket < maxBuckets && bucketFrames > 0)
        peaks.push_back(static_cast<float>(peak) / 32768.0f);
}
