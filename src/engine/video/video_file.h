#pragma once
// One open video file: the demuxer with every stream but the chosen video
// stream discarded, its decoder and the scaler to BGRA at the render size.
// Opened, used and closed on the renderer thread only.

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class VideoFile {
public:
    enum class ReadResult { Packet, OtherStream, EndOfFile, Error };

    VideoFile();
    ~VideoFile();
    VideoFile(const VideoFile &) = delete;
    VideoFile &operator=(const VideoFile &) = delete;

    // Opens a local file through audio::openLocalInput, so only the file
    // protocol is allowed, and sizes the render buffer. Each failure writes its "[FFPlayer] FAIL ..." line,
    // releases what was made and returns false.
    bool open(const QString &path, int internalRes, QSize box);
    void close();
    bool isOpen() const { return m_fmt != nullptr; }

    QSize videoSize() const { return m_videoSize; }
    QSize renderSize() const { return m_renderSize; }
    // Seconds; 0 when the container does not say.
    double duration() const { return m_duration; }

    // Reads the next packet into packet(); a packet of the video stream is
    // Packet, one of another stream was released.
    ReadResult readPacket(int *error = nullptr);
    // Sends packet() to the decoder and releases it; false when refused.
    bool sendPacket();
    // Puts the decoder into draining mode (end of file).
    void sendFlush();
    // Next decoded frame into frame(); false when the decoder has none now.
    bool receiveFrame();
    // Seconds from the start of the file of frame(), or false when unknown.
    bool frameTime(const AVFrame *frame, double *seconds) const;
    // Seconds `frame` stays on screen: its packet's duration, else one frame
    // of the stream's rate, else 0.
    double frameDuration(const AVFrame *frame) const;
    // Seeks to the key frame at or before `seconds` and flushes the decoder.
    bool seek(double seconds);

    enum class ScaleResult { Scaled, Nothing, NoScaler };
    // Scales `frame` to BGRA at renderSize() into the scaler buffer. A change
    // of the frame's size or pixel format recreates the scaler.
    ScaleResult scale(const AVFrame *frame);
    // Copies the last scaled picture to `dst`: renderSize(), stride width x 4, top-down.
    void copyScaled(uint8_t *dst) const;

    AVFrame *frame() const { return m_frame; }
    AVPacket *packet() const { return m_packet; }

private:
    bool openVideoStream(const QString &path, const AVCodec **decoder);
    bool openDecoder(const AVCodec *decoder);
    bool prepareScaling(int internalRes, QSize box);

    AVFormatContext *m_fmt = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwsContext *m_sws = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    int m_stream = -1;
    double m_timeBase = 0;
    double m_frameInterval = 0; // from the stream's average rate
    int64_t m_startTime = 0;    // container start, AV_TIME_BASE units
    double m_duration = 0;
    QSize m_videoSize;
    QSize m_renderSize;
    // Scaler input the current m_sws was made for.
    int m_swsWidth = 0;
    int m_swsHeight = 0;
    int m_swsFormat = -1;
    std::vector<uint8_t> m_swsBuf; // aligned rows; copied to the caller's buffer
    int m_swsStride = 0;
};
