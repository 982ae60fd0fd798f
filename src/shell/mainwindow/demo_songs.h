#pragma once
// The demo songs of the "Demo Songs" list: a small text source (title,
// tempo, and per lyric line its notes, syllables and chords) turned into a
// karaoke MIDI file with lyric and chord events by the project's own MIDI
// writer. The build's generator also renders it to an MP3 with the lyrics in
// a synchronised-text block.
//
// Thread: any (no shared state).

#include "midifile/midi_event.h"

#include <QList>
#include <QString>

struct DemoSongNote {
    int pitch = 60; // MIDI key
    int beats = 1;
    QString syllable; // as sung, with a blank after a word inside the line
};

struct DemoSongLine {
    QList<DemoSongNote> notes;
    QStringList chords; // one per half bar
};

struct DemoSong {
    QString title;
    QString author;
    int bpm = 100;
    QList<DemoSongLine> lines;
};

inline constexpr int kDemoTicksPerQuarter = 480;
// The melody's MIDI channel (0-based): the default melody channel.
inline constexpr int kDemoMelodyChannel = 3;
// Beats of drums before the first sung note.
inline constexpr int kDemoCountInBeats = 4;

// The source of the demo song shipped with the program (a resource).
QString DemoSongSource();

// Parses the source text; false with the reason in *error.
bool ParseDemoSong(const QString &text, DemoSong &song, QString *error = nullptr);

// The song's events in time order: tempo, time signature, programs, melody,
// chords, bass, drums, one lyric event per syllable (a "/" in front starts
// a new line) and one per chord (a leading "%").
MFile2EventTable BuildDemoSongEvents(const DemoSong &song);

// Writes the song as a format-0 karaoke MIDI file.
bool WriteDemoKar(const DemoSong &song, const QString &path, QString *error = nullptr);

// The file name of the song's files: its title without characters that are
// not letters, digits or blanks.
QString DemoSongBaseName(const DemoSong &song);
