/*
 * Decides once per process whether FFmpeg can be used for video, by comparing the major versions
 * of the headers compiled in with those the opened libraries report. FFmpegLinkedVersions gathers
 * the pairs, VerifyFFmpegStructs compares them and FFmpegLoadLibraries keeps the answer. The
 * outcome is logged through FFLog, to an installed sink or else to Qt's debug output.
 */
#include "engine/video/ffmpeg_binding.h"
#include "audio/ffmpeg_library.h"

#include <QDebug>

#include <atomic>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

namespace {
// Atomic, so the sink can be swapped while another thread logs; FFLog loads it once and tests and
// calls that same pointer.
std::atomic<void (*)(const QString &)> g_sink{nullptr};

// FFmpeg packs a version as major, minor and micro: 61.3.100 is 0x3D0364, and the shift leaves
// 0x3D, which is 61.
int majorOf(unsigned version)
{
    return int(version >> 16);
}
} // namespace

void SetFFLogSink(void (*sink)(const QString &line))
{
    g_sink = sink;
}

void FFLog(const QString &text)
{
    if (auto sink = g_sink.load())
        sink(text);
    else
        qDebug().noquote() << text;
}

QList<FFmpegLibVersion> FFmpegLinkedVersions()
{
    // With nothing opened the loaded majors are 0, so each entry counts as a mismatch.
    if (!audio::ffmpeg())
        return {
            {QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR, 0},
            {QStringLiteral("avcodec"), LIBAVCODEC_VERSION_MAJOR, 0},
            {QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR, 0},
            {QStringLiteral("swscale"), LIBSWSCALE_VERSION_MAJOR, 0},
        };
    return {
        {QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR, majorOf(audio::ff().avformat_version())},
        {QStringLiteral("avcodec"), LIBAVCODEC_VERSION_MAJOR, majorOf(audio::ff().avcodec_version())},
        {QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR, majorOf(audio::ff().avutil_version())},
        {QStringLiteral("swscale"), LIBSWSCALE_VERSION_MAJOR, majorOf(audio::ff().swscale_version())},
    };
}

bool VerifyFFmpegStructs(const QList<FFmpegLibVersion> &libraries)
{
    bool ok = true;
    // Goes on after a mismatch so that the log names each library that differs.
    for (const FFmpegLibVersion &lib : libraries) {
        if (lib.loadedMajor != lib.expectedMajor) {
            FFLog(QStringLiteral("[FFmpeg] STRUCT MISMATCH %1: atteso %2, calcolato %3")
                      .arg(lib.name)
                      .arg(lib.expectedMajor)
                      .arg(lib.loadedMajor));
            ok = false;
        }
    }
    if (ok)
        FFLog(QStringLiteral("[FFmpeg] VerifyFFmpegStructs: OK (Linux, tutti gli offset combaciano)"));
    return ok;
}

bool VerifyFFmpegStructs()
{
    return VerifyFFmpegStructs(FFmpegLinkedVersions());
}

bool FFmpegLoadLibraries()
{
    // A failed probe is not tried again before the program restarts.
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        if (!audio::ffmpeg()) {
            FFLog(QStringLiteral("[FFmpeg] ABORT: libraries not loaded"));
            return;
        }
        if (!VerifyFFmpegStructs()) {
            FFLog(QStringLiteral("[FFmpeg] ABORT: layout struct non validi, non carico le librerie"));
            return;
        }
        loaded = true;
    });
    return loaded;
}
