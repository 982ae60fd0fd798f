#pragma once
// What a MIDI stream plays: the events of a file (or of an event list) turned
// into typed events merged over all tracks by tick, the tempo map that times
// them, the marks and the length. Built once when the stream is created,
// never changed after, so the stream's render thread reads it without a lock.
//
// Controller numbers become their event types (bank, volume, pan, ...);
// the GM, GM2, XG and GS reset messages become system events and the GS
// rhythm-part message a drums event.

#include "audio/midi/midi_api.h"
#include "midifile/midi_file.h"
#include "midifile/midi_tempo_map.h"

#include <QString>

#include <array>
#include <vector>

namespace audio::midi {

struct SeqEvent {
    quint32 tick = 0;
    quint32 type = 0;
    quint32 param = 0;
    quint8 chan = 0;
    quint16 track = 0;
};

struct SeqMark {
    quint32 tick = 0;
    int track = 0;
    QString text;
};

// A mark in the play order, for the mark syncs.
struct SeqMarkRef {
    quint32 tick = 0;
    quint32 type = 0;
    quint32 index = 0;
};

class MidiSequence {
public:
    // From a read file model.
    static MidiSequence fromFile(const TMidiFile2 &file);
    // From an event list at `ppqn` ticks per quarter note.
    static MidiSequence fromEvents(const std::vector<MidiEvent> &events, quint32 ppqn);

    // A single channel message as the sequencer plays it (also for tests):
    // appends 0 or 1 events to `out`. `rpn` holds each channel's selected
    // registered parameter (MSB << 7 | LSB, 0x3FFF none).
    static void translateChannelMessage(quint8 status, quint8 d1, quint8 d2, quint32 tick, quint16 track,
                                        std::array<quint16, 16> &rpn, std::vector<SeqEvent> &out);
    // A system-exclusive message (the bytes after F0); false when it is none
    // of the messages the sequencer knows.
    static bool translateSysEx(const QByteArray &msg, quint32 tick, quint16 track, SeqEvent &out);

    std::vector<SeqEvent> events;
    TMidiTempoMap tempoMap;
    quint32 ppqn = 0;
    quint32 lengthTicks = 0;
    int trackCount = 0;
    // Marks by type: marker (0), lyric (2), text (3), time signature (4).
    std::array<std::vector<SeqMark>, 5> marks;
    std::vector<SeqMarkRef> markOrder;
};

} // namespace audio::midi
