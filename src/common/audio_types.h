#pragma once
// The vocabulary the audio layer shares with the player state: handles of
// streams, channels, syncs and effects. Kept apart so that a user of the
// audio layer does not pull in the player's globals.

#include <QtGlobal>

// A handle of the audio layer (stream, channel, sync or effect); 0 = none.
using AudioHandle = quint32;
