#pragma once
// PortAudio, opened at its first use instead of linked: the start opens the
// default output through ALSA and lists no numbered output, and PortAudio
// pulls in JACK's client library and Berkeley DB. portaudio_library.cpp
// defines the PortAudio functions the program calls, each forwarding to the
// library's own, which the first call (Pa_Initialize, when the outputs are
// first listed) opens by the shared-object name the program was built for.
//
// Threads: any; the first call loads, under a lock, and later calls read the
// table without one (the render threads only write to streams opened after
// the load).

#include <QString>

namespace audio {

// "libportaudio.so.2".
QString portAudioLibraryName();

} // namespace audio
