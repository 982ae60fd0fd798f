#pragma once
// Per-song settings: key, tempo, song volume, start point, extra file and the
// sixteen-channel mixer a song was last played with. Songs of the database
// keep them in their SONGS row; every other song keeps them in a `.vls` file
// of the STORE folder (one fixed 6,360-byte little-endian record; an older
// form is its first 2,120 bytes). This module owns both encodings and the
// file-name rules; the engine copies the values from and to the player.
//
// Every value read from a file or a row is checked: a value out of its range
// is logged and the default kept, so a damaged store never stops a song.
//
// Thread: UI thread.

#include "common/player_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

struct TVonliraSong;

inline constexpr int kSongSettingsRecordSize = 6360;
inline constexpr int kSongSettingsOldRecordSize = 2120;
// The extra-file path field: 1,024 UTF-16LE code units.
inline constexpr int kSongSettingsPathUnits = 1024;
// A byte of the record meaning "not set".
inline constexpr quint8 kSettingNotSet = 255;

// One mixer channel as it is stored. A program, pan, reverb or chorus applies
// only while its flag is set; MSB and LSB go with the program.
struct ChannelSettings {
    quint8 level = 100; // per cent
    bool programSet = false;
    quint8 program = 0;
    quint8 msb = 0;
    quint8 lsb = 0;
    bool panSet = false;
    quint8 pan = 64;
    bool reverbSet = false;
    quint8 reverb = 0;
    bool chorusSet = false;
    quint8 chorus = 0;
    quint8 output = 0; // 0 default, 1-4 routed outputs (database only)
    bool operator==(const ChannelSettings &) const = default;
};

// Everything stored for a song.
struct SongSettingsValues {
    qint32 key = 0;            // semitones, -12..12
    qint32 tempoPercent = 100; // 50..200
    qint32 volume = 100;       // per cent, 0..100
    qint32 startPoint = 0;     // milliseconds (database only)
    QString extraFile;
    // The second track's volume; the database's channel-1 level carries it.
    qint32 secondTrackVolume = 100;
    std::array<ChannelSettings, 16> channels{};
    bool operator==(const SongSettingsValues &) const = default;
};

// --- The .vls record ---------------------------------------------------------------

// The 6,360-byte record of the values (start and end fields 0, reserved
// tables 255, reserved texts empty). The path is cut to 1,024 code units.
QByteArray FillSongSettingsRecord(const SongSettingsValues &values);
// The older 2,120-byte form of a record.
QByteArray SongSettingsOldRecord(const QByteArray &record);
// The record of an older-form file: its 2,120 bytes with the pan, reverb,
// chorus and reserved tables 255, the positions 0 and the texts empty.
QByteArray ConvertOldSongSettingsRecord(const QByteArray &oldRecord);

// Writes the record (either form) atomically; false with *error on a failure.
bool WriteSongSettingsFile(const QString &path, const QByteArray &record, QString *error = nullptr);
bool WriteSongSettingsFileCompat(const QString &path, const QByteArray &record, QString *error = nullptr);

// Reads a settings file into a full record: a file of at least 6,360 bytes in
// the new form, one of 2,120 to 6,359 bytes in the older form (converted).
// False with *error when it cannot be read or is shorter.
bool ReadSongSettingsFile(const QString &path, QByteArray &record, QString *error = nullptr);

// The values of a record into `values`. Values out of range keep their
// defaults (key 0, tempo 100 %, volume 100, level 100) and are listed in
// `problems`; a tempo byte of 0 reads as 100 %. Channel outputs and the start
// point are not in the file and stay as they are.
void SongSettingsFromRecord(const QByteArray &record, SongSettingsValues &values, QStringList *problems);

// --- File names --------------------------------------------------------------------

// "<file>_NN.vls" (NN = listIndex + 1, at least two digits) and "<file>.vls"
// of a song file (its name with extension, without folder).
QString SongSettingsListName(const QString &songFile, int listIndex);
QString SongSettingsPlainName(const QString &songFile);
// The existing settings file of a song in `storeFolder`: the list-specific
// one first, then the plain one, each exact then case-insensitive. "" none.
QString FindSongSettingsFile(const QString &storeFolder, const QString &songFile, int listIndex);
// The file a save writes: the existing one, else the plain name.
QString SongSettingsSavePath(const QString &storeFolder, const QString &songFile, int listIndex);

// A stored extra path "%linked_file%\rest" of a song: the song folder's
// parent, "list99", then the rest (at most 255 characters). Other paths, and
// a song without a parent folder, come back unchanged.
QString ResolveLinkedExtraFile(const QString &stored, const QString &songFile);

// --- The database row --------------------------------------------------------------

// The eight per-channel texts of a row: sixteen values each followed by a comma.
struct SongChannelTexts {
    QString volume, patch, msb, lsb, balance, reverb, chorus, maskChannels;
    bool operator==(const SongChannelTexts &) const = default;
};
SongChannelTexts BuildSongChannelTexts(const SongSettingsValues &values);

// The row's values laid over `values`: key, volume, tempo, extra file and
// start point, then each non-empty channel value (an empty one leaves the
// channel as it is). Values out of range or not numbers are listed in
// `problems` and skipped.
void ApplySongRowToValues(const TVonliraSong &row, SongSettingsValues &values, QStringList *problems);
// The values into the row's settings columns.
void StoreValuesInSongRow(const SongSettingsValues &values, TVonliraSong &row);

// Reads the row of `id` through SongCache into `values`; false (values
// untouched) when the row does not exist.
bool LoadSongSettingsFromDB(qint32 id, SongSettingsValues &values);
// Writes the values into the row of `id` (SongCache->SaveSong, which marks it
// edited) and has the database window read that row again. False when the
// row does not exist or the write failed.
bool SaveSongSettingsToDB(qint32 id, const SongSettingsValues &values);

// A copy of `media` with the announced song's key, tempos and names from its
// row, when its id names one.
MEDIA_FILE FillMediaFileFromDB(const MEDIA_FILE &media);

// --- Copying the STORE folder ------------------------------------------------------

// The folder "VONLIRA.VLS" below basePath (a trailing "VONLIRA.VLS" of
// basePath is dropped first).
QString VlsExchangeFolder(const QString &basePath);
// Copies every file of `from` (with its sub-folders) into `to`, each written
// atomically. Returns the number of files copied, -1 when one failed or is
// far larger than any settings file (*error names it; the files copied
// before stay).
int CopySettingsFolder(const QString &from, const QString &to, QString *error = nullptr);
// Copies the STORE folder to (export) or from (import) basePath's
// "VONLIRA.VLS". An existing target is replaced only after the user says Yes
// to "A path with VLS files already exists. Replace all .VLS files?"; then
// the number of files in the target minus one is shown with " .VLS copied.".
void IMPORT_EXPORT_VlS(const QString &basePath, bool import);
