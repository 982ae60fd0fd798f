#pragma once
// The player's shared state: the loaded and the announced song, the stream
// handles that play them, and the flags and values that the song start, the
// transport, the audio callbacks and the main timer exchange.
//
// Threads: the UI thread owns everything here and is the only writer of the
// plain values, the strings, the handles and the tables. Audio callbacks
// (the sync thread, and at mix time the render thread) read and write only
// the std::atomic members: the flags, ActiveStreamForCallbacks, the tempo and
// the metronome's bar, beat and tick. Anything else a callback needs is
// posted to the UI thread.

#include "common/audio_types.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <vector>

enum TMediaFileType : quint8 {
    mftMidi = 0,
    mftAudio = 1,
    mftPdf = 2,
    mftTxt = 3,
    mftImg = 4,
    mftVideo = 5,
    mftYTB = 6,
    mftYTBS = 7,
    mftYTBC = 8,
    mftVMK = 9,
    mftnone = 10,
};

enum TKarType : quint8 {
    ktNoKar = 0,
    ktLyrics = 1,
    ktText = 2,
    ktID3v2 = 3,
    ktVL5Tag = 4,
    krKVANE = 5,
    ktSysex = 6,
    ktCDG = 7,
    ktLRC = 8,
};

enum TExtraFile : quint8 {
    efNone = 0,
    efImage = 1,
    efText = 2,
    efPdf = 3,
};

// One song to be played.
struct MEDIA_FILE {
    qint32 id = 0;
    QString filename;
    TMediaFileType tipo = mftnone;
    TKarType KarType = ktNoKar;
    bool HaveChords = false;
    TExtraFile ExtraType = efNone;
    qint32 OvTone = 255; // 255 = keep the key of the song settings
    qint32 OvTempo = 0;  // percent; 0 = none
    qint32 OrigTempo = 0;
    QString title;
    QString singer;
    QString author;

    bool operator==(const MEDIA_FILE &) const = default;
};

// The label text of the current song when nothing is loaded.
inline constexpr char kNoSongText[] = "No song";
// The next-song label when no song follows.
inline constexpr char kStopText[] = "STOP";

extern MEDIA_FILE CurrentMedia;
extern MEDIA_FILE NextMedia;

// Stream handles. The song's own streams (its two slots, its second track, a
// package's tracks) belong to the song on stage (engine/player/playing_song.h).
extern AudioHandle MetronomeChannel;
inline constexpr int kMaxVmkTracks = 16;
extern AudioHandle BackSongChannel;
extern AudioHandle PreviewChannel;
extern std::array<AudioHandle, 8> SongSyncHandles;
// The active song stream as audio callbacks see it (the UI thread publishes
// SongChannels[SongChannelIndex] here): a callback of any other stream, such
// as the old song of a cross-fade, changes nothing.
extern std::atomic<AudioHandle> ActiveStreamForCallbacks;

// Flags; set from audio callbacks as well as the UI thread.
extern std::atomic<bool> SongEnded;
extern std::atomic<bool> EndOfSongPending;
extern std::atomic<bool> StartPaused;
extern std::atomic<bool> LoopSong;
extern std::atomic<bool> RandomNext;
extern std::atomic<bool> StopAfterFade;
extern std::atomic<bool> FadeStopActive;
extern std::atomic<bool> MetronomeOn;
extern std::atomic<bool> NearEndHandled;
extern std::atomic<bool> EventsFileLoaded;
extern std::atomic<bool> Mp3PlusLoaded;
extern std::atomic<bool> BackSongsEnabled;
extern std::atomic<bool> BackSongNowPlaying;
extern std::atomic<bool> BackSongsRestartPending;

// The next song's state: true when no song follows (the label reads "STOP").
extern bool NextIsStop;

// Values.
extern qint32 KeyShift;
extern qint32 SavedKeyShift;
extern qint32 SongVolume;
extern qint32 SecondTrackVolume;
extern qint32 StartPoint;
extern qint32 CueStartMs;
extern quint32 AudioStartOffset;
extern double TempoFactor;
extern quint32 SongSeconds;
extern std::atomic<qint32> CurrentTempoBpm;
extern qint32 OriginalTempoBpm;
extern QString TimeSignatureText;
extern std::atomic<qint32> BeatsPerBar;
extern std::atomic<qint32> BeatUnit;
extern std::atomic<qint32> TicksPerBeat;
extern std::atomic<qint32> MetronomeBar;
extern std::atomic<qint32> MetronomeBeat;
extern std::atomic<qint32> MetronomeNextTick;
extern qint32 SongsPlayedCount;
extern QString SongExtraFile;
extern QString YtbCurrentId;
extern qint32 MainChannelState;
extern double TempoGapSec;
extern std::array<qint32, 5> FadeInMs;
extern std::array<qint32, 5> FadeOutMs;

// A play-flag table indexed by song-list number -2 to 42. Indexes outside
// that range read false and writes to them are dropped.
class SongListFlags {
public:
    static constexpr int kFirst = -2;
    static constexpr int kLast = 42;
    bool get(int list) const;
    void set(int list, bool value);
    void clear() { flags_.fill(false); }

private:
    std::array<bool, kLast - kFirst + 1> flags_{};
};

extern SongListFlags ListStopSong;
extern SongListFlags ListRandomNext;
extern SongListFlags ListMelodyOff;
extern SongListFlags ListLoop;

// The songs played since start, by song id (0 to 20,000,000). Ids outside the
// range are ignored. An evening plays a few hundred songs: they are kept by
// id, not as a table of every possible id.
class PlayedSongSet {
public:
    static constexpr qint64 kBits = 20000001;
    void mark(qint64 id);
    bool isPlayed(qint64 id) const;
    void clear();

private:
    std::unordered_set<qint64> played_;
};

extern PlayedSongSet *PlayedSongBits;
void CreatePlayedSongBits();
void FreePlayedSongBits();

// Mask of multitrack flags: bit n of the mask gives the flag of track n,
// stored at element n (zeroBased) or n + 1. `count` is the array's length;
// flags that would land past it are not written.
void MaskToFlags(quint32 mask, bool *flags, int count, bool zeroBased);
quint32 FlagsToMask(const bool *flags, int count, bool zeroBased);

// CanDragSortSongList needs the current list; `currentSongList` is passed in.
bool CanDragSortSongList(int currentSongList);

// An empty MEDIA_FILE ("No song").
void ClearMediaFile(MEDIA_FILE &m);

// Puts the whole player state back to its start-up values (tests, shutdown).
void ResetPlayerState();
