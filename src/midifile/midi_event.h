#pragma once
// Plain records of the MIDI file model: one event of a file's event table,
// one tempo change, one note of a channel and a raw lyric.

#include <QByteArray>
#include <QString>

#include <vector>

// One event with its absolute position in ticks from the start of its track.
struct MFile2Events {
    quint8 Event = 0; // status byte; 0xFF meta, 0xF0/0xF7 system exclusive
    quint8 Data1 = 0; // first data byte; the meta type of a meta event
    quint8 Data2 = 0;
    QByteArray Msg; // data of a meta or system-exclusive event (for 0xF0 the closing 0xF7 included)
    quint32 Position = 0;
    quint16 Track = 0; // the track chunk it was read from (0 first); a writer's choice otherwise

    bool operator==(const MFile2Events &) const = default;
};

using MFile2EventTable = std::vector<MFile2Events>;

// One tempo change: its tick, its time in milliseconds and microseconds per quarter note.
struct TTempoData {
    quint32 TickPos = 0;
    quint32 TimePos = 0;
    quint32 Tempo = 0;

    bool operator==(const TTempoData &) const = default;
};

struct TRawLyric {
    qint32 Position = 0;
    QString Lyric;
};
using TRawLyrics = std::vector<TRawLyric>;

// One note of a channel, in milliseconds of song time.
struct TMidiNoteMark {
    quint32 StartMs = 0;
    quint32 DurationMs = 0;
    quint8 Pitch = 0;

    bool operator==(const TMidiNoteMark &) const = default;
};
