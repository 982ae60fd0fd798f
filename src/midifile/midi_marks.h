#pragma once
// The timed text marks of a MIDI file: its lyric (FF 05), text (FF 01) and
// time-signature (FF 58) events, each kind merged over all tracks by tick
// (events at one tick keep their file order), timed in milliseconds of song
// time by the file's tempo map, the same conversion the player uses. Each
// mark keeps its track and the index of its event in the file's table as it
// stood when the marks were made.
//
// Lyric and text events whose bytes are no text (IsMidiMarkText) are dropped:
// they make no mark and take no part in the choice of the encoding. The
// other texts are decoded once for the whole file: UTF-8 when every one of
// them is valid UTF-8, else Windows-1252. A text ends at its first NUL byte.
// A time-signature mark reads "N/D C B" (numerator, denominator, MIDI clocks
// per click, 32nd notes per quarter).
//
// A value type, built on the thread that owns the file model.

#include "midifile/midi_file.h"

#include <QString>

#include <vector>

// The mark types, numbered as the audio layer numbers them.
enum TMidiMarkType : int {
    mmLyric = 2,
    mmText = 3,
    mmTimeSig = 4,
};

struct TMidiMark {
    quint32 tick = 0;
    quint32 pos = 0; // milliseconds of song time
    QString text;
    int track = 0;  // the track chunk of its event
    int event = -1; // the index of its event in the file's event table
};

// True when the bytes of a lyric or text event can be a text: no control
// byte other than tab, line feed and carriage return, and no DEL. NUL bytes
// are allowed (the text ends at the first; what follows it is held to the
// same rule). Binary data stored in such events is caught, while a text in
// UTF-8, Windows-1252 or any other ASCII-based encoding passes whatever its
// letters: bytes from 0x80 up are never judged.
bool IsMidiMarkText(const QByteArray &bytes);

class TMidiMarks {
public:
    TMidiMarks() = default;
    explicit TMidiMarks(const TMidiFile2 &file);

    int count(TMidiMarkType type) const;
    // The mark of that index; null when there is none.
    const TMidiMark *mark(TMidiMarkType type, int index) const;
    const std::vector<TMidiMark> &marks(TMidiMarkType type) const;
    // True when the texts were decoded as UTF-8.
    bool isUtf8() const { return utf8_; }

private:
    std::vector<TMidiMark> lyrics_;
    std::vector<TMidiMark> texts_;
    std::vector<TMidiMark> timeSigs_;
    bool utf8_ = true;
};
