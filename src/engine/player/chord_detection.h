#pragma once
// Chord detection for a loaded MIDI song stream: reads the stream's note
// starts and time signatures (in song time, so their milliseconds match the
// lyrics), runs TChordDetector on them and fills the song's chord table.
// The song start calls DetectSongChords through SetChordDetector for MIDI
// and KAR songs without chords of their own.
//
// Thread: UI thread (the song start), on a stream that is loaded but not yet
// playing.

#include "chords/chord_detector.h"
#include "chords/chord_marks.h"
#include "common/audio_types.h"

#include <stdexcept>
#include <vector>

// A stream the detector cannot read (no stream, no tick resolution).
class EChordDetectorBassError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stream's ticks per quarter note, rounded; 480 when not above 0.
// Throws EChordDetectorBassError when the stream has none to read.
int GetStreamPpqn(AudioHandle stream);

// The note starts (velocity above 0) of every track of the stream.
void AddStreamNotes(TChordDetector &detector, AudioHandle stream);
// The time signatures of every track of the stream.
void AddStreamTimeSignatures(TChordDetector &detector, AudioHandle stream);

// The chords of a stream with the default options.
std::vector<TChordEvent> DetectStreamChords(AudioHandle stream);
// Throws EChordDetectorBassError for stream 0, else DetectStreamChordsWith.
std::vector<TChordEvent> DetectStreamChordsChecked(AudioHandle stream, const TChordDetectorOptions &options);
std::vector<TChordEvent> DetectStreamChordsWith(AudioHandle stream, const TChordDetectorOptions &options);

// Clears the track's ChordMarks and fills it with the stream's chords (at
// most the table's size); the number written. A stream that cannot be read
// gives 0. ChordMarkCount is the caller's to set.
int DetectSongChords(AudioHandle stream, ChordTrack &track);

// Installs DetectSongChords as the song start's chord detector.
void InstallChordDetector();
