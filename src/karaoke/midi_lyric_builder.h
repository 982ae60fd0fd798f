#pragma once
// Builds the lyric model from a MIDI song's lyric and text marks, with the
// conventions of karaoke MIDI files: "%" starts a chord, "@" an information
// line that is not shown, "/", "\", "<" or ">" or a line break at the start
// of an event begins a new line, a "/" or "\" at its end (blanks after it
// aside) is the line mark of the next event and shows nothing, a carriage
// return or line feed at its end ends the line after its syllable and a
// carriage return inside it splits it.
//
// Each pass (lyric events, then text events) reads one track: when its
// events lie in several tracks, the one holding the most of them (the lower
// track on a tie), so that the singers of a duet or credits in other tracks
// never mix into the lines. The "%" chords come from that track; the
// fallbacks that take chords from the other kind of event read every track.
//
// Files that write one syllable per event without blanks and mark a word
// that goes on with a trailing hyphen ("ac-" "ci-" "dent") get a blank after
// each word and no hyphen. Text events become chords only when they read as
// chord names. Lines longer than MaxLineChars are wrapped at a blank.
//
// Thread: any; it writes only the model it is given.

#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "midifile/midi_marks.h"

#include <QString>

#include <vector>

// What a build took from a file, for a writer that replaces it: the track
// of the pass that gave the lyrics (-1 when no pass ran) and the events
// (TMidiMark::event) read as syllables, line marks or chords by any pass.
// Information lines ("@") are not among them.
struct MidiLyricSources {
    int track = -1;
    std::vector<int> events;
};

// Replaces the model's lyrics and chords with the song's. Gives ktNoKar,
// ktLyrics (from lyric events) or ktText (from text events); haveChords,
// when given, is set true when chords were found (and left as it is when
// not); sources, when given, gets what the build read.
TKarType BuildMidiLyrics(LyricModel &model, const TMidiMarks &marks, bool *haveChords = nullptr,
                         MidiLyricSources *sources = nullptr);

// The reading and building pass: 0 when nothing was read, 1 (lyric events)
// or 2 (text events). lineCount, when given, gets the index of the last line
// made.
int ReadMidiLyricMarks(LyricModel &model, const TMidiMarks &marks, int *lineCount = nullptr,
                       MidiLyricSources *sources = nullptr);

// The lines of a model while a loader builds it: the line being filled,
// whether the line ended after the previous event and whether the previous
// event ended with a slash (a line mark for the next one).
struct LyricLineBuilder {
    LyricModel &model;
    int CurrentLine = 0;
    bool LineBreakPending = false;
    bool SlashPending = false;
};

// Applies one event's text to the line built so far: the new line and
// whether the line breaks before the event's text (the line ended after the
// previous event, or the event begins with a line mark or a line break). A
// line break at the end of the event sets LineBreakPending: the line ends
// after this event and the next one begins the new line. A slash at its end
// is dropped and sets SlashPending: the next event that adds text begins a
// new line as if it began with a slash (one that begins a line of its own
// takes no second break).
void AppendLyricSyllable(LyricLineBuilder &build, const QString &line, const QString &text, QString &newLine,
                         bool &lineBreak);

// Of the tracks named once per event of a kind, the one named most (the
// lower track on a tie); `none` when the list is empty. The lyrics of a pass
// come from that track alone, so the parts of a duet, or credits in other
// tracks, never mix with them.
int TrackHoldingMost(const std::vector<int> &eventTracks, int none);

// Rebuilds AudioMarks, AudioMarkCount and LineTexts so that no line grows
// past MaxLineChars where a blank allows a break, and gives the index of the
// last line. A model without marks is left as it is (0).
int WrapLyricLines(LyricModel &model);
