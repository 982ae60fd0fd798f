#pragma once
// Small video and audio files made with FFmpeg's encoders for the video tests.

#include <QList>
#include <QString>

namespace videofixtures {

enum class Result { Ok, NoEncoder, Failed };

struct Segment {
    int width;
    int height;
    int frames;
};

// H.264 with B-frames (libx264, two B-frames, a key frame every 10 frames) at
// `fps`; frame n, counted over all segments, is a flat grey of luma 16 + 10n
// and has time n / fps. Segments after the first change the picture size in
// the middle of the stream (use a container that allows it, such as ".ts");
// their timestamps go on after a gap of a few frames. The container follows
// the file's extension.
// `encoder` names another libavcodec video encoder (libvpx, libvpx-vp9,
// libaom-av1); those make no B-frames.
Result writeGreyClip(const QString &path, const QList<Segment> &segments, int fps, QString *error,
                     const char *encoder = "libx264");

// One second of AAC sound and no video, in the container of the extension.
Result writeAudioOnly(const QString &path, QString *error);

// Frame number encoded in a BGRA pixel of such a clip (its blue byte).
int greyIndex(unsigned char blue);

} // namespace videofixtures
