#pragma once
// A file stream: the sound of a file, a memory block or user reading
// callbacks (FileDecoder) as a stream source. FFmpeg decodes on the stream's
// reader thread into a ring (stream_reader.h); read() only copies from the
// ring. On a render thread it never waits: a dry ring plays silence for this
// stream and is counted. Elsewhere (an API call reading a decoding stream, a
// seek, the manual test clock) it waits for the reader and is exact.
//
// Threads: used under the layer's lock (see StreamSource); the user's reading
// callbacks run on the reader thread.

#include "audio/file_decoder.h"
#include "audio/stream_reader.h"
#include "audio/stream_source.h"

#include <QString>

#include <functional>
#include <memory>

namespace audio {

class DecoderSource final : public StreamSource {
public:
    // `input` null: opens `path` itself (file protocol only). On failure
    // returns null with `error` set to an audio::Error.
    static std::unique_ptr<DecoderSource> open(const QString &path, std::unique_ptr<ByteInput> input,
                                               int &error);
    // Opens on any producer (tests give a slow one).
    DecoderSource(std::unique_ptr<FrameProducer> producer, int rate, int channels, quint32 bits,
                  const QString &typeName, const QString &path);
    ~DecoderSource() override;

    int sampleRate() const override { return rate_; }
    int channels() const override { return chans_; }
    quint32 originalBits() const override { return bits_; }
    QString typeName() const override { return typeName_; }
    QString fileName() const override { return path_; }

    int read(float *out, int frames, SyncSink &syncs) override;
    qint64 lengthFrames() const override { return reader_.length(); }
    qint64 positionFrames() const override { return reader_.position(); }
    bool seekFrames(qint64 frame) override;
    void setLooping(bool looping) override { reader_.setLooping(looping); }

    quint64 dryBlocks() const { return reader_.dryBlocks(); }

    // Called when the stream is freed (runs the user's close callback once
    // the reader has let go of the input).
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    void detach() override;

private:
    int rate_;
    int chans_;
    quint32 bits_;
    QString typeName_;
    QString path_;
    StreamReader reader_;
    std::function<void()> onClose_;
};

// Dry blocks of the file stream `handle` (of the stream a tempo stream reads);
// 0 with ErrHandle when it is none.
quint64 streamDryBlocks(AudioHandle handle);

} // namespace audio
