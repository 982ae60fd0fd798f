/*
 * Defines PortAudio's functions under their usual names, so callers use its header as if the
 * library were linked. Each one fetches a table of pointers through api() and calls the member of
 * the same name; with no table it returns a failure value that fits its return type. One macro
 * list produces both the table's members and their lookups, which keeps the two in step.
 */
#include "audio/portaudio_library.h"

#include "common/lazy_library.h"

#include <portaudio.h>

namespace {

// Each function the program calls.
#define VONLIRA_PA_FUNCTIONS(X)                                                                              \
    X(Pa_Initialize)                                                                                         \
    X(Pa_Terminate)                                                                                          \
    X(Pa_GetErrorText)                                                                                       \
    X(Pa_GetDeviceCount)                                                                                     \
    X(Pa_GetDeviceInfo)                                                                                      \
    X(Pa_OpenStream)                                                                                         \
    X(Pa_StartStream)                                                                                        \
    X(Pa_AbortStream)                                                                                        \
    X(Pa_CloseStream)                                                                                        \
    X(Pa_GetStreamInfo)                                                                                      \
    X(Pa_GetStreamWriteAvailable)                                                                            \
    X(Pa_WriteStream)

// The types come from PortAudio's header, so each call through the table is checked against the
// declared signature. A new forwarder needs its function in the list above.
struct PaApi {
// The :: is needed: inside the struct the bare name would mean the member being declared.
#define VONLIRA_PA_MEMBER(fn) decltype(&::fn) fn = nullptr;
    VONLIRA_PA_FUNCTIONS(VONLIRA_PA_MEMBER)
#undef VONLIRA_PA_MEMBER
};

// Stops at the first function that is not found and reports failure, so a partly filled table does
// not count as loaded.
bool fill(void *handle, const QString &name, PaApi &table, QString &why)
{
#define VONLIRA_PA_LOOKUP(fn)                                                                                \
    if (!LookUpFunction(handle, name, #fn, table.fn, why))                                                   \
        return false;
    VONLIRA_PA_FUNCTIONS(VONLIRA_PA_LOOKUP)
#undef VONLIRA_PA_LOOKUP
    return true;
}

// Never closed: Pa_Terminate leaves the library ready for another
// Pa_Initialize.
LazyLibrary<PaApi> gLibrary{"PortAudio", &audio::portAudioLibraryName, &fill};

// The wrappers below test the result for null before they call through it.
const PaApi *api()
{
    return gLibrary.get();
}

} // namespace

namespace audio {

QString portAudioLibraryName()
{
    return QStringLiteral("libportaudio.so.2");
}

} // namespace audio

// The PortAudio functions themselves, as its header declares them. Without
// the library Pa_Initialize fails, so no output is listed and no stream is
// ever opened; the other calls fail as PortAudio fails when not initialised.
extern "C" {

// The member call goes through the looked-up pointer, so it reaches the library's function and
// does not come back to this one.
PaError Pa_Initialize(void)
{
    const PaApi *a = api();
    return a ? a->Pa_Initialize() : paInternalError;
}

PaError Pa_Terminate(void)
{
    const PaApi *a = api();
    return a ? a->Pa_Terminate() : paNotInitialized;
}

// Both texts are owned elsewhere, the fallback being a literal, so the caller frees nothing.
const char *Pa_GetErrorText(PaError errorCode)
{
    const PaApi *a = api();
    return a ? a->Pa_GetErrorText(errorCode) : "PortAudio cannot be loaded";
}

// PortAudio's error codes are negative, so a loop from 0 up to this count runs no rounds when the
// library is absent.
PaDeviceIndex Pa_GetDeviceCount(void)
{
    const PaApi *a = api();
    return a ? a->Pa_GetDeviceCount() : static_cast<PaDeviceIndex>(paNotInitialized);
}

// Null is also PortAudio's answer to an index out of range, so callers need one check for both;
// openPortAudioOutput then takes 0 as the device's latency.
const PaDeviceInfo *Pa_GetDeviceInfo(PaDeviceIndex device)
{
    const PaApi *a = api();
    return a ? a->Pa_GetDeviceInfo(device) : nullptr;
}

// Without the library *stream is left as the caller set it. openPortAudioOutput starts it at null
// and uses that to tell whether there is a stream to close.
PaError Pa_OpenStream(PaStream **stream, const PaStreamParameters *inputParameters,
                      const PaStreamParameters *outputParameters, double sampleRate,
                      unsigned long framesPerBuffer, PaStreamFlags streamFlags,
                      PaStreamCallback *streamCallback, void *userData)
{
    const PaApi *a = api();
    return a ? a->Pa_OpenStream(stream, inputParameters, outputParameters, sampleRate, framesPerBuffer,
                                streamFlags, streamCallback, userData)
             : paNotInitialized;
}

PaError Pa_StartStream(PaStream *stream)
{
    const PaApi *a = api();
    return a ? a->Pa_StartStream(stream) : paNotInitialized;
}

PaError Pa_AbortStream(PaStream *stream)
{
    const PaApi *a = api();
    return a ? a->Pa_AbortStream(stream) : paNotInitialized;
}

PaError Pa_CloseStream(PaStream *stream)
{
    const PaApi *a = api();
    return a ? a->Pa_CloseStream(stream) : paNotInitialized;
}

// On null openPortAudioOutput reports a latency of 0.
const PaStreamInfo *Pa_GetStreamInfo(PaStream *stream)
{
    const PaApi *a = api();
    return a ? a->Pa_GetStreamInfo(stream) : nullptr;
}

// A count of frames is zero or more, so the negative error code cannot be mistaken for room.
signed long Pa_GetStreamWriteAvailable(PaStream *stream)
{
    const PaApi *a = api();
    return a ? a->Pa_GetStreamWriteAvailable(stream) : static_cast<signed long>(paNotInitialized);
}

// The fallback differs from paOutputUnderflowed, so PortAudioOutput::write reports it as a failure
// and not as a gap in the sound.
PaError Pa_WriteStream(PaStream *stream, const void *buffer, unsigned long frames)
{
    const PaApi *a = api();
    return a ? a->Pa_WriteStream(stream, buffer, frames) : paNotInitialized;
}

} // extern "C"
