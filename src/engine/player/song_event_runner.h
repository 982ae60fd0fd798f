#pragma once
// Runs the playing song's timed events (library/song_events.h) on the
// player: key changes, pictures, texts and PDFs through PlayerView, PDF
// pages, removing the shown document, and the song volume.
//
// Thread: UI thread (the main timer's tick).

#include <QtGlobal>

// Runs the events that became due at `posMs`, in time order.
void RunDueEvents(qint64 posMs);
// Runs the event at 1-based position `index` (nothing for 0 or less, or past
// the end). Its number is clamped to its type's range; a type outside 0..4
// does nothing.
void RunEvent(int index);
