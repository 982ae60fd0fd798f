#pragma once
// The logic of the song settings window and of the quick save: what the
// window shows for the playing song, and storing or deleting its settings.
// The player side (mixer tables, sound names, transport) is reached through
// SongPlayerPort, which the engine fills; tests install a fake.
//
// Thread: UI thread.

#include "library/song_settings.h"

#include <QString>

#include <array>

// What the library's windows ask of the player.
class SongPlayerPort {
public:
    virtual ~SongPlayerPort() = default;
    // The values a save stores: key, tempo, volumes, start point, extra file
    // and the mixer tables as they are now.
    virtual SongSettingsValues currentSettings() const = 0;
    // The sound of a channel: a multitrack song's track name, else the
    // instrument (channel 10: drum kit) of a set program; "" otherwise.
    virtual QString channelSoundName(int channel) const = 0;
    virtual bool hasSecondTrack() const = 0;
    // The active song stream exists.
    virtual bool songLoaded() const = 0;
    // Position and length of the active song in milliseconds of song time.
    virtual qint64 positionMs() const = 0;
    virtual qint64 lengthMs() const = 0;
    virtual void seekToMs(qint64 ms) = 0;
    virtual void seekPercent(double percent) = 0;
    // The main window's play button: pause, resume or start again.
    virtual void playButton() = 0;
    // 0 stopped, 1 playing, 2 stalled, 3 paused.
    virtual int playState() const = 0;
    // The caption of the current song as the main window shows it.
    virtual QString currentSongCaption() const = 0;
    // Nothing follows the current song: the next-song label reads "STOP".
    virtual void setNextSongStop() = 0;
    // The events window's restart: volume 100, key 0, tempo 1, the song's
    // stored settings again, applied, and the song to 1 ms.
    virtual void restartWithStoredSettings() = 0;
    // Runs the song event at 1-based position `index` now.
    virtual void runEvent(int index) = 0;
};
void SetSongPlayerPort(SongPlayerPort *port);
// The installed port, or one that answers nothing and does nothing.
SongPlayerPort &CurrentSongPlayerPort();

// True while the song settings window is shown (a fade then ends in a stop).
extern bool SaveFormOpen;

// The kinds whose settings can be stored: MIDI, audio, video, online-video
// file and multitrack.
bool SongSettingsKindSupported(TMediaFileType kind);

// The texts of the song settings window for the playing song.
struct FormSaveChannelRow {
    QString track, level, pan, reverb, chorus, output;
};
struct FormSaveView {
    bool supported = false;
    QString labelId;
    QString labelFile;     // file name
    QString labelFileName; // full path
    QString labelFileVls;
    bool fileVlsVisible = false;
    QString startPoint;
    bool startPointVisible = false;
    QString volume;
    QString key;
    QString tempo;
    QString extraFile;
    QString secondVolume;
    bool secondVolumeVisible = false;
    bool effectsVisible = false; // reverb and chorus (MIDI songs)
    std::array<FormSaveChannelRow, 16> rows;
};
// The settings file of the playing song: the existing one, else the plain name.
QString CurrentSongSettingsPath();
FormSaveView BuildFormSaveView(const SongPlayerPort &port);

// Stores the playing song's settings (its row, or its .vls file) and tells
// the user how it went: a message box, or with `quick` the main window's
// banner. A song with a second track stores that volume as channel 1's level.
// True when stored.
bool SaveCurrentSongSettings(const SongPlayerPort &port, bool quick);
// The QuickSave of the main window's key.
bool QuickSave();
// Asks, then deletes the playing song's .vls file ("File VLS not found! Save
// first" when it has none). The database row is not touched. `done` (may be
// empty) is told whether a file was deleted.
void DeleteCurrentSongSettings(std::function<void(bool deleted)> done = {});
