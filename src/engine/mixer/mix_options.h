#pragma once
// The options that code running at mix time reads (the MIDI event syncs and
// the metronome), published to it as atomics.
//
// Threads: the UI thread owns the option globals and calls
// PublishMixOptions() after changing any of these (installing a song's syncs
// and aligning the metronome publish too); mix-time code reads only
// MixOptionsNow(), never the globals.

#include <QtGlobal>

struct MixOptions {
    bool useVse = false;        // USE_VSE: the built-in synthesiser plays
    bool useSoundRemap = false; // USE_SOUND_REMAP
    bool useAutoMfx = false;    // USE_AUTO_MFX
    qint16 vseDrumFxMode = 0;   // VSE_DRUMFX_MODE
    quint32 mainVolume = 0;     // MAIN_VOLUME, percent
    qint16 finePitch = 0;       // FINE_PITCH, cents
};

// Copies the option globals for mix-time readers (UI thread).
void PublishMixOptions();
// The last published values; lock-free, any thread.
MixOptions MixOptionsNow();
