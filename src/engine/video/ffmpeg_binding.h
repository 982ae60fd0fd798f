#pragma once
// The FFmpeg libraries as the video engine sees them: a probe that says whether
// video decoding is usable and the "[FFmpeg]"/"[FFPlayer]" log. FFmpeg is
// opened at its first use (audio/ffmpeg_library.h): the probe loads it and
// checks that the libraries found at run time are the ones the program was
// built against (their record layouts follow the major version). Called on the
// UI thread when the first video loads.

#include <QList>
#include <QString>

// Writes one line of this module's log to stderr whatever LOG_ON says.
void FFLog(const QString &text);

// Test hook: receives every FFLog line instead of stderr (null restores stderr).
void SetFFLogSink(void (*sink)(const QString &line));

// One library: its name, the major version built against and the one loaded.
struct FFmpegLibVersion {
    QString name;
    int expectedMajor = 0;
    int loadedMajor = 0;
};

// The four libraries the video engine calls (avformat, avcodec, avutil, swscale).
QList<FFmpegLibVersion> FFmpegLinkedVersions();

// True when every loaded major version matches; each mismatch writes
// "[FFmpeg] STRUCT MISMATCH ...".
bool VerifyFFmpegStructs(const QList<FFmpegLibVersion> &libraries);
bool VerifyFFmpegStructs();

// The probe: true when video can be decoded. Runs the check once and keeps the
// result; later calls return it.
bool FFmpegLoadLibraries();
