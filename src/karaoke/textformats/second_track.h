#pragma once
// The second track of "Mp3+" karaoke files: an MP3 stream kept in an ID3v2
// general-object frame (GEOB) whose object is marked "WAIMP3", played
// together with the main track.
//
// Thread: UI thread.

#include "common/audio_types.h"

#include <QByteArray>
#include <QString>

// The second track's bytes, held for as long as its memory stream plays.
extern QByteArray SecondTrackData;

// The object bytes of the "WAIMP3" GEOB frame in the file's first 10,000
// bytes: from 269 bytes after the "W" to the end of the frame, its size read
// as the file's ID3 version has it (plain in v2.3, syncsafe in v2.4). Empty
// when absent or when the frame's size does not fit the file.
QByteArray Read_Geob_Frame(const QString &fileName, QByteArray &bytes);

// Reads the object into SecondTrackData; when it holds more than 1,024
// bytes, opens it as a decoding memory stream wrapped in a tempo stream
// and gives it; 0 when there is none or it does not open.
AudioHandle LoadMp3PlusTrack(const QString &fileName);

// Drops the held bytes (the song start, before a new song).
void DropSecondTrackData();
