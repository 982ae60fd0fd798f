#pragma once
// FFmpeg, opened at its first use instead of linked: a start that plays no
// decoded file loads none of its libraries (about 80 with what they pull in).
// Every FFmpeg function the program calls is reached through one table,
// filled when the first caller asks for it. The libraries are opened by the
// shared-object names of the major versions the program was built against,
// so their record layouts are the ones the headers describe; the loaded
// versions are checked once more against them (the structure check).
//
// Threads: any; the first call loads, under a lock, and later calls read the
// table without one.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

namespace audio {

// Each function: the library that holds it and its name.
#define VONLIRA_FFMPEG_FUNCTIONS(X)                                                                          \
    X(Util, avutil_version)                                                                                  \
    X(Util, av_channel_layout_copy)                                                                          \
    X(Util, av_channel_layout_default)                                                                       \
    X(Util, av_channel_layout_uninit)                                                                        \
    X(Util, av_dict_free)                                                                                    \
    X(Util, av_dict_set)                                                                                     \
    X(Util, av_frame_alloc)                                                                                  \
    X(Util, av_frame_free)                                                                                   \
    X(Util, av_frame_get_buffer)                                                                             \
    X(Util, av_frame_move_ref)                                                                               \
    X(Util, av_frame_unref)                                                                                  \
    X(Util, av_free)                                                                                         \
    X(Util, av_freep)                                                                                        \
    X(Util, av_get_bytes_per_sample)                                                                         \
    X(Util, av_log_format_line2)                                                                             \
    X(Util, av_log_set_callback)                                                                             \
    X(Util, av_malloc)                                                                                       \
    X(Util, av_rescale)                                                                                      \
    X(Util, av_rescale_q)                                                                                    \
    X(Resample, swresample_version)                                                                          \
    X(Resample, swr_alloc_set_opts2)                                                                         \
    X(Resample, swr_convert)                                                                                 \
    X(Resample, swr_free)                                                                                    \
    X(Resample, swr_get_out_samples)                                                                         \
    X(Resample, swr_init)                                                                                    \
    X(Scale, swscale_version)                                                                                \
    X(Scale, sws_freeContext)                                                                                \
    X(Scale, sws_getContext)                                                                                 \
    X(Scale, sws_scale)                                                                                      \
    X(Codec, avcodec_version)                                                                                \
    X(Codec, av_packet_alloc)                                                                                \
    X(Codec, av_packet_free)                                                                                 \
    X(Codec, av_packet_rescale_ts)                                                                           \
    X(Codec, av_packet_unref)                                                                                \
    X(Codec, avcodec_alloc_context3)                                                                         \
    X(Codec, avcodec_find_decoder)                                                                           \
    X(Codec, avcodec_find_decoder_by_name)                                                                   \
    X(Codec, avcodec_find_encoder)                                                                           \
    X(Codec, avcodec_find_encoder_by_name)                                                                   \
    X(Codec, avcodec_flush_buffers)                                                                          \
    X(Codec, avcodec_free_context)                                                                           \
    X(Codec, avcodec_open2)                                                                                  \
    X(Codec, avcodec_parameters_from_context)                                                                \
    X(Codec, avcodec_parameters_to_context)                                                                  \
    X(Codec, avcodec_receive_frame)                                                                          \
    X(Codec, avcodec_receive_packet)                                                                         \
    X(Codec, avcodec_send_frame)                                                                             \
    X(Codec, avcodec_send_packet)                                                                            \
    X(Format, avformat_version)                                                                              \
    X(Format, av_find_best_stream)                                                                           \
    X(Format, av_find_input_format)                                                                          \
    X(Format, av_interleaved_write_frame)                                                                    \
    X(Format, av_read_frame)                                                                                 \
    X(Format, av_seek_frame)                                                                                 \
    X(Format, av_write_trailer)                                                                              \
    X(Format, avformat_alloc_context)                                                                        \
    X(Format, avformat_alloc_output_context2)                                                                \
    X(Format, avformat_close_input)                                                                          \
    X(Format, avformat_find_stream_info)                                                                     \
    X(Format, avformat_free_context)                                                                         \
    X(Format, avformat_new_stream)                                                                           \
    X(Format, avformat_open_input)                                                                           \
    X(Format, avformat_write_header)                                                                         \
    X(Format, avio_alloc_context)                                                                            \
    X(Format, avio_closep)                                                                                   \
    X(Format, avio_context_free)                                                                             \
    X(Format, avio_open)

// The libraries, in the order they are opened (each after those it needs).
enum class FFmpegLib { Util, Resample, Scale, Codec, Format, Count };

struct FFmpegApi {
#define VONLIRA_FFMPEG_MEMBER(lib, name) decltype(&::name) name = nullptr;
    VONLIRA_FFMPEG_FUNCTIONS(VONLIRA_FFMPEG_MEMBER)
#undef VONLIRA_FFMPEG_MEMBER
};

// The shared-object name of a library, as the program was built for
// ("libavcodec.so.59").
QString ffmpegLibraryName(FFmpegLib lib);

// The table, the libraries opened at the first call. Null when one of them
// cannot be opened, lacks a function or is not the major version built
// for: one log line names it, and every later call returns null at once.
const FFmpegApi *ffmpeg();

// The loaded table; only after ffmpeg() returned it (callers below an
// entry point that checked it).
const FFmpegApi &ff();

// Tests: the loaded table, to stand in for one of its functions (while no
// FFmpeg object is in use).
FFmpegApi &ffmpegTableForTest();

// Tests: forgets the table and opens the libraries again at the next
// ffmpeg() call, with `absent` (when not Count) looked up under a name no
// library has. Only while no file stream is open: it first waits for every
// stream's reader thread to end (awaitReaderThreads()).
void resetFFmpegForTest(FFmpegLib absent = FFmpegLib::Count);

} // namespace audio
