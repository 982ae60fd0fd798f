/*
 * Turns a sound file, or bytes from a ByteInput, into interleaved float frames of one or two
 * channels. open() finds the container, the audio stream and the decoder, and decodes a first
 * frame, which stays pending for the caller. From then on decode() copies out of pending_ and
 * calls decodeMore() when that runs dry; decodeMore() feeds packets to the decoder and passes each
 * frame to convert(). seek() only moves the demuxer and sets skipTo_; convert() then drops frames
 * up to the exact target. nextFrame_ is the position of the next frame to hand out.
 */
#include "audio/file_decoder.h"

#include "audio/ffmpeg_input.h"
#include "audio/ffmpeg_library.h"
#include "audio/mixtime_log.h"
#include "common/log.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace audio {

namespace {

// The starting size of the buffer FFmpeg reads a ByteInput through.
constexpr int kIoBufferSize = 32768;

// FFmpeg's levels grow with verbosity, so the test keeps warnings and everything more serious.
// printPrefix is fresh in each call, so each message is formatted as the start of a line.
void ffmpegLog(void *avcl, int level, const char *fmt, va_list vl)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int printPrefix = 1;
    audio::ff().av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &printPrefix);
    // Decoding runs on a stream's reader thread (or, while a file opens, on
    // the caller's); the log writer hands a line met inside a mix to the sync
    // thread.
    audio::logText("FFmpeg", line);
}

// Files are opened on several threads at once (song starts, import workers):
// the callback is set once, by whichever comes first.
void installFfmpegLog()
{
    // The initialiser of a local static runs once even when several threads arrive together; the
    // others wait for it. It calls through the table, so ffmpeg() must have succeeded before.
    static const bool installed = [] {
        audio::ff().av_log_set_callback(&ffmpegLog);
        return true;
    }();
    (void)installed;
}

// Reads from a QByteArray of its own, which by implicit sharing normally costs no copy of the
// bytes.
class MemoryInput final : public ByteInput {
public:
    explicit MemoryInput(const QByteArray &d) : data_(d) {}
    qint64 read(unsigned char *buffer, int length) override
    {
        const qint64 n = std::min<qint64>(length, data_.size() - pos_);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data_.constData() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    // The end itself is a valid position; a read there returns 0, which readPacket() reports as
    // the end of the file.
    bool seek(qint64 offset) override
    {
        if (offset < 0 || offset > data_.size())
            return false;
        pos_ = offset;
        return true;
    }
    qint64 size() override { return data_.size(); }

private:
    QByteArray data_;
    qint64 pos_ = 0;
};

// Each callback may be left out: without read every read fails, without seek no seek succeeds, and
// without length the size is unknown.
class UserInput final : public ByteInput {
public:
    explicit UserInput(const FileProcs &p) : procs_(p) {}
    qint64 read(unsigned char *buffer, int length) override
    {
        return procs_.read ? procs_.read(buffer, length) : -1;
    }
    bool seek(qint64 offset) override
    {
        return offset >= 0 && procs_.seek && procs_.seek(static_cast<quint64>(offset));
    }
    qint64 size() override
    {
        // A length of 0 counts as unknown (-1), not as empty, so emptyInputError() lets such an
        // input through.
        const quint64 n = procs_.length ? procs_.length() : 0;
        return n == 0 ? -1 : static_cast<qint64>(n);
    }

private:
    FileProcs procs_;
};

// Shows a part of a file as if it were a whole one: positions given and sizes returned count from
// offset_, while file_ keeps its position in the real file.
class FileRangeInput final : public ByteInput {
public:
    FileRangeInput(const QString &path, quint64 offset, quint64 length) : file_(path), offset_(offset)
    {
        if (!file_.open(QIODevice::ReadOnly))
            return;
        const qint64 total = file_.size();
        if (static_cast<qint64>(offset) > total)
            return;
        // A length of 0 means up to the end of the file, and a longer one is cut there: 900 bytes
        // from offset 200 of a 1000-byte file give 800.
        size_ = length ? std::min<qint64>(length, total - offset) : total - offset;
        ok_ = file_.seek(offset);
    }
    bool ok() const { return ok_; }
    qint64 read(unsigned char *buffer, int length) override
    {
        // With offset 200 and size 800, a file position of 950 leaves 50 bytes, however much more
        // the file holds.
        const qint64 left = size_ - (file_.pos() - static_cast<qint64>(offset_));
        const qint64 n = std::min<qint64>(length, left);
        return n <= 0 ? 0 : file_.read(reinterpret_cast<char *>(buffer), n);
    }
    bool seek(qint64 offset) override
    {
        return offset >= 0 && offset <= size_ && file_.seek(static_cast<qint64>(offset_) + offset);
    }
    qint64 size() override { return size_; }

private:
    QFile file_;
    quint64 offset_;
    qint64 size_ = 0;
    bool ok_ = false;
};

// FFmpeg's read callback reports the end with AVERROR_EOF rather than 0, so the two meanings of
// ByteInput::read(), 0 for the end and below 0 for a failure, are translated here.
int readPacket(void *opaque, uint8_t *buf, int size)
{
    const qint64 n = static_cast<ByteInput *>(opaque)->read(buf, size);
    if (n == 0)
        return AVERROR_EOF;
    return n < 0 ? AVERROR(EIO) : static_cast<int>(n);
}

int64_t seekPacket(void *opaque, int64_t offset, int whence)
{
    auto *in = static_cast<ByteInput *>(opaque);
    // A question for the size, not a move; -1 tells FFmpeg that it is unknown.
    if (whence & AVSEEK_SIZE)
        return in->size();
    whence &= ~AVSEEK_FORCE;
    qint64 target = offset;
    if (whence == SEEK_END) {
        const qint64 size = in->size();
        if (size < 0)
            return -1;
        // The offset is normally negative here: -128 in a 1000-byte input gives 872.
        target = size + offset;
    } else if (whence != SEEK_SET) {
        return -1; // libavformat tracks the position itself and asks with SEEK_SET
    }
    return in->seek(target) ? target : -1;
}

} // namespace

std::unique_ptr<ByteInput> memoryInput(const QByteArray &data)
{
    return std::make_unique<MemoryInput>(data);
}

std::unique_ptr<ByteInput> userInput(const FileProcs &procs)
{
    return std::make_unique<UserInput>(procs);
}

// Null when the file cannot be opened or the offset lies past its end.
std::unique_ptr<ByteInput> fileRangeInput(const QString &path, quint64 offset, quint64 length)
{
    auto in = std::make_unique<FileRangeInput>(path, offset, length);
    if (!in->ok())
        return nullptr;
    return in;
}

namespace {

// The input must hold something before FFmpeg is asked to read it.
int emptyInputError(const QString &path, ByteInput *input)
{
    // Only a known size of 0 is refused; an unknown one (-1) goes on to the demuxer.
    if (input)
        return input->size() == 0 ? ErrFileForm : ErrOk;
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile() || !fi.isReadable())
        return ErrFileOpen;
    return fi.size() == 0 ? ErrFileForm : ErrOk;
}

// Maps a failed open to the program's own codes: a missing or forbidden file is told apart from
// one whose contents FFmpeg does not accept.
int openError(const InputOpenResult &opened)
{
    switch (opened.failed) {
    case InputOpenResult::Call::None:
        break;
    case InputOpenResult::Call::Alloc:
        return ErrMemory;
    case InputOpenResult::Call::Open:
        return (opened.error == AVERROR(ENOENT) || opened.error == AVERROR(EACCES)) ? ErrFileOpen
                                                                                    : ErrFileForm;
    case InputOpenResult::Call::StreamInfo:
        return ErrFileForm;
    }
    return ErrOk;
}

} // namespace

// Reads from `input` when there is one, otherwise from `path`. Each step needs what the one before
// it set up, and the first failure ends the chain with its code in `error`; the half-built decoder
// is then freed by its destructor, which copes with any step reached.
std::unique_ptr<FileDecoder> FileDecoder::open(const QString &path, std::unique_ptr<ByteInput> input,
                                               int &error, const BeforeStreamInfo &beforeStreamInfo)
{
    error = emptyInputError(path, input.get());
    if (error != ErrOk)
        return nullptr;
    // Without FFmpeg's libraries no such file plays (the loader logs why).
    if (!ffmpeg()) {
        error = ErrFileForm;
        return nullptr;
    }
    installFfmpegLog();
    std::unique_ptr<FileDecoder> s(new FileDecoder);
    s->path_ = path;
    s->input_ = std::move(input);
    error = s->openContainer(beforeStreamInfo);
    if (error == ErrOk)
        error = s->openAudioStream();
    if (error == ErrOk)
        error = s->decodeFirstFrame();
    if (error != ErrOk)
        return nullptr;
    return s;
}

// On the path branch FFmpeg opens the file itself and avio_ is not set here. Otherwise FFmpeg
// keeps a raw pointer to input_, which must therefore outlive fmt_ and avio_. beforeStreamInfo
// takes part only when opening by path.
int FileDecoder::openContainer(const BeforeStreamInfo &beforeStreamInfo)
{
    if (!input_)
        return openError(openLocalInput(path_, &fmt_, beforeStreamInfo));
    // The buffer comes from av_malloc because FFmpeg may free it and put another in its place.
    // Once the context exists, the buffer is released through avio_->buffer, not through this
    // pointer.
    auto *buf = static_cast<unsigned char *>(audio::ff().av_malloc(kIoBufferSize));
    avio_ = audio::ff().avio_alloc_context(buf, kIoBufferSize, 0, input_.get(), &readPacket, nullptr,
                                           &seekPacket);
    if (!avio_) {
        audio::ff().av_free(buf);
        return ErrMemory;
    }
    return openError(openCustomInput(avio_, &fmt_));
}

// Picks the best audio stream, opens its decoder and reads what the file says of the sound.
int FileDecoder::openAudioStream()
{
    const AVCodec *codec = nullptr;
    streamIndex_ = audio::ff().av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // A sound stream without a decoder is a codec error; no sound stream at all is a matter of the
    // file's form.
    if (streamIndex_ < 0)
        return streamIndex_ == AVERROR_DECODER_NOT_FOUND ? ErrCodec : ErrFileForm;
    // Lets the demuxer skip the other streams, such as cover art or video, instead of delivering
    // their packets.
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex_)
            fmt_->streams[i]->discard = AVDISCARD_ALL;
    AVStream *st = fmt_->streams[streamIndex_];
    dec_ = audio::ff().avcodec_alloc_context3(codec);
    if (!dec_ || audio::ff().avcodec_parameters_to_context(dec_, st->codecpar) < 0 ||
        audio::ff().avcodec_open2(dec_, codec, nullptr) < 0)
        return ErrCodec;
    rate_ = dec_->sample_rate;
    const int inChannels = dec_->ch_layout.nb_channels;
    // Later steps divide by the rate and size buffers by the channels, so neither may be 0.
    if (rate_ <= 0 || inChannels <= 0)
        return ErrFormat;
    // Mono stays mono; anything wider is mixed down to two channels by the converter.
    outChannels_ = std::min(2, inChannels);
    // The raw depth comes first, as 24-bit sound is decoded into 32-bit samples. Without it the
    // sample format decides: 2 bytes give 16.
    bits_ = dec_->bits_per_raw_sample > 0
                ? static_cast<quint32>(dec_->bits_per_raw_sample)
                : static_cast<quint32>(audio::ff().av_get_bytes_per_sample(dec_->sample_fmt) * 8);
    // A demuxer may carry several names, as in "mov,mp4,m4a"; the first one is kept.
    typeName_ = QString::fromLatin1(fmt_->iformat->name).section(QLatin1Char(','), 0, 0);
    // The stream's own duration is preferred to the container's, which counts in microseconds:
    // 2500000 at 44100 Hz gives 110250 frames. With neither, length_ is left alone until decode()
    // reaches the end.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        length_ = audio::ff().av_rescale_q(st->duration, st->time_base, AVRational{1, rate_});
    else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
        length_ = audio::ff().av_rescale(fmt_->duration, rate_, AV_TIME_BASE);
    return ErrOk;
}

// The sound must decode: a broken or empty file fails here, not later.
int FileDecoder::decodeFirstFrame()
{
    pkt_ = audio::ff().av_packet_alloc();
    frame_ = audio::ff().av_frame_alloc();
    if (!pkt_ || !frame_)
        return ErrMemory;
    // One round may leave nothing pending, for instance when the converter gives no output yet, so
    // it goes on until there is sound or the end.
    while (pendingFrames_ == 0 && !eof_)
        decodeMore();
    return pendingFrames_ == 0 ? ErrFileForm : ErrOk;
}

// The demuxer is closed before the I/O context it reads through, and input_ goes last, with the
// members, after this body. FFmpeg's free functions used here accept a null pointer, so a decoder
// that failed halfway can be destroyed too.
FileDecoder::~FileDecoder()
{
    audio::ff().swr_free(&swr_);
    audio::ff().av_frame_free(&frame_);
    audio::ff().av_packet_free(&pkt_);
    audio::ff().avcodec_free_context(&dec_);
    if (fmt_)
        audio::ff().avformat_close_input(&fmt_);
    if (avio_) {
        // avformat_close_input() leaves a caller's I/O context alone, and avio_context_free() does
        // not free the buffer, so both are released here.
        audio::ff().av_freep(&avio_->buffer);
        audio::ff().avio_context_free(&avio_);
    }
}

// Asks the decoder for a frame first and reads another packet only when it wants more input. True
// means that one frame was received, not that pendingFrames_ is above 0: convert() may have
// dropped it all, so callers check the count. False always comes with eof_ set.
bool FileDecoder::decodeMore()
{
    int errors = 0;
    for (;;) {
        int r = audio::ff().avcodec_receive_frame(dec_, frame_);
        if (r == 0) {
            convert(frame_);
            audio::ff().av_frame_unref(frame_);
            return true;
        }
        if (r == AVERROR_EOF) {
            eof_ = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            // Decoding errors of both kinds share this count within one call: 64 are passed over,
            // the 65th ends the sound.
            if (++errors > 64) {
                eof_ = true;
                return false;
            }
            continue;
        }
        // The decoder wants input, but the null packet has already been sent, so nothing more can
        // come.
        if (flushing_) {
            eof_ = true;
            return false;
        }
        r = audio::ff().av_read_frame(fmt_, pkt_);
        if (r < 0) {
            // Any failed read counts as the end of the file. The null packet makes the decoder
            // give out the frames it still holds, which the next rounds collect.
            audio::ff().avcodec_send_packet(dec_, nullptr);
            flushing_ = true;
            continue;
        }
        if (pkt_->stream_index != streamIndex_) {
            audio::ff().av_packet_unref(pkt_);
            continue;
        }
        r = audio::ff().avcodec_send_packet(dec_, pkt_);
        audio::ff().av_packet_unref(pkt_);
        if (r < 0 && r != AVERROR(EAGAIN) && ++errors > 64) {
            eof_ = true; // a run of undecodable data: treat as the end
            return false;
        }
    }
}

// Converts one decoded frame into pending_ as interleaved floats at rate_, then works out its
// place in the sound and, after a seek, how much of it to drop. Both callers come here with
// pendingFrames_ at 0, so returning early means nothing is pending.
void FileDecoder::convert(AVFrame *frame)
{
    // Built from the first real frame, whose sample format, rate and layout are then known for
    // certain. seek() frees it, so the first frame after a seek builds it again.
    if (!swr_) {
        AVChannelLayout inLayout{};
        // Some files give only a number of channels. The default layout for that number is assumed
        // then, such as left and right for 2.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
            audio::ff().av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels
                                                                 ? frame->ch_layout.nb_channels
                                                                 : dec_->ch_layout.nb_channels);
        else
            audio::ff().av_channel_layout_copy(&inLayout, &frame->ch_layout);
        AVChannelLayout outLayout{};
        audio::ff().av_channel_layout_default(&outLayout, outChannels_);
        const int r = audio::ff().swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_FLT, rate_, &inLayout,
                                                      static_cast<AVSampleFormat>(frame->format),
                                                      frame->sample_rate, 0, nullptr);
        audio::ff().av_channel_layout_uninit(&inLayout);
        audio::ff().av_channel_layout_uninit(&outLayout);
        if (r < 0 || audio::ff().swr_init(swr_) < 0) {
            audio::ff().swr_free(&swr_);
            // Without a converter no frame can be played, so the sound ends here; decodeMore()
            // still returns true and the caller sees eof_ next.
            eof_ = true;
            return;
        }
    }
    // An upper bound that includes samples the converter still holds; the true count is what
    // swr_convert() returns.
    const int capacity = audio::ff().swr_get_out_samples(swr_, frame->nb_samples);
    if (capacity <= 0)
        return;
    // Only ever grows, so it is not reallocated for each frame.
    pending_.resize(std::max(pending_.size(), static_cast<size_t>(capacity) * outChannels_));
    auto *outPtr = reinterpret_cast<uint8_t *>(pending_.data());
    const int n = audio::ff().swr_convert(
        swr_, &outPtr, capacity, const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    if (n <= 0)
        return;
    pendingFrames_ = n;
    pendingPos_ = 0;

    const AVStream *st = fmt_->streams[streamIndex_];
    const int64_t ts = frame->best_effort_timestamp;
    // In plain playback positions come from counting frames, and timestamps are not followed. Only
    // after a seek does the timestamp say where the demuxer landed, less origin_, the first
    // timestamp seen: with an origin of 1105, a timestamp of 45205 is frame 44100.
    qint64 start = nextFrame_;
    if (ts != AV_NOPTS_VALUE) {
        const qint64 tsFrames = audio::ff().av_rescale_q(ts, st->time_base, AVRational{1, rate_});
        if (!originKnown_) {
            origin_ = tsFrames;
            originKnown_ = true;
        }
        if (skipTo_ >= 0)
            start = tsFrames - origin_;
    } else if (!originKnown_) {
        // The first frame had no timestamp: origin_ keeps its value, and later timestamps do not
        // change it.
        originKnown_ = true;
    }
    if (skipTo_ >= 0) {
        // For a target of 44100, a frame of 1152 starting at 41000 ends at 42152 and is dropped
        // whole. One starting at 43000 ends at 44152: its first 1100 are skipped and 52 remain,
        // with nextFrame_ at 44100.
        if (start + n <= skipTo_) {
            pendingFrames_ = 0; // wholly before the target
            nextFrame_ = start + n;
            return;
        }
        const qint64 drop = std::max<qint64>(0, skipTo_ - start);
        pendingPos_ = static_cast<int>(drop);
        nextFrame_ = start + drop;
        skipTo_ = -1;
    }
}

// Fills `out` with up to `frames` frames of outChannels_ samples each and returns how many. Fewer
// than asked means the end was reached.
int FileDecoder::decode(float *out, int frames)
{
    int done = 0;
    while (done < frames) {
        if (pendingPos_ >= pendingFrames_) {
            // Cleared before decoding, as convert() may return without setting them and old
            // samples would then be played again.
            pendingFrames_ = pendingPos_ = 0;
            if (eof_ || !decodeMore()) {
                // If skipTo_ is still set here, the sound ended before the seek target was
                // reached; nextFrame_ then need not be the end, and length_ is not touched.
                if (eof_ && pendingFrames_ == 0) {
                    // The end is known now: the length is what really decoded.
                    if (skipTo_ < 0)
                        length_ = nextFrame_;
                    break;
                }
            }
            continue;
        }
        const int n = std::min(frames - done, pendingFrames_ - pendingPos_);
        std::memcpy(out + static_cast<size_t>(done) * outChannels_,
                    pending_.data() + static_cast<size_t>(pendingPos_) * outChannels_,
                    sizeof(float) * n * outChannels_);
        pendingPos_ += n;
        done += n;
        nextFrame_ += n;
    }
    return done;
}

// Accepts the end itself as a target, and any position from 0 up while the length is unknown. A
// failed seek returns before pending frames and positions are touched.
bool FileDecoder::seek(qint64 frame)
{
    if (frame < 0 || (length_ >= 0 && frame > length_))
        return false;
    const AVStream *st = fmt_->streams[streamIndex_];
    // Land a little before the target: decoders that carry state from frame
    // to frame (MP3's bit reservoir) need a run-in.
    const qint64 preroll = rate_ / 10;
    // At 44100 Hz the run-in is 4410 frames, so a seek to 100000 aims at 95590. origin_ is added
    // because the file's timestamps count from there.
    const qint64 from = std::max<qint64>(0, frame - preroll) + origin_;
    const int64_t ts = audio::ff().av_rescale_q(from, AVRational{1, rate_}, st->time_base);
    int r = audio::ff().av_seek_frame(fmt_, streamIndex_, ts, AVSEEK_FLAG_BACKWARD);
    // Second try: any packet will do, not only a key frame.
    if (r < 0)
        r = audio::ff().av_seek_frame(fmt_, streamIndex_, ts, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    if (r < 0)
        return false;
    // Drops what the decoder holds from the old position, and lets it take packets again after it
    // was drained at the end.
    audio::ff().avcodec_flush_buffers(dec_);
    // The converter may hold samples from before the jump, which would sound at the new position.
    if (swr_)
        audio::ff().swr_free(&swr_);
    eof_ = false;
    flushing_ = false;
    pendingFrames_ = pendingPos_ = 0;
    skipTo_ = frame;
    // Also the position convert() falls back on when the frames carry no timestamps.
    nextFrame_ = frame;
    return true;
}

} // namespace audio
