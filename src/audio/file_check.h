#pragma once
// A look at a sound file without a stream: the file opens, its sound
// decodes (its first frames, exactly as a file stream's open decodes them),
// and what it says of the sound. No reader thread starts, nothing is
// decoded ahead and the layer is not touched, so a check of thousands of
// files costs little more than opening them. A file that passes opens as a
// stream; one that fails gives the error code streamCreateFile would.
//
// Thread: any, several at once.

#include <QString>

namespace audio {

struct FileCheck {
    int rate = 0;
    int channels = 0;         // as a stream plays it: 1 or 2
    qint64 lengthFrames = -1; // -1 when the file does not tell
    QString typeName;         // "wav", "mp3", ...
};

// True when `path` opens and its sound decodes; `out`, when given, then
// holds what the file says of its sound. Records the error code for the
// calling thread (errorCode()) either way.
bool checkFile(const QString &path, FileCheck *out = nullptr);

} // namespace audio
