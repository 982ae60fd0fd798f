#pragma once
// Reads an ID3v2 synchronised-lyrics frame (SYLT) of an MP3 file into the
// lyric model, and the small file-search helpers the audio lyric sources
// share.
//
// The frame is found by walking the frame headers of the file's leading
// ID3v2.3 or v2.4 tag and read only inside its size; when the file has no
// such tag, the first "SYLT" in its first MiB up to the first MPEG audio
// frame is taken. A frame this program wrote (encoding 0, "XXX" and
// "Converted from" where the language and descriptor stand) is read in its
// own layout; any other by the ID3 layout, in its text encoding, and only
// with millisecond time stamps.
//
// Thread: any; LoadSyltLyrics writes only the model it is given.

#include "chords/audio_mark.h"
#include "karaoke/lyric_model.h"

#include <QByteArray>
#include <QString>

#include <vector>

// 1-based position of the text's bytes (Windows-1252) in the file's first
// firstBytes bytes (the whole file when 0 or less); 0 when absent.
qint64 FindInFile(const QString &fileName, const QByteArray &text, qint64 firstBytes);
// The file's bytes from offset start up to end, end excluded; empty when the
// range is not inside the file.
QByteArray ReadFilePortion(const QString &fileName, qint64 start, qint64 end, QByteArray &bytes);
// Syncsafe: four 7-bit groups, first most significant; else 32-bit big-endian.
quint32 DecodeSize4(const char *bytes, bool syncsafe);

// The bytes from the "SYLT" identifier up to the first MPEG audio frame
// header, when the frame lies in the file's first MiB after offset 0.
QByteArray Read_Sylt_Frame(const QString &fileName, QByteArray &bytes);

// The SYLT frame (header included) of the file: by the leading tag's frame
// headers, else by Read_Sylt_Frame. Empty when none.
QByteArray FindSyltFrame(const QString &fileName);

// The entries of a SYLT frame (bytes starting at its "SYLT" header). False
// when the frame cannot be read (unknown encoding, time stamps not in
// milliseconds, too short).
bool DecodeSyltFrame(const QByteArray &frame, std::vector<AUDIO_MARK> &entries);

// Loads the song's SYLT frame into the model's AudioMarks, AudioMarkCount
// and LineTexts. 1 when a frame was found, else 0.
int LoadSyltLyrics(LyricModel &model, const QString &songFile);
