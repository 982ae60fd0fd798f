#pragma once
// How FluidSynth's font loader reads our fonts: the registry's fonts from
// memory by their loader name, other names as files. A read goes in slices,
// and every read fails while font reads are abandoned, so a whole-font load
// under way (a hidden synthesiser keeping a font's samples, a synthesiser
// made ahead) gives up within a slice instead of running to its end.
//
// Threads: any thread except a render thread (loads never run there).

#include <atomic>
#include <functional>

typedef struct _fluid_synth_t fluid_synth_t;

namespace audio::midi {

// The loader names of the registry's fonts: this prefix and the font's id.
inline constexpr char kMemoryFontPrefix[] = "vonlira-font:";

// Gives the synthesiser's font loader our reads (call before it loads a font).
void installFontReads(fluid_synth_t *synth);

// While at least one of these lives, every font read fails: the program's
// end abandons the loads under way on the background threads.
class AbandonedFontReads {
public:
    AbandonedFontReads();
    ~AbandonedFontReads();
    AbandonedFontReads(const AbandonedFontReads &) = delete;
    AbandonedFontReads &operator=(const AbandonedFontReads &) = delete;
};

bool fontReadsAbandoned();

// Called before each slice a font read takes (once the read may go on), on
// the loading thread: tests hold a load there. An empty function removes it.
void setFontReadWatchForTests(std::function<void()> watch);

} // namespace audio::midi
