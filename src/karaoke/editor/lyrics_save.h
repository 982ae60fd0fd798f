#pragma once
// Writing the karaoke editor's lyrics and chords back into the song: lyric
// events in the lyric track of a MIDI file, whose other events and tracks
// stay as they were (midi_lyrics_rewrite.h), the program's synchronised-text
// blocks and an ID3v2 synchronised-lyrics frame in an MP3 or WAV file (a side
// file in the STORE folder for a WAV too large to rewrite), or the text
// member and header flags of a multitrack package.
//
// Every writer reads the song file (the source) and writes the result to a
// temporary file beside the target, renamed over it only when complete (the
// target's permissions kept); a failure leaves the target byte-identical and
// returns a failure code. The writers take their marks as values, so the
// package writer can run on a worker thread.
//
// Result codes: 0 saved; -1 the target cannot be written, a step of the
// rewrite or the packing failed, or the song kind has no writer; -2 the new
// file was not produced; -3 the MIDI song could not be read, or was read
// damaged (saving it would lose what the reader could not use); -4 an audio
// song that is neither MP3 nor WAV; kSaveDeclined the user did not want
// characters that Windows-1252 cannot hold written as UTF-8 (nothing was
// written); any other value is the errno of the failing system call.
//
// Thread: SaveMidiText and SaveAudioText on the UI thread (SongMidiFile);
// SaveVmkText on any thread; StoreEditorMarksInLyricModel on the thread that
// owns the model.

#include "chords/audio_mark.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct MFile2Events;

inline constexpr int kSaveOk = 0;
inline constexpr int kSaveFailed = -1;
inline constexpr int kSaveNotProduced = -2;
inline constexpr int kSaveMidiNotRead = -3;
inline constexpr int kSaveNotMp3OrWav = -4;
inline constexpr int kSaveDeclined = -5;

// WAV files above this size are never rewritten: their lyrics go to a side file.
inline constexpr qint64 kLargeWavBytes = 100000000;
// The most chord marks saved (entries 0..4,096 of the chord table).
inline constexpr int kMaxSavedChords = 4097;

// Asked at most once per save when a text holds characters Windows-1252
// cannot hold: true writes them as UTF-8, false writes nothing.
using AskUtf8Fn = std::function<bool()>;

struct TLyricsSaveInput {
    QString songFile;               // the current song's file: the source
    std::vector<TLyricMark> lyrics; // syllables and line breaks ("\n")
    std::vector<TLyricMark> chords; // at most kMaxSavedChords
    bool mp3PlusLoaded = false;     // a second track plays: the MP3's ID3v2 tag stays as it is
    AskUtf8Fn askUtf8;              // without one, such texts are not written (kSaveDeclined)
};

// The marks the save flow writes: the blocks' lyric marks and chord marks up
// to lengthMs, the chords cut to kMaxSavedChords.
void EditorMarksForSave(const std::vector<TLyricMark> &lyrics, const std::vector<TLyricMark> &chords,
                        TLyricsSaveInput &input);

// Replaces a lyric model with the saved marks: AudioMarks, AudioMarkCount,
// LineTexts, SyllableTimes, the chord table and ChordMarkCount (the save
// flow hands the playing song's model, so that it shows the edited lyrics).
void StoreEditorMarksInLyricModel(LyricModel &model, const std::vector<TLyricMark> &lyrics,
                                  const std::vector<TLyricMark> &chords);

// The program's synchronised-text blocks for a multitrack package (both
// blocks always written).
QString BuildVonliraSaveBlock(const std::vector<TLyricMark> &lyrics, const std::vector<TLyricMark> &chords);

// 2 for an MP3 file name, 3 for WAV, 0 otherwise (by extension).
int LyricsSaveAudioKind(const QString &fileName);
// True for a WAV song file larger than kLargeWavBytes (its lyrics go to a side file).
bool IsLargeWavSong(const QString &fileName);

// True when a MIDI file read gave less than the file holds: the reader's
// damage flag, or a track that ended without an end-of-track event.
class TMidiFile2;
bool MidiFileIncomplete(const TMidiFile2 &file);

int SaveMidiText(const QString &target, const TLyricsSaveInput &input);
int SaveAudioText(const QString &target, const TLyricsSaveInput &input);

// The packing of a multitrack package, filled by the layer that owns the
// archive code (the password and the zip library).
class TLyricsPackagePort {
public:
    virtual ~TLyricsPackagePort() = default;
    // Packs the files (in order, stored) into a new archive at archivePath;
    // progress gets the percentage on the calling thread. False with the
    // reason when the archive was not made.
    virtual bool pack(const QString &archivePath, const QStringList &files,
                      const std::function<void(int percent)> &progress, QString *error) = 0;
};

// The multitrack writer: header flags and "vmk_syn.vtx" in workFolder (the
// unpacked package), then every file of workFolder packed over the target.
// The header must be exactly 6,597 bytes, else nothing is written (-1).
int SaveVmkText(const QString &target, const QString &workFolder, const TLyricsSaveInput &input,
                TLyricsPackagePort &port, const std::function<void(int percent)> &progress = {});

// The writer for the song's kind (-1 for a kind without one).
int SaveLyricsForKind(TMediaFileType kind, const QString &target, const TLyricsSaveInput &input,
                      const QString &workFolder, TLyricsPackagePort *port);

// The message of a result: "Saved" or "Errore salvataggio - codice: " and the code.
QString LyricsSaveMessage(int code);
