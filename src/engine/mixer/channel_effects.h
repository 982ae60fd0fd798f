#pragma once
// The per-channel insert effects of the built-in synthesiser: 25 types
// (distortions, flangers, compressors, equalisers), the automatic choice of
// a type from a channel's instrument, and the effect each MIDI channel's
// sub-stream carries.
//
// Each channel of a song stream gets one ChannelEffectSlot in its
// sub-stream's DSP slot, installed on the UI thread the first time the
// channel is given a type. From then on a type change only stores the
// wanted type (an atomic); the slot switches to it inside the render pull,
// from parameters prepared at start-up, without locks or allocation. So
// the mixer's mix-time program-change sync, the sync thread and the UI
// thread may all change a channel's type.
//
// Threads: MfxNames, MfxAutoType, ApplyChannelMfx and RemoveChannelMfx on
// any thread (ApplyChannelMfx installs a slot only outside the render pull;
// inside it, a channel without a slot keeps none until the next call from
// another thread). InitMfxTable on the UI thread at start-up.

#include "common/audio_types.h"

#include <QString>

inline constexpr int kMfxTypeCount = 25;

// The display name of a type; a type outside 0..24 reads as 0 ("No Mfx").
QString MfxNames(int type);

// Fills the automatic table (start-up, once; later calls change nothing).
void InitMfxTable();
// The automatic type of an instrument; 0 for a program or bank outside
// 0..127 (a program of 255 means "none").
int MfxAutoType(int program, int bank);

// Puts `type` on MIDI channel `channel` (0..15) of `stream`. A type outside
// 0..24 is 0 (the effect is removed). The combined types 18-21 have no
// settings of their own: they remove the previous effect.
void ApplyChannelMfx(AudioHandle stream, int channel, int type);
// Removes the effect of `channel` (its type becomes 0).
void RemoveChannelMfx(AudioHandle stream, int channel);
// The type a channel of `stream` now carries (0 without a slot).
int ChannelMfxType(AudioHandle stream, int channel);

// The mixer's automatic choice: ChannelMfx of the channel from its program
// and bank, applied to the channel (installed with SetAutoMfxHandler by
// InstallChannelEffects; never on channel 9).
void AutoChannelMfx(AudioHandle stream, int channel);
// Fills the table and installs AutoChannelMfx in the mixer (start-up).
void InstallChannelEffects();
