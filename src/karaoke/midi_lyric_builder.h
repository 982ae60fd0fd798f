#pragma once
// Builds the lyric model from a MIDI song's lyric and text marks, with the
// conventions of karaoke MIDI files: "%" starts a chord, "@" an information
// line that is not shown, "/", "\", "<" or ">" at the start of an event
// begins a new line, a carriage return or line feed at its end ends the line
// and one inside it splits it. Lines longer than MaxLineChars are wrapped at
// a blank.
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
// whether the event breaks the line.
void AppendLyricSyllable(const QString &line, const QString &text, QString &newLine, bool &lineBreak);

// Rebuilds AudioMarks, AudioMarkCount, LineTexts and CurrentLine so that no
// line grows past MaxLineChars where a blank allows a break.
void WrapLyricLines();
