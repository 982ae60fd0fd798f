#include "audio/file_check.h"

#include "audio/file_decoder.h"
#include "audio/stream_source.h"

namespace audio {

bool checkFile(const QString &path, FileCheck *out)
{
    int error = ErrOk;
    const std::unique_ptr<FileDecoder> decoder = FileDecoder::open(path, nullptr, error);
    setError(decoder ? ErrOk : error);
    if (!decoder)
        return false;
    if (out) {
        out->rate = decoder->rate();
        out->channels = decoder->channels();
        out->lengthFrames = decoder->length();
        out->typeName = decoder->typeName();
    }
    return true;
}

} // namespace audio
