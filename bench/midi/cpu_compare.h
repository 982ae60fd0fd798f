#pragma once
// The processor time of playing a MIDI song through the audio layer against
// FluidSynth on the same song and SoundFont, in one run, the four in turn
// each round so a drift of the machine's speed touches them alike:
//  - ours, the song already analysed (its loudness kept from before);
//  - ours, a first start (the kept loudness removed, so the stream renders
//    the song a second time for its analysis, which is waited for);
//  - `fluidsynth -ni -F out.wav FONT SONG` as a whole process (its start
//    and its loading of the font included), from wait4's accounting;
//  - FluidSynth in this process with the font already loaded: a player and
//    the synthesiser's own float output, on this thread.
// Processor time is user plus system time; ours counts every thread of the
// process (the analysis worker and the synthesiser pool's rebuilds too).
//
// Thread: the caller's, which must be the only one using the audio layer.

#include <QString>

#include <vector>

namespace cpucompare {

struct Figures {
    double cpu = 0;  // seconds of user plus system time
    double wall = 0; // seconds
};

struct Round {
    Figures analysed;
    Figures firstStart;
    Figures process;
    Figures inProcess;
};

// `rounds` rounds of the four; empty when fluidsynth could not run (the
// reason on stderr). The audio layer's default font must be `font`.
std::vector<Round> compare(const QString &song, const QString &font, const QString &workDir, int rounds);

// The medians of the processor-time ratios, taken round by round.
struct Ratios {
    double process = 0;   // ours (analysed) / fluidsynth's process
    double inProcess = 0; // ours (analysed) / FluidSynth in process
    double firstProcess = 0;
    double firstInProcess = 0;
};

// Prints each figure's median (and its spread) and the ratios.
Ratios print(const std::vector<Round> &rounds);

} // namespace cpucompare
