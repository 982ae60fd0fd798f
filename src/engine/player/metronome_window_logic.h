#pragma once
// The stand-alone metronome of the metronome window: a drum click on every
// beat from 40 to 240 beats per minute, in steps of 2. It plays a looping
// event-list stream of one beat (five events at 100 ticks per quarter,
// scaled so that four quarters last one beat) in the active song slot
// SongChannels[SongChannelIndex]: starting it stops and frees the song
// there, and the main timer and the next song start see it as the slot's
// stream. It is unrelated to the click that accompanies a MIDI song.
//
// The logic keeps its own handle: stop, close and the tempo rebuild act on
// the slot only while it still holds that handle, so a song started after
// the metronome is never stopped by it. A tempo change takes effect at the
// next beat: the loop's end sync posts to the UI thread, which rebuilds the
// stream there.
//
// Thread: UI thread (the end sync only posts).

#include "audio/midi/midi_api.h"
#include "common/audio_types.h"

#include <QtGlobal>

#include <vector>

inline constexpr quint32 kMetronomeMinBpm = 40;
inline constexpr quint32 kMetronomeMaxBpm = 240;
inline constexpr quint32 kMetronomeBpmStep = 2;
inline constexpr quint32 kMetronomeStartBpm = 120;
inline constexpr quint32 kMetronomeTicksPerQuarter = 100;
// The list spans four quarters of its scaled tempo: one beat.
inline constexpr quint32 kMetronomeLoopTicks = 400;

// Microseconds per quarter of the list's tempo: trunc(120 / bpm x 125,000).
quint32 MetronomeTempoParam(quint32 bpm);
// The five events of one beat at `bpm`.
std::vector<audio::MidiEvent> MetronomeEvents(quint32 bpm);

class TMetronomeLogic {
public:
    TMetronomeLogic();
    ~TMetronomeLogic();
    TMetronomeLogic(const TMetronomeLogic &) = delete;
    TMetronomeLogic &operator=(const TMetronomeLogic &) = delete;

    quint32 bpm() const { return bpm_; }
    bool tempoChanged() const { return tempoChanged_; }
    // The metronome's stream, 0 when it does not play.
    AudioHandle stream() const { return stream_; }

    // "-" and "+": two beats per minute less or more, within 40 to 240; the
    // new tempo is due at the next beat (also when the value stayed).
    void slower();
    void faster();

    // Frees the stream of the active slot (the song there stops), then
    // plays the metronome in it. False, with a message to the user, when
    // the stream cannot be made (the slot is then empty).
    bool start();
    // "STOP" and the window's close: the metronome stops; the slot is freed
    // only while it still holds the metronome.
    void stop();
    void close() { stop(); }

    // The loop of `ended` wrapped (posted by the end sync).
    void loopEnded(AudioHandle ended);

private:
    AudioHandle createStream(qint64 startTick);
    bool ownsSlot() const;

    quint32 bpm_ = kMetronomeStartBpm;
    bool tempoChanged_ = false;
    AudioHandle stream_ = 0;
};
