#pragma once
// 16-bit PCM sound in and out of files: the WAV format's header and bytes,
// an FFmpeg encoder writing interleaved samples into any container, and a
// decoding stream read to its end. Used by the tools that make sound files
// (demo songs, benchmarks) and by the tests' fixtures.
//
// Threads: any; the functions share no state.

#include "audio/audio_api.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace audio {

// The 44-byte header of a 16-bit PCM WAV file whose data chunk holds
// `dataBytes` bytes.
QByteArray wavHeader(quint32 dataBytes, int rate, int channels);
// A whole 16-bit PCM WAV file of interleaved samples.
QByteArray wavFile(const std::vector<qint16> &samples, int rate, int channels);

// Encodes interleaved 16-bit samples with the FFmpeg encoder named `encoder`
// (null: the container's own default audio encoder) into the container named
// `format` (null: the one of the path's extension). False, with `error` set
// when given, if anything fails.
bool encodePcm16File(const QString &path, const std::vector<qint16> &samples, int rate, int channels,
                     const char *encoder, const char *format = nullptr, QString *error = nullptr);

// Reads a decoding stream to its end as 16-bit samples.
std::vector<qint16> readPcm16(AudioHandle stream);

} // namespace audio
