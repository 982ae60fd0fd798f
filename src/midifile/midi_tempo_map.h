#pragma once
// The tempo map of one MIDI file and the one conversion between ticks and
// milliseconds of song time. Everything that times a MIDI song (the file
// model's Tick2TimePos/Time2TickPos, the lyric and text marks, the sequencer
// that plays the file) converts through a TMidiTempoMap, so what is shown and
// what is heard can never drift apart: the rounded millisecond of a tick is
// always round-half-even(tickToMsExact(tick)).
//
// A value type: built once from a file's tempo events, never changed after,
// so a copy may be handed to another thread.

#include "midifile/midi_event.h"

#include <vector>

class TMidiTempoMap {
public:
    static constexpr quint32 kDefaultTempo = 500000; // microseconds per quarter note before any tempo event

    TMidiTempoMap() = default;

    // division: the header's division word. tempoEvents: (tick, tempo) in
    // file order; they are sorted by tick (stably) and at one tick the last
    // one wins. lengthTicks: the song's length in ticks.
    static TMidiTempoMap build(quint16 division, std::vector<TTempoData> tempoEvents, quint32 lengthTicks);

    // Ticks per quarter note (ticks per second with an SMPTE division); 0 when
    // the division word gives none.
    static quint16 ticksOfDivision(quint16 division);
    static bool isSmpteDivision(quint16 division) { return (division & 0x8000) != 0; }

    bool isSmpte() const { return smpte_; }
    quint16 ticksPerUnit() const { return ticks_; }
    // The map's entries sorted by tick; one entry (0, 0, 500,000) when the
    // file has no tempo event.
    const std::vector<TTempoData> &entries() const { return entries_; }
    quint32 lengthMs() const { return lengthMs_; }

    // Milliseconds of song time at a tick, unrounded (for the sequencer's
    // sample clock) and rounded half to even (for marks and the file model).
    double tickToMsExact(double tick) const;
    quint32 tickToMs(quint32 tick) const;
    // The reverse.
    double msToTickExact(double ms) const;
    quint32 msToTick(quint32 ms) const;

    // Round half to even into 0..UINT32_MAX.
    static quint32 roundToU32(double value);

private:
    bool smpte_ = false;
    quint16 ticks_ = 0;
    std::vector<TTempoData> entries_;
    quint32 lengthMs_ = 0;
};
