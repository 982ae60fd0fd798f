#pragma once
// The named positions of the current song (intro, verse, chorus, ...) that
// the function-key panel jumps to, filled when the song starts from one
// source: the marker events of a MIDI file, the marker fields of a
// multitrack package's header, or the markers block of the synchronised-text
// data ("<VL5LOCAT>" ... "/<VL5LOCAT>": time|name|time|name|...).
//
// Thread: UI thread; PendingMarkerJump and PendingMarkerJumpMs are also read
// and cleared by the metronome's tick callback.

#include "chords/audio_mark.h"
#include "karaoke/lyric_model.h"

#include <QString>

#include <array>
#include <atomic>

class TMidiFile2;
struct VMK_HEADER;

inline constexpr int kMarkerSlotCount = 16;
inline constexpr int kMaxMidiMarkers = 16;
inline constexpr int kMaxListedMarkers = 10;
inline constexpr int kMarkerNameChars = 16;

// Loaded markers packed to the front in source order; pos in milliseconds.
extern std::array<AUDIO_MARK, kMarkerSlotCount> MarkerSlots;
extern quint32 MarkerCount;
// Marker keys jump at the next bar start (MIDI songs) instead of at once.
extern bool MarkerJumpOnBar;
// 1-based slot waiting for the next bar start (0: none), and its time.
extern std::atomic<qint32> PendingMarkerJump;
extern std::atomic<quint32> PendingMarkerJumpMs;

// Asks for a jump to slot `slot` (0-based) at the next bar start.
void SetPendingMarkerJump(int slot);

void ClearMarkers();
// Marker events (FF 06) of the song's MIDI file in tick order, at most 16,
// names cut to 16 characters; returns the count.
quint32 LoadMidiMarkers(const TMidiFile2 &file);
// The used marker fields (position above 0) of a package header, in order.
quint32 LoadHeaderMarkers(const VMK_HEADER &header);
// The markers block of the song's synchronised-text data.
quint32 LoadVtxMarkers(const SongTextFiles &song);
// Fills the slots from the text between the markers block's tags: pairs of
// a decimal time and a name, at most 10; pairs with a time of 0 or less (or
// not a number) are skipped. Returns the count.
quint32 ParseVtxMarkers(const QString &blockText);
