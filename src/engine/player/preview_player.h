#pragma once
// The pre-listening (cue) player: while one song plays to the audience, the
// operator hears the announced next song (NextMedia) on its own stream,
// PreviewChannel, routed to output CUE_OUT, in the key it will be sung in,
// and picks the point it will start from: CueStartMs, which the next start
// of that song consumes. Every seek target is clamped to the stream (0 and
// its length; a stream of unknown length has no upper clamp).
//
// Thread: UI thread.

#include <QString>

// The caption of no cue point.
inline constexpr char kNoCueText[] = "NO CUE";

// A position in whole milliseconds as "mm:ss:mmm" (minutes, seconds within
// the minute, milliseconds within the second); negative reads as 0.
QString FormatCueTime(qint64 ms);

// (Re)opens the next song on PreviewChannel and plays it, from startMs when
// that is 1 or more. A file that cannot be opened leaves PreviewChannel 0.
void OpenPreviewStream(qint32 startMs);
void FreePreviewStream();
// Opens when stopped, pauses when playing, resumes when paused; the stream
// state afterwards (0 stopped, 1 playing, 3 paused).
int TogglePreviewPlayPause();
// CueStartMs := the pre-listening position, or 0 with `clear` or when the
// stream is missing or stopped; the caption shows it ("NO CUE" for 0).
void SetCueFromPreview(bool clear, QString &caption);
// Moves the pre-listening position by `deltaSeconds`, at least to 0 and at
// most to 0.1 s before the end.
void SeekPreview(qint32 deltaSeconds);
// Plays the pre-listening stream from CueStartMs (when there is a cue).
void PlayPreviewFromCue();
// CueStartMs to the next multiple of |stepMs| above (step > 0) or below
// (step < 0) it, within 0 and the song's length, and the pre-listening
// position with it. Without a stream the cue is cleared.
void MoveCue(qint32 stepMs, QString &caption);
// The pre-listening position for the main timer: "00:00:000" while the
// stream is not active.
QString PreviewTimeText();
