#pragma once
// Rescues the AAC sound of a video file for the audio layer: the stream is
// demuxed with FFmpeg (local files only) and rewritten in memory as raw ADTS
// (each AAC frame behind a 7-byte header).
//
// Thread: any; no shared state.

#include <QByteArray>
#include <QString>

// Index of a rate in the MPEG-4 sampling-frequency table (96000 ... 7350);
// 4 (44,100) when the rate is not in it.
int AacSampleRateIndex(int rate);

// Object type, channels and rate index out of the stream's decoder
// configuration; AAC LC, 2 channels and 44,100 by default.
void ParseAacConfig(const quint8 *bytes, int length, int &objectType, int &channels, int &rateIndex);

// Appends the 7-byte ADTS header of a frame with that payload length.
void WriteAdtsHeader(QByteArray &stream, int payloadLength, int objectType, int channels, int rateIndex);

// The AAC stream of the file as ADTS in `stream` (emptied first). True when
// it received at least one byte; false when the file does not open, has no
// audio stream or its sound is not AAC.
bool ExtractAacToAdts(const QString &fileName, QByteArray &stream);
