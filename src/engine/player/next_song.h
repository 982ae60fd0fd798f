#pragma once
// The song announced as next (NextMedia) and the sound of a video song on
// the active song stream.
//
// Thread: UI thread.

#include "common/player_state.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Fills NextMedia from entry `index` of SongListSongs, or from `path` when
// the index is outside the list, and gives the next-song caption. Returns
// false when no song follows (index outside and no path: the caption is
// "STOP").
bool SetNextSong(int index, const QString &path, QString &caption);
bool SelectNextSong(int index, QString &caption);
// The file name of entry `index` of SongListSongs, or "-1" outside the list.
QString SongListFileName(int index);
// Decides which song follows the one just started and announces it.
void SelectFollowingSong();

// Opens the sound of a video file on the active song stream (a tempo stream
// when asTempoStream). A file the audio layer cannot open is tried through
// its extracted AAC sound in memory. False when no stream was opened.
bool Load_Audio_BASS(const QString &path, bool asTempoStream);
// On the active song stream: 0 plays (without restarting), 1 pauses, 2 stops,
// 3 frees it.
void VideoSoundCommand(int command);
// Moves the active song stream to `position` (units of 100 ns).
void SeekVideoSound(qint64 position);

// Extracts a video file's sound into bytes; true on success. Null restores
// the AAC extraction (ExtractAacToAdts); tests install their own.
using AacExtractor = std::function<bool(const QString &path, QByteArray &sound)>;
void SetAacExtractor(AacExtractor extractor);
