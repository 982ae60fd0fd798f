#pragma once
// What the karaoke editor's MIDI save keeps of a song file and where its new
// lyric events go. The save owns only the events the lyric builder reads as
// the song's lyrics and chords (MidiLyricSources), the lyric events of the
// lyric track and the protected-lyric messages; every other event of every
// track is kept byte for byte in its track ("@" information, titles, track
// names, the texts and lyrics of other tracks, tempo, system exclusive), so
// the saved file reads back with the same lyric track and the same
// information. When the build read no lyrics, every lyric event is the
// editor's: none of them was shown.
//
// Thread: the thread that owns the file model.

#include "chords/audio_mark.h"
#include "midifile/midi_file.h"

#include <vector>

struct MidiLyricsPlan {
    quint16 format = 0;                // the format written: the file's, format 1 for several tracks
    std::vector<TMidiTrackOut> tracks; // the kept events of every track, each End-of-Track as its endTick
    int lyricTrack = 0;                // the track that gets the new lyric and chord events
    bool keptUtf8Texts = false;        // kept lyric or text events hold UTF-8 beyond ASCII
    bool keptAnsiTexts = false;        // kept lyric or text events hold bytes that are no UTF-8
};

// The plan for a file read whole (its table in file order, as read).
MidiLyricsPlan PlanMidiLyricsSave(const TMidiFile2 &midi);

// Rewrites the kept lyric and text events that are no UTF-8 from
// Windows-1252 to UTF-8, so that a file saved with UTF-8 lyrics reads as
// one encoding and those texts keep their letters.
void ConvertKeptTextsToUtf8(MidiLyricsPlan &plan);

// Adds a lyric event for every non-empty lyric ("\n" written as "\r") and a
// "%" lyric event for every non-empty chord to the lyric track, at the ticks
// of their times, and sorts that track by tick: at one tick the kept events
// first, then the lyrics, then the chords.
void AddEditorLyrics(MidiLyricsPlan &plan, const TMidiFile2 &midi, const std::vector<TLyricMark> &lyrics,
                     const std::vector<TLyricMark> &chords, bool utf8);
