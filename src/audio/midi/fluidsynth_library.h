#pragma once
// FluidSynth, opened at its first use instead of linked: the start, which
// makes no synthesiser before the main window shows, loads neither it nor the
// forty libraries it pulls in (its audio drivers, file formats and shell).
// fluidsynth_library.cpp defines the FluidSynth functions the program calls,
// each forwarding to the library's own, which the first call opens by the
// shared-object name of the version the program was built against.
//
// Threads: any; the first call loads, under a lock, and later calls read the
// table without one (the render threads only call it once synthesisers exist).

#include <QString>

namespace audio::midi {

// "libfluidsynth.so.3".
QString fluidsynthLibraryName();
// Opens the library when it is not open yet; false (and one log line naming
// it) when it cannot be opened, after which every FluidSynth call fails as
// FluidSynth fails (a null synthesiser or settings, FLUID_FAILED).
bool fluidsynthAvailable();

} // namespace audio::midi
