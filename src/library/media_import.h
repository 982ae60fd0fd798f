#pragma once
// Media import: a file becomes a song row of the library. Its kind comes
// from its name; MIDI, audio, ZIP and multitrack files are opened once by
// the engine's song check (reached through the song probe installed
// at program start) to learn whether they play and carry karaoke text; the
// title, singer, author and original tempo come from the file where it can
// give them. Rows go through the song cache's bulk import (StartImport ...
// EndImport). A caller importing many files keeps a FolderListingScope
// (common/paths.h) alive around the loop, so that the side-file look-ups
// list each folder once instead of once per file.
//
// Thread: ProbeImportFile on any thread, several at once (it opens the file
// through the song probe and writes nothing); the rest on the UI thread (the
// import holds the main database connection's transaction).

#include "common/player_state.h"
#include "library/song_format.h"

#include <QString>

#include <functional>

class TMidiFile2;

// What the engine's song check found in a file.
struct SongProbeResult {
    bool streamCreated = false; // the file opened (a package: its header was read)
    TKarType karType = ktNoKar;
    // A MIDI song's first tempo in microseconds per quarter note (500,000
    // without a tempo event, and for a tempo of 0); 0 for other kinds.
    quint32 firstMidiTempo = 0;
    // A multitrack package's header texts.
    QString headerTitle;
    QString headerArtist;
    QString headerAuthor;
    TMediaFileType tipo = mftnone;
    // The audio layer's error when the stream was not created.
    int errorCode = 0;
};

// Opens a file without touching the song that plays. Installed at program
// start; unset, every file that must be opened fails to import.
using SongProbe = std::function<SongProbeResult(const QString &fileName)>;
void SetSongProbe(SongProbe probe);
const SongProbe &CurrentSongProbe();

// Results of ImportSongFile.
inline constexpr int kImportDone = 0;
inline constexpr int kImportDuplicate = 1;
inline constexpr int kImportFailed = 2;

// Imports one file into song list SonglistId (1 to 40) inside an import the
// caller started on SongCache: 0 imported, 1 skipped as a duplicate, 2
// failed (the file does not play, no import is running, the list is out of
// range or the row could not be written).
int ImportSongFile(const QString &FileName, int SonglistId);

// What a file's row takes from the file: its kind, texts, original tempo and
// karaoke flag. `opened` is false when a kind that must open did not (the
// file then fails to import).
struct ImportFileProbe {
    bool opened = true;
    TVonliraSongFormatMime kind = TVonliraSongFormatMime::NONE;
    QString title;
    QString singer;
    QString author;
    qint32 tempoOld = 0;
    bool karaoke = false;
};
// Reads the file as ImportSongFile does before it writes the row. Any thread.
ImportFileProbe ProbeImportFile(const QString &FileName);
// ImportSongFile with the file already read by ProbeImportFile: the same
// checks and the same row.
int ImportProbedSongFile(const QString &FileName, const ImportFileProbe &probed, int SonglistId);

// True when the file opens and has karaoke text of any kind. Logs "invalid
// file" (through the probe) when it does not open.
bool CheckSongPlayable(const QString &FileName);

// Title, singer and tempo (beats per minute) from a MIDI file model: the
// first track-name event among the first 1,000 events gives the title; a
// system-exclusive event of at least 7 data bytes whose fifth byte is 2 to
// 11 carries a text from its sixth byte up to the third from last: the first
// one replaces the title, the second gives the singer. Title and singer are
// trimmed and the title loses its double quotes. A first tempo of 0 (or no
// tempo) counts as 500,000 microseconds per quarter.
void TitleFromMidiFile(const TMidiFile2 &file, QString &Title, QString &Singer, int &TempoBpm);
// The same on a model of its own read from `fileName` (empty texts and 120
// bpm when it cannot be read).
void TitleFromMidiFile(const QString &fileName, QString &Title, QString &Singer, int &TempoBpm);
