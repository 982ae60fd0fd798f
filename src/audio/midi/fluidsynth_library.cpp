/*
 * Defines the FluidSynth functions the program calls under their own names and forwards each
 * through a table of pointers. One macro list makes both the table's members and their lookup by
 * name, so the two cannot drift apart. A call goes from the wrapper to api(), which asks gLibrary
 * for the table that fill completes, and then on through the pointer. Each wrapper tests the table
 * for null itself, so callers need no check beforehand and a missing library shows up in the
 * return values.
 */
#include "audio/midi/fluidsynth_library.h"

#include "common/lazy_library.h"

#include <fluidsynth.h>

// The pointer types below come from this header, while the code behind them comes from the library
// opened at run time; with a header of another major version the two could disagree without any
// other compile error.
static_assert(FLUIDSYNTH_VERSION_MAJOR == 2, "libfluidsynth.so.3 is FluidSynth 2");

namespace {

// Each function the program calls.
#define VONLIRA_FLUID_FUNCTIONS(X)                                                                           \
    X(fluid_set_log_function)                                                                                \
    X(new_fluid_settings)                                                                                    \
    X(delete_fluid_settings)                                                                                 \
    X(fluid_settings_setint)                                                                                 \
    X(fluid_settings_setnum)                                                                                 \
    X(new_fluid_synth)                                                                                       \
    X(delete_fluid_synth)                                                                                    \
    X(fluid_synth_get_settings)                                                                              \
    X(new_fluid_defsfloader)                                                                                 \
    X(fluid_sfloader_set_callbacks)                                                                          \
    X(fluid_synth_add_sfloader)                                                                              \
    X(fluid_synth_sfload)                                                                                    \
    X(fluid_synth_sfunload)                                                                                  \
    X(fluid_synth_process)                                                                                   \
    X(fluid_synth_get_internal_bufsize)                                                                      \
    X(fluid_synth_noteon)                                                                                    \
    X(fluid_synth_noteoff)                                                                                   \
    X(fluid_synth_cc)                                                                                        \
    X(fluid_synth_program_change)                                                                            \
    X(fluid_synth_pitch_bend)                                                                                \
    X(fluid_synth_pitch_wheel_sens)                                                                          \
    X(fluid_synth_channel_pressure)                                                                          \
    X(fluid_synth_all_notes_off)                                                                             \
    X(fluid_synth_all_sounds_off)                                                                            \
    X(fluid_synth_system_reset)                                                                              \
    X(fluid_synth_set_channel_type)                                                                          \
    X(fluid_synth_set_gen)                                                                                   \
    X(fluid_synth_get_active_voice_count)                                                                    \
    X(fluid_synth_set_reverb_group_roomsize)                                                                 \
    X(fluid_synth_set_reverb_group_damp)                                                                     \
    X(fluid_synth_set_chorus_group_level)                                                                    \
    X(fluid_synth_set_chorus_group_speed)                                                                    \
    X(fluid_synth_set_chorus_group_depth)

// One pointer per listed function, named after it. A new FluidSynth call needs an entry in the
// list and a wrapper in the extern block; without the entry, a->name in the wrapper does not
// compile.
struct FluidApi {
// decltype copies the type from the header's declaration and evaluates nothing. For fluid_synth_cc
// the member is a pointer to int(fluid_synth_t *, int, int, int), so the compiler checks the
// arguments a wrapper forwards.
#define VONLIRA_FLUID_MEMBER(fn) decltype(&::fn) fn = nullptr;
    VONLIRA_FLUID_FUNCTIONS(VONLIRA_FLUID_MEMBER)
#undef VONLIRA_FLUID_MEMBER
};

// Fills the table in list order and stops at the first name that cannot be found, leaving the
// later pointers null. The false result therefore stands for the whole table: the wrappers test
// the table, not the single pointer.
bool fill(void *handle, const QString &name, FluidApi &table, QString &why)
{
// #fn turns the entry into the symbol's text and table.fn names the member of the same spelling,
// so the name looked up always matches the pointer filled.
#define VONLIRA_FLUID_LOOKUP(fn)                                                                             \
    if (!LookUpFunction(handle, name, #fn, table.fn, why))                                                   \
        return false;
    VONLIRA_FLUID_FUNCTIONS(VONLIRA_FLUID_LOOKUP)
#undef VONLIRA_FLUID_LOOKUP
    return true;
}

// Never closed: FluidSynth keeps global state (its log functions, its
// sample cache) for the whole run.
LazyLibrary<FluidApi> gLibrary{"FluidSynth", &audio::midi::fluidsynthLibraryName, &fill};

// Asked on each call rather than kept by the wrappers, so whichever FluidSynth call comes first
// does the loading.
const FluidApi *api()
{
    return gLibrary.get();
}

} // namespace

namespace audio::midi {

QString fluidsynthLibraryName()
{
    return QStringLiteral("libfluidsynth.so.3");
}

bool fluidsynthAvailable()
{
    return api() != nullptr;
}

} // namespace audio::midi

// The FluidSynth functions themselves, as the header declares them. Without
// the library a call does what FluidSynth does when it cannot: no object,
// FLUID_FAILED, nothing done.
extern "C" {

fluid_log_function_t fluid_set_log_function(int level, fluid_log_function_t fun, void *data)
{
    const FluidApi *a = api();
    return a ? a->fluid_set_log_function(level, fun, data) : nullptr;
}

// The null runs down the chain: without the library new_fluid_synth and new_fluid_defsfloader give
// null as well, whatever settings they are handed.
fluid_settings_t *new_fluid_settings(void)
{
    const FluidApi *a = api();
    return a ? a->new_fluid_settings() : nullptr;
}

// Without the library the creating wrappers hand out only null, so there is no object to free and
// doing nothing leaks nothing.
void delete_fluid_settings(fluid_settings_t *settings)
{
    if (const FluidApi *a = api())
        a->delete_fluid_settings(settings);
}

int fluid_settings_setint(fluid_settings_t *settings, const char *name, int val)
{
    const FluidApi *a = api();
    return a ? a->fluid_settings_setint(settings, name, val) : FLUID_FAILED;
}

int fluid_settings_setnum(fluid_settings_t *settings, const char *name, double val)
{
    const FluidApi *a = api();
    return a ? a->fluid_settings_setnum(settings, name, val) : FLUID_FAILED;
}

fluid_synth_t *new_fluid_synth(fluid_settings_t *settings)
{
    const FluidApi *a = api();
    return a ? a->new_fluid_synth(settings) : nullptr;
}

void delete_fluid_synth(fluid_synth_t *synth)
{
    if (const FluidApi *a = api())
        a->delete_fluid_synth(synth);
}

fluid_settings_t *fluid_synth_get_settings(fluid_synth_t *synth)
{
    const FluidApi *a = api();
    return a ? a->fluid_synth_get_settings(synth) : nullptr;
}

fluid_sfloader_t *new_fluid_defsfloader(fluid_settings_t *settings)
{
    const FluidApi *a = api();
    return a ? a->new_fluid_defsfloader(settings) : nullptr;
}

int fluid_sfloader_set_callbacks(fluid_sfloader_t *loader, fluid_sfloader_callback_open_t open,
                                 fluid_sfloader_callback_read_t read, fluid_sfloader_callback_seek_t seek,
                                 fluid_sfloader_callback_tell_t tell, fluid_sfloader_callback_close_t close)
{
    const FluidApi *a = api();
    return a ? a->fluid_sfloader_set_callbacks(loader, open, read, seek, tell, close) : FLUID_FAILED;
}

// Returns nothing even when no loader was added. Without the library that loses no object, because
// new_fluid_defsfloader gave null.
void fluid_synth_add_sfloader(fluid_synth_t *synth, fluid_sfloader_t *loader)
{
    if (const FluidApi *a = api())
        a->fluid_synth_add_sfloader(synth, loader);
}

// A success gives the font's id, which fluid_synth_sfunload takes back; FLUID_FAILED is negative,
// so it cannot be mistaken for an id.
int fluid_synth_sfload(fluid_synth_t *synth, const char *filename, int reset_presets)
{
    const FluidApi *a = api();
    return a ? a->fluid_synth_sfload(synth, filename, reset_presets) : FLUID_FAILED;
}

int fluid_synth_sfunload(fluid_synth_t *synth, int id, int reset_presets)
{
    const FluidApi *a = api();
    return a ? a->fluid_synth_sfunload(synth, id, reset_presets) : FLUID_FAILED;
}

// Without the library the fx and out buffers stay as the caller left them: a caller that ignores
// the result plays whatever was in them, not silence.
int fluid_synth_process(fluid_synth_t *synth, int len, int nfx, float *fx[], int nout, float *out[])
{
    const FluidApi *a = api();
    return a ? a->fluid_synth_process(synth, len, nfx, fx, nout, out) : FLUID_FAILED;
}

// The failure value is -1, not a size, so it must be ruled out before the result serves as a
// divisor or a buffer length.
int fluid_synth_get_internal_bufsize(fluid_synth_t *synth)
{
    const FluidApi *a = api();
    return a ? a->fluid_synth_get_internal_bufsize(synth) : FLUID_FAILED;
}

// Makes up a wrapper's whole body, the declaration of a and the return included, so it can stand
// only once in a function. With (fluid_synth_cc, synth, chan, ctrl, val) it calls
// a->fluid_synth_cc(synth, chan, ctrl, val); the a-> picks the table's pointer and not the wrapper
// of the same name, which would call itself without end.
#define VONLIRA_FLUID_CHANNEL_CALL(fn, ...)                                                                  \
    const FluidApi *a = api();                                                                               \
    return a ? a->fn(__VA_ARGS__) : FLUID_FAILED;

int fluid_synth_noteon(fluid_synth_t *synth, int chan, int key, int vel)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_noteon, synth, chan, key, vel)
}

int fluid_synth_noteoff(fluid_synth_t *synth, int chan, int key)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_noteoff, synth, chan, key)
}

int fluid_synth_cc(fluid_synth_t *synth, int chan, int ctrl, int val)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_cc, synth, chan, ctrl, val)
}

int fluid_synth_program_change(fluid_synth_t *synth, int chan, int program)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_program_change, synth, chan, program)
}

int fluid_synth_pitch_bend(fluid_synth_t *synth, int chan, int val)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_pitch_bend, synth, chan, val)
}

int fluid_synth_pitch_wheel_sens(fluid_synth_t *synth, int chan, int val)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_pitch_wheel_sens, synth, chan, val)
}

int fluid_synth_channel_pressure(fluid_synth_t *synth, int chan, int val)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_channel_pressure, synth, chan, val)
}

int fluid_synth_all_notes_off(fluid_synth_t *synth, int chan)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_all_notes_off, synth, chan)
}

int fluid_synth_all_sounds_off(fluid_synth_t *synth, int chan)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_all_sounds_off, synth, chan)
}

// Takes no channel, but the macro still fits: the arguments after the function's name are passed
// on as they are.
int fluid_synth_system_reset(fluid_synth_t *synth)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_system_reset, synth)
}

int fluid_synth_set_channel_type(fluid_synth_t *synth, int chan, int type)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_set_channel_type, synth, chan, type)
}

int fluid_synth_set_gen(fluid_synth_t *synth, int chan, int param, float value)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_set_gen, synth, chan, param, value)
}

// A count on success, so the -1 of a missing library needs a check before it is added up or
// compared with a limit.
int fluid_synth_get_active_voice_count(fluid_synth_t *synth)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_get_active_voice_count, synth)
}

// The group and the value go on unchecked, as in the chorus wrappers below: any range test is left
// to FluidSynth.
int fluid_synth_set_reverb_group_roomsize(fluid_synth_t *synth, int fx_group, double roomsize)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_set_reverb_group_roomsize, synth, fx_group, roomsize)
}

int fluid_synth_set_reverb_group_damp(fluid_synth_t *synth, int fx_group, double damping)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_set_reverb_group_damp, synth, fx_group, damping)
}

int fluid_synth_set_chorus_group_level(fluid_synth_t *synth, int fx_group, double level)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_set_chorus_group_level, synth, fx_group, level)
}

int fluid_synth_set_chorus_group_speed(fluid_synth_t *synth, int fx_group, double speed)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_set_chorus_group_speed, synth, fx_group, speed)
}

int fluid_synth_set_chorus_group_depth(fluid_synth_t *synth, int fx_group, double depth_ms)
{
    VONLIRA_FLUID_CHANNEL_CALL(fluid_synth_set_chorus_group_depth, synth, fx_group, depth_ms)
}

#undef VONLIRA_FLUID_CHANNEL_CALL

} // extern "C"
