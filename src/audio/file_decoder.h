#pragma once
// FFmpeg's side of a file stream: demuxes and decodes the first audio stream
// of a file, a memory block or user reading callbacks into float frames at
// the sound's own rate (mono stays mono, more than two channels are mixed
// down to stereo). Seeking is sample-exact: it lands before the target and
// drops the decoded frames up to it.
//
// Threads: one at a time. Opening runs on the caller's thread; after that a
// stream's reader thread (stream_reader.h) is the only one that decodes.

#include "audio/audio_api.h"
#include "audio/ffmpeg_input.h"
#include "audio/stream_reader.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace audio {

// Byte input for custom reading (memory, user callbacks, part of a file).
class ByteInput {
public:
    virtual ~ByteInput() = default;
    virtual qint64 read(unsigned char *buffer, int length) = 0; // 0 at the end, < 0 on error
    virtual bool seek(qint64 offset) = 0;
    virtual qint64 size() = 0; // < 0 when unknown
};

std::unique_ptr<ByteInput> memoryInput(const QByteArray &data);
// `close` of the procs is not called by the input: the stream calls it when freed.
std::unique_ptr<ByteInput> userInput(const FileProcs &procs);
// Bytes offset .. offset + length of a file (length 0: to the end); null when it cannot be opened.
std::unique_ptr<ByteInput> fileRangeInput(const QString &path, quint64 offset, quint64 length);

class FileDecoder final : public FrameProducer {
public:
    // `input` null: opens `path` itself (file protocol only). On failure
    // returns null with `error` set to an audio::Error. The first frames are
    // decoded here: a file whose sound does not decode fails to open.
    // `beforeStreamInfo` runs on a file's demuxer before its stream
    // information is read (a check sets how far that look reads).
    static std::unique_ptr<FileDecoder> open(const QString &path, std::unique_ptr<ByteInput> input,
                                             int &error, const BeforeStreamInfo &beforeStreamInfo = {});
    ~FileDecoder() override;
    FileDecoder(const FileDecoder &) = delete;
    FileDecoder &operator=(const FileDecoder &) = delete;

    int rate() const { return rate_; }
    int channels() const { return outChannels_; }
    quint32 originalBits() const { return bits_; }
    const QString &typeName() const { return typeName_; }
    // Total frames, -1 when unknown; once the end has been decoded, what
    // really decoded.
    qint64 length() const override { return length_; }

    // Decodes up to `frames` interleaved frames; fewer means the end.
    int decode(float *out, int frames) override;
    // The frame that decode() delivers next goes to `frame`; false (nothing
    // changed) when it is out of range or the file cannot seek there.
    bool seek(qint64 frame) override;

private:
    FileDecoder() = default;
    int openContainer(const BeforeStreamInfo &beforeStreamInfo);
    int openAudioStream();
    int decodeFirstFrame();
    bool decodeMore();
    void convert(AVFrame *frame);

    QString path_;
    QString typeName_;
    std::unique_ptr<ByteInput> input_;
    AVFormatContext *fmt_ = nullptr;
    AVCodecContext *dec_ = nullptr;
    AVIOContext *avio_ = nullptr;
    AVPacket *pkt_ = nullptr;
    AVFrame *frame_ = nullptr;
    SwrContext *swr_ = nullptr;
    int streamIndex_ = -1;
    int rate_ = 0;
    int outChannels_ = 0;
    quint32 bits_ = 0;
    qint64 length_ = -1;
    qint64 origin_ = 0; // timestamp (in frames) of the first sample
    bool originKnown_ = false;
    qint64 nextFrame_ = 0; // frame of pending_[pendingPos_]
    qint64 skipTo_ = -1;   // after a seek: the frame to reach
    bool eof_ = false;
    bool flushing_ = false;
    std::vector<float> pending_;
    int pendingFrames_ = 0;
    int pendingPos_ = 0;
};

} // namespace audio
