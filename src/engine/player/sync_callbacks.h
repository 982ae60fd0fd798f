#pragma once
// The syncs of the song stream: end of song, end of a volume slide, the
// metronome clock (a self-re-arming one-shot tick sync), the time signature
// and the system-event filter of MIDI songs; and the lyric re-sync after a
// MIDI start or seek.
//
// Threads: the *Sync functions are audio-layer callbacks (the sync thread,
// or the render thread for mix-time syncs). They never touch the player's
// QString state or the view: they read and write only atomics, call the
// audio layer, and post every other step to the UI thread (PostToPlayer),
// which runs the steps in order. A callback of a stream that is not the
// active song stream (the old song of a cross-fade) changes no shared state
// and sends no metronome note. Everything else runs on the UI thread.

#include "common/player_state.h"

#include <QString>

#include <atomic>
#include <functional>

// Audio-layer callbacks.
void SongEndSync(AudioHandle sync, AudioHandle channel, quint32 data, void *user);
void SlideEndSync(AudioHandle sync, AudioHandle channel, quint32 data, void *user);
void MetronomeTickSync(AudioHandle sync, AudioHandle channel, quint32 data, void *user);
void TimeSignatureSync(AudioHandle sync, AudioHandle channel, quint32 data, void *user);

// The UI-thread halves of the end and slide callbacks (called through
// PostToPlayer).
void HandleSongEnd(AudioHandle channel);
void HandleSlideEnd(AudioHandle channel, quint32 attrib);
// A stream faded out by NextSongWithFade: when its volume slide ends it is
// stopped, and freed unless it is still the active song stream.
void MarkFadingOut(AudioHandle stream);
void ForgetFadingOut(AudioHandle stream);
// The end of a fade-out (also called at once when the slide could not start).
void HandleFadeOutEnd(AudioHandle stream);

// The metronome's tick sync on the active stream (SongSyncHandles[6]). The
// callback re-arms it, so it is kept here as an atomic.
extern std::atomic<AudioHandle> MetronomeSyncHandle;
// Re-arms the metronome clock at the next beat of the active stream. At
// tick 0 the next beat is tick 0 itself, so the first beat is accented.
void AlignMetronome();
// The beat at or after `tick` for beats of `ticksPerBeat` (0 at tick 0).
quint32 NextBeatTick(quint32 tick, quint32 ticksPerBeat);

// Parses a time-signature mark "N/D ..." into TimeSignatureText, BeatsPerBar
// and BeatUnit; a text that does not parse (or a 0 in it) gives "N/D", 4, 4.
void ParseTimeSignature(const QString &mark);

// Resets the sung part of the current line; the main timer rebuilds it from
// the lyric model on its next tick.
void RebuildSungText(qint64 position);
// Rebuilds the sung text one second later on the UI thread.
void ThreadKarReSync();
// Schedules `step` on the UI thread after `ms` (a single-shot timer). Tests
// install their own clock; null restores the timer.
using ReSyncScheduler = std::function<void(int ms, std::function<void()> step)>;
void SetReSyncScheduler(ReSyncScheduler scheduler);
