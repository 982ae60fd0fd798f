#pragma once
// Builds the lyric model from a MIDI song's lyric and text marks, with the
// conventions of karaoke MIDI files: "%" starts a chord, "@" an information
// line that is not shown, "/", "\", "<" or ">" or a line break at the start
// of an event begins a new line, a carriage return or line feed at its end
// ends the line after its syllable and a carriage return inside it splits
// it. Files that write one syllable per event without blanks and mark a word
// that goes on with a trailing hyphen ("ac-" "ci-" "dent") get a blank after
// each word and no hyphen. Text events become chords only when they read as
// chord names. Lines longer than MaxLineChars are wrapped at a blank.
//
// Thread: UI thread (it writes the lyric model).

#include "common/player_state.h"
#include "midifile/midi_marks.h"

#include <QString>

// The playback syncs of a MIDI song's stream that the song start keeps in
// step with the lyrics. The engine implements it over the audio layer's MIDI
// stream: removeSongSyncs removes the syncs whose handles were kept from the
// previous song; installSongSyncs installs the mix-time MIDI event syncs for
// note events (type 1), program events (2), tempo events (62) and type 0, and
// the time-signature mark sync (mark type 4), and keeps their handles.
class MidiSongSyncs {
public:
    virtual ~MidiSongSyncs() = default;
    virtual void removeSongSyncs(AudioHandle stream) = 0;
    virtual void installSongSyncs(AudioHandle stream) = 0;
};

// Replaces the lyric model with the song's lyrics and chords; the stream is
// the one in SongChannels[SongChannelIndex]. syncs may be null (no stream).
// Gives ktNoKar, ktLyrics (from lyric events) or ktText (from text events).
TKarType BuildMidiLyrics(const TMidiMarks &marks, MidiSongSyncs *syncs);

// The reading and building pass: 0 when nothing was read, 1 (lyric events)
// or 2 (text events).
int ReadMidiLyricMarks(const TMidiMarks &marks);

// Applies one event's text to the line built so far: the new line and
// whether the line breaks before the event's text (the line ended after the
// previous event, or the event begins with a line mark or a line break). A
// line break at the end of the event sets LineBreakPending: the line ends
// after this event and the next one begins the new line.
void AppendLyricSyllable(const QString &line, const QString &text, QString &newLine, bool &lineBreak);

// Rebuilds AudioMarks, AudioMarkCount, LineTexts and CurrentLine so that no
// line grows past MaxLineChars where a blank allows a break.
void WrapLyricLines();
