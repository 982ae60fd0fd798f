#include "audio/decoder_source.h"

#include "audio/layer.h"
#include "audio/tempo_source.h"

namespace audio {

namespace {
// The ring holds 4 s of the sound: 2 s or more of output even at double tempo.
constexpr int kRingSeconds = 4;
// An open or a seek outside the mix waits for this much (1/10 s) to be decoded.
constexpr int kPrefillDivisor = 10;

// A render thread never waits for the reader; the manual test clock renders
// in the test's own calls, with no deadline, and waits so tests stay exact.
StreamReader::Wait waitMode()
{
    if (!isRendering())
        return StreamReader::Wait::ForData;
    const Device *d = renderingDevice();
    return d && d->backend == Device::Backend::ManualClock ? StreamReader::Wait::ForData
                                                           : StreamReader::Wait::Never;
}
} // namespace

std::unique_ptr<DecoderSource> DecoderSource::open(const QString &path, std::unique_ptr<ByteInput> input,
                                                   int &error)
{
    std::unique_ptr<FileDecoder> d = FileDecoder::open(path, std::move(input), error);
    if (!d)
        return nullptr;
    const int rate = d->rate();
    const int chans = d->channels();
    const quint32 bits = d->originalBits();
    const QString type = d->typeName();
    return std::make_unique<DecoderSource>(std::move(d), rate, chans, bits, type, path);
}

DecoderSource::DecoderSource(std::unique_ptr<FrameProducer> producer, int rate, int channels, quint32 bits,
                             const QString &typeName, const QString &path)
    : rate_(rate), chans_(channels), bits_(bits), typeName_(typeName), path_(path),
      reader_(std::move(producer), channels, rate * kRingSeconds, rate / kPrefillDivisor, 0)
{
}

DecoderSource::~DecoderSource() = default;

void DecoderSource::detach()
{
    reader_.stop(std::move(onClose_));
    onClose_ = nullptr;
}

int DecoderSource::read(float *out, int frames, SyncSink &syncs)
{
    (void)syncs;
    return reader_.read(out, frames, waitMode());
}

bool DecoderSource::seekFrames(qint64 frame)
{
    const qint64 length = reader_.length();
    if (frame < 0 || (length >= 0 && frame > length) || !reader_.seek(frame, waitMode())) {
        setError(ErrPosition);
        return false;
    }
    return true;
}

quint64 streamDryBlocks(AudioHandle handle)
{
    quint64 dry = 0;
    AudioHandle source = 0;
    const bool found = withSource(handle, [&](StreamSource &s) {
        if (auto *d = dynamic_cast<DecoderSource *>(&s))
            dry = d->dryBlocks();
        else if (auto *t = dynamic_cast<TempoSource *>(&s))
            source = t->sourceHandle();
    });
    if (found && source)
        return streamDryBlocks(source);
    return dry;
}

} // namespace audio
