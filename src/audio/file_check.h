#pragma once
// A look at a sound file without a stream: the file opens, its sound
// decodes (its first frames, exactly as a file stream's open decodes them),
// and what it says of the sound. No reader thread starts, nothing is
// decoded ahead, the container is read only as far as its stream's first
// packet where that is enough, and the layer is not touched, so a check of
// thousands of files costs little more than opening them. A file that passes opens as a
// stream; one that fails gives the error code streamCreateFile would.
//
// Thread: any, several at once.

#include <QString>

namespace audio {

struct FileCheck {
    int rate = 0;
    int channels = 0;         // as a stream plays it: 1 or 2
    // -1 when the file does not tell. A file with no length in its header
    // (an MP3 without a frame-count tag) gives an estimate from its first
    // packet's bit rate, which a stream of a variable-rate file may put
    // slightly otherwise.
    qint64 lengthFrames = -1;
    QString typeName;         // "wav", "mp3", ...
};

// True when `path` opens and its sound decodes; `out`, when given, then
// holds what the file says of its sound. Records the error code for the
// calling thread (errorCode()) either way.
bool checkFile(const QString &path, FileCheck *out = nullptr);

} // namespace audio
