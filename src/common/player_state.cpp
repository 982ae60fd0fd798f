/*
 * Defines the player's shared variables with their start-up values, together with the
 * bounds-checked flag tables, the set of played songs and the conversion between track masks and
 * flag arrays. ResetPlayerState writes the start-up values a second time by hand, so a new
 * variable or a changed default has to be entered in both places. PlayedSongBits is the one heap
 * object here: CreatePlayedSongBits makes it, and FreePlayedSongBits or a full reset removes it.
 */
#include "common/player_state.h"

#include "common/options.h"

MEDIA_FILE CurrentMedia;
MEDIA_FILE NextMedia;

AudioHandle MetronomeChannel = 0;
AudioHandle BackSongChannel = 0;
AudioHandle PreviewChannel = 0;
std::array<AudioHandle, 8> SongSyncHandles{};
std::atomic<AudioHandle> ActiveStreamForCallbacks{0};

std::atomic<bool> SongEnded{false};
std::atomic<bool> EndOfSongPending{false};
std::atomic<bool> StartPaused{false};
std::atomic<bool> LoopSong{false};
std::atomic<bool> RandomNext{false};
std::atomic<bool> StopAfterFade{false};
std::atomic<bool> FadeStopActive{false};
std::atomic<bool> MetronomeOn{false};
std::atomic<bool> NearEndHandled{false};
std::atomic<bool> EventsFileLoaded{false};
std::atomic<bool> Mp3PlusLoaded{false};
std::atomic<bool> BackSongsEnabled{false};
std::atomic<bool> BackSongNowPlaying{false};
std::atomic<bool> BackSongsRestartPending{false};

// Starts true to agree with the empty NextMedia.
bool NextIsStop = true;

qint32 KeyShift = 0;
qint32 SavedKeyShift = 0;
qint32 SongVolume = 100;
qint32 SecondTrackVolume = 100;
qint32 StartPoint = 0;
qint32 CueStartMs = 0;
quint32 AudioStartOffset = 0;
double TempoFactor = 1.0;
quint32 SongSeconds = 0;
std::atomic<qint32> CurrentTempoBpm{120};
qint32 OriginalTempoBpm = 120;
QString TimeSignatureText;
// Separate atomics: a callback that reads during a change of time signature may see the new value
// of one and the old value of the other.
std::atomic<qint32> BeatsPerBar{4};
std::atomic<qint32> BeatUnit{4};
std::atomic<qint32> TicksPerBeat{120};
std::atomic<qint32> MetronomeBar{0};
std::atomic<qint32> MetronomeBeat{0};
std::atomic<qint32> MetronomeNextTick{0};
qint32 SongsPlayedCount = 0;
QString SongExtraFile;
QString YtbCurrentId;
qint32 MainChannelState = 0;
double TempoGapSec = 0.0;
std::array<qint32, 5> FadeInMs{};
std::array<qint32, 5> FadeOutMs{};

SongListFlags ListStopSong;
SongListFlags ListRandomNext;
SongListFlags ListMelodyOff;
SongListFlags ListLoop;

// Null until CreatePlayedSongBits runs and again after FreePlayedSongBits.
PlayedSongSet *PlayedSongBits = nullptr;

bool SongListFlags::get(int list) const
{
    if (list < kFirst || list > kLast)
        return false;
    // Shifts the list number to an array index: -2 gives 0, 0 gives 2 and 42 gives 44, the last of
    // 45 elements.
    return flags_[static_cast<size_t>(list - kFirst)];
}

void SongListFlags::set(int list, bool value)
{
    // Checked before the cast, which would turn a negative difference into a huge index.
    if (list < kFirst || list > kLast)
        return;
    flags_[static_cast<size_t>(list - kFirst)] = value;
}

void PlayedSongSet::mark(qint64 id)
{
    // kBits is one more than the highest id, so 20,000,000 is still accepted.
    if (id < 0 || id >= kBits)
        return;
    played_.insert(id);
}

bool PlayedSongSet::isPlayed(qint64 id) const
{
    if (id < 0 || id >= kBits)
        return false;
    return played_.count(id) > 0;
}

void PlayedSongSet::clear()
{
    played_.clear();
}

void CreatePlayedSongBits()
{
    // Starts with an empty set even when one exists: the old marks are lost and pointers copied
    // from PlayedSongBits become invalid.
    delete PlayedSongBits;
    PlayedSongBits = new PlayedSongSet;
}

void FreePlayedSongBits()
{
    delete PlayedSongBits;
    PlayedSongBits = nullptr;
}

// Takes the bits off from the highest down. Once the higher ones are subtracted, the rest is at
// least `bit` exactly when that bit is set: 5 gives track 2, leaves 1, skips track 1 and gives
// track 0. This relies on a mask below 65536.
void MaskToFlags(quint32 mask, bool *flags, int count, bool zeroBased)
{
    for (int n = 15; n >= 0; --n) {
        const quint32 bit = quint32(1) << n;
        const bool on = mask >= bit;
        if (on)
            mask -= bit;
        // One-based arrays keep element 0 untouched and need 17 elements to hold track 15.
        const int index = zeroBased ? n : n + 1;
        if (flags && index >= 0 && index < count)
            flags[index] = on;
    }
}

// The reverse of MaskToFlags: one-based flags at elements 1 and 3 give 1 + 4 = 5. Elements past
// `count`, or a null array, read as off.
quint32 FlagsToMask(const bool *flags, int count, bool zeroBased)
{
    quint32 mask = 0;
    for (int i = 0; i <= 15; ++i) {
        const int index = zeroBased ? i : i + 1;
        if (flags && index < count && flags[index])
            mask += quint32(1) << i;
    }
    return mask;
}

bool CanDragSortSongList(int currentSongList)
{
    if (DISABLE_SONGLIST_DRAGSORT)
        return false;
    // Narrower than the flag tables: lists -2, -1 and 40 to 42 have flags but cannot be sorted by
    // dragging.
    return currentSongList >= 0 && currentSongList <= 39;
}

void ClearMediaFile(MEDIA_FILE &m)
{
    // Assigning a fresh object brings back the member defaults, some of which are not zero, such
    // as OvTone 255 and the type mftnone.
    m = MEDIA_FILE();
}

void ResetPlayerState()
{
    ClearMediaFile(CurrentMedia);
    ClearMediaFile(NextMedia);
    // The handles are just forgotten here; no stream is stopped or freed.
    MetronomeChannel = 0;
    BackSongChannel = PreviewChannel = 0;
    SongSyncHandles.fill(0);
    ActiveStreamForCallbacks = 0;
    // Each flag is stored on its own, so a callback running meanwhile can see a partly reset
    // state.
    for (std::atomic<bool> *f :
         {&SongEnded, &EndOfSongPending, &StartPaused, &LoopSong, &RandomNext, &StopAfterFade,
          &FadeStopActive, &MetronomeOn, &NearEndHandled, &EventsFileLoaded, &Mp3PlusLoaded,
          &BackSongsEnabled, &BackSongNowPlaying, &BackSongsRestartPending})
        f->store(false);
    NextIsStop = true;
    KeyShift = SavedKeyShift = 0;
    SongVolume = SecondTrackVolume = 100;
    StartPoint = CueStartMs = 0;
    AudioStartOffset = 0;
    TempoFactor = 1.0;
    SongSeconds = 0;
    CurrentTempoBpm = 120;
    OriginalTempoBpm = 120;
    TimeSignatureText.clear();
    BeatsPerBar = 4;
    BeatUnit = 4;
    TicksPerBeat = 120;
    MetronomeBar = MetronomeBeat = MetronomeNextTick = 0;
    SongsPlayedCount = 0;
    SongExtraFile.clear();
    YtbCurrentId.clear();
    MainChannelState = 0;
    TempoGapSec = 0.0;
    FadeInMs.fill(0);
    FadeOutMs.fill(0);
    ListStopSong.clear();
    ListRandomNext.clear();
    ListMelodyOff.clear();
    ListLoop.clear();
    FreePlayedSongBits();
}
