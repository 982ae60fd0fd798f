/*
 * Loads the FFmpeg libraries with dlopen on first demand and hands out their functions through one
 * table. ffmpeg() runs load() under a lock into a local table, copies it to gTable on success and
 * only then publishes its address in gApi. That an attempt was made, good or bad, is kept in
 * gTried, so load() does not run again until the test reset clears it. ff() checks nothing and
 * relies on an earlier successful ffmpeg() call.
 */
#include "audio/ffmpeg_library.h"

#include "audio/stream_reader.h"
#include "common/log.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <mutex>

namespace audio {

namespace {

struct LibraryName {
    const char *base;
    int major;
};

// Indexed by FFmpegLib, so the rows must keep the order of that enum.
constexpr std::array<LibraryName, static_cast<size_t>(FFmpegLib::Count)> kLibraries{{
    {"libavutil", LIBAVUTIL_VERSION_MAJOR},
    {"libswresample", LIBSWRESAMPLE_VERSION_MAJOR},
    {"libswscale", LIBSWSCALE_VERSION_MAJOR},
    {"libavcodec", LIBAVCODEC_VERSION_MAJOR},
    {"libavformat", LIBAVFORMAT_VERSION_MAJOR},
}};

std::mutex gLoadMutex;
std::atomic<const FFmpegApi *> gApi{nullptr};
std::atomic<bool> gTried{false};
FFmpegApi gTable;
FFmpegLib gAbsent = FFmpegLib::Count; // tests

// FFmpeg packs a version as major << 16 | minor << 8 | micro: 59.27.100 is 0x3B1B64, and the shift
// leaves 59.
int majorOf(unsigned version)
{
    return static_cast<int>(version >> 16);
}

// Opens the libraries and fills `table`; false with the reason in `why`.
bool load(FFmpegApi &table, QString &why)
{
    std::array<void *, static_cast<size_t>(FFmpegLib::Count)> handles{};
    for (size_t i = 0; i < handles.size(); ++i) {
        QString name = ffmpegLibraryName(static_cast<FFmpegLib>(i));
        if (static_cast<FFmpegLib>(i) == gAbsent)
            name += QStringLiteral(".absent");
        // Opened once for the whole run: never closed, as FFmpeg keeps
        // global state (its log callback, its codec tables).
        handles[i] = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            why = QStringLiteral("%1 cannot be loaded: %2").arg(name, QString::fromLocal8Bit(dlerror()));
            return false;
        }
    }
// Each symbol is looked up under the function's own name and cast to the type its header declares.
// The first one missing ends load(), so a table with gaps is not accepted.
#define VONLIRA_FFMPEG_LOOKUP(lib, fn)                                                                       \
    table.fn = reinterpret_cast<decltype(&::fn)>(dlsym(handles[static_cast<size_t>(FFmpegLib::lib)], #fn));  \
    if (!table.fn) {                                                                                         \
        why = QStringLiteral("%1 has no %2").arg(ffmpegLibraryName(FFmpegLib::lib), QLatin1String(#fn));     \
        return false;                                                                                        \
    }
    VONLIRA_FFMPEG_FUNCTIONS(VONLIRA_FFMPEG_LOOKUP)
#undef VONLIRA_FFMPEG_LOOKUP
    // The structure check: the records the headers describe are those of the
    // major versions loaded.
    const std::array<unsigned, static_cast<size_t>(FFmpegLib::Count)> versions{
        table.avutil_version(), table.swresample_version(), table.swscale_version(), table.avcodec_version(),
        table.avformat_version()};
    for (size_t i = 0; i < versions.size(); ++i) {
        if (majorOf(versions[i]) != kLibraries[i].major) {
            why = QStringLiteral("%1 is version %2, built for %3")
                      .arg(ffmpegLibraryName(static_cast<FFmpegLib>(i)))
                      .arg(majorOf(versions[i]))
                      .arg(kLibraries[i].major);
            return false;
        }
    }
    return true;
}

} // namespace

QString ffmpegLibraryName(FFmpegLib lib)
{
    const LibraryName &l = kLibraries.at(static_cast<size_t>(lib));
    return QStringLiteral("%1.so.%2").arg(QLatin1String(l.base)).arg(l.major);
}

const FFmpegApi *ffmpeg()
{
    if (const FFmpegApi *api = gApi.load(std::memory_order_acquire))
        return api;
    if (gTried.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard lock(gLoadMutex);
    // Another thread may have finished the load while this one waited for the lock.
    if (gTried.load(std::memory_order_relaxed))
        return gApi.load(std::memory_order_relaxed);
    // A local table, so a load that fails halfway leaves gTable as it was.
    FFmpegApi table;
    QString why;
    if (load(table, why)) {
        gTable = table;
        // The release store pairs with the acquire load above: a thread that sees the pointer also
        // sees the filled table.
        gApi.store(&gTable, std::memory_order_release);
    } else {
        LogText(QStringLiteral("FFmpeg"), why);
    }
    gTried.store(true, std::memory_order_release);
    return gApi.load(std::memory_order_relaxed);
}

const FFmpegApi &ff()
{
    return gTable;
}

FFmpegApi &ffmpegTableForTest()
{
    return gTable;
}

void resetFFmpegForTest(FFmpegLib absent)
{
    // A freed stream's reader may still be finishing a read, and it frees its
    // decoder through the table that the next ffmpeg() call fills again.
    awaitReaderThreads();
    std::lock_guard lock(gLoadMutex);
    gAbsent = absent;
    // Only the pointer is dropped: gTable keeps its old entries, so ff() still reaches them until
    // a later load overwrites them.
    gApi.store(nullptr);
    gTried.store(false);
}

} // namespace audio
