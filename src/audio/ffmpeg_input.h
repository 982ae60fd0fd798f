#pragma once
// Opens an FFmpeg demuxer on a local file, or on the caller's own byte
// reader, the one way every part of the program does it: the file name is
// encoded for the file system the way Qt does it (QFile::encodeName), read
// through the "file:" protocol only, and the protocol white list is "file",
// which every nested open inherits. So neither a crafted name ("concat:...",
// "subfile,...", "http://...", "data:...") nor a reference inside the
// container (a playlist entry) reaches another protocol. Then the stream
// information is read.
//
// Threads: any; no shared state.

#include <QString>

#include <functional>

struct AVFormatContext;
struct AVIOContext;
struct AVInputFormat;

namespace audio {

// What an open did: which call failed and FFmpeg's error code of that call,
// so that each caller keeps its own mapping of failures.
struct InputOpenResult {
    // avformat_alloc_context, avformat_open_input, avformat_find_stream_info.
    enum class Call { None, Alloc, Open, StreamInfo };
    Call failed = Call::None;
    int error = 0; // FFmpeg's code (< 0) of the failed call; AVERROR(ENOMEM) for Alloc

    bool ok() const { return failed == Call::None; }
};

// Runs on the opened demuxer before its stream information is read (to
// choose a probe decoder, for instance).
using BeforeStreamInfo = std::function<void(AVFormatContext *)>;

// Opens the local file `path` and reads its stream information. On success
// *context holds the demuxer (the caller closes it with avformat_close_input);
// on failure *context is null and nothing is left to free.
InputOpenResult openLocalInput(const QString &path, AVFormatContext **context,
                               const BeforeStreamInfo &beforeStreamInfo = {});

// The demuxer the full probe would choose for the local file `path`, when
// the name says which and the first bytes bear it out without the others
// being asked; null when the full probe must decide. Only a name ending in
// ".mp3" hints: the MP3 demuxer's own probe, given the bytes the full probe's
// rounds would give it (past a leading ID3v2 tag), must rate them at its
// highest, seven whole frames in a row from the start, before it would
// rate them above the retry level at a lower score. Its probe function is
// not part of FFmpeg's public interface: with a libavformat other than the
// one this was built against, no name hints.
const AVInputFormat *nameHintedFormat(const QString &path);

// The same for the bytes read through `io` (memory, user callbacks, part of
// a file). `io` stays the caller's: it must outlive the demuxer and is freed
// by the caller after avformat_close_input.
InputOpenResult openCustomInput(AVIOContext *io, AVFormatContext **context);

} // namespace audio
