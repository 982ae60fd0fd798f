#include "audio/file_check.h"

#include "audio/file_decoder.h"
#include "audio/stream_source.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace audio {

namespace {

// A check needs the sound's kind and its first frames, not its length nor
// its bit rate: a file whose header declares its one stream is looked at
// only as far as that stream's first packet (a played file's look reads up
// to 5 MB or 5 s of it). A file that declares its streams as they come (an
// MPEG stream) or holds several gets the full look, so the stream picked is
// the one a played file picks.
void shortLook(AVFormatContext *ctx)
{
    if (ctx->nb_streams == 1 && !(ctx->ctx_flags & AVFMTCTX_NOHEADER))
        ctx->probesize = 32; // the smallest FFmpeg takes: one packet is read
}

} // namespace

bool checkFile(const QString &path, FileCheck *out)
{
    int error = ErrOk;
    std::unique_ptr<FileDecoder> decoder = FileDecoder::open(path, nullptr, error, &shortLook);
    if (!decoder)
        // What the short look refuses, the full look decides: a check
        // refuses exactly the files a played start does, with its error.
        decoder = FileDecoder::open(path, nullptr, error);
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
