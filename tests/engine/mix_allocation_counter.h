#pragma once
// Counts the heap allocations made while the audio layer mixes, for the
// tests that prove the render thread never allocates.
//
// The sanitizer runtimes (address and thread) call a hook on every malloc,
// new and realloc, whoever makes it (our code, Qt or FluidSynth). What
// happens inside FluidSynth's own render call is counted apart: the
// allocations of its OpenMP runtime are the library's, not ours. Without a
// sanitizer there is no hook and the tests that need one skip.

#include "audio/audio_api.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VONLIRA_HAVE_ALLOCATION_HOOK 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace mixalloc {

struct Counts {
    std::atomic<bool> counting{false};
    std::atomic<int> mixing{0};
    std::atomic<int> synthesising{0};
};

inline Counts &counts()
{
    static Counts c;
    return c;
}

#ifdef VONLIRA_HAVE_ALLOCATION_HOOK
inline void countAllocation(const volatile void *, size_t)
{
    Counts &c = counts();
    if (!c.counting.load(std::memory_order_relaxed))
        return;
    const audio::RenderPhase phase = audio::renderPhase();
    if (phase == audio::RenderPhase::Synthesising) {
        c.synthesising.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (phase != audio::RenderPhase::Mixing)
        return;
    // The first few are shown with their stack, to say who allocated.
    if (c.mixing.fetch_add(1) < 3)
        __sanitizer_print_stack_trace();
}

inline void ignoreFree(const volatile void *) {}
#endif

// Installs the hook once per process; false when there is none.
inline bool installHook()
{
#ifdef VONLIRA_HAVE_ALLOCATION_HOOK
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&countAllocation, &ignoreFree) != 0;
    return installed;
#else
    return false;
#endif
}

// Counts from zero until the scope ends (or stop() is called).
class Counting {
public:
    Counting()
    {
        Counts &c = counts();
        c.mixing = 0;
        c.synthesising = 0;
        c.counting = true;
    }
    ~Counting() { stop(); }
    Counting(const Counting &) = delete;
    Counting &operator=(const Counting &) = delete;

    void stop() { counts().counting = false; }
    int mixing() const { return counts().mixing.load(); }
    int synthesising() const { return counts().synthesising.load(); }
};

} // namespace mixalloc
