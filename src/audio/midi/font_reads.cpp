/*
 * Replaces the file access of FluidSynth's default SoundFont loader with callbacks that can also
 * read a registry font from memory and can be cut short. openFont picks the source and makes an
 * OpenFont, which travels as the opaque handle through the read, seek and tell calls until
 * closeFont deletes it. The gAbandoned count is shared by the loads, so raising it stops them on
 * whichever thread they run.
 */
#include "audio/midi/font_reads.h"

#include "audio/midi/midi_fonts.h"

#include <fluidsynth.h>

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace audio::midi {

namespace {

// A whole font's samples come in one read; in slices of this size an
// abandoned load stops within a millisecond or two.
constexpr qint64 kReadSlice = qint64(1) << 20;

// A count, not a flag: with two AbandonedFontReads alive, the end of one leaves it at 1 and reads
// still fail.
std::atomic<int> gAbandoned{0};

std::mutex &watchMutex()
{
    static std::mutex m;
    return m;
}
std::function<void()> &watch()
{
    static std::function<void()> w;
    return w;
}
std::atomic<bool> gWatched{false};

void watchSlice()
{
    if (!gWatched.load())
        return;
    std::function<void()> w;
    {
        std::lock_guard lock(watchMutex());
        w = watch();
    }
    // Called on a copy and outside the lock, so a watch that blocks holds up neither
    // setFontReadWatchForTests nor another load. The copy is empty if the watch was removed after
    // the flag was read.
    if (w)
        w();
}

// A font as the loader reads it: a registry font's bytes, or a file.
struct OpenFont {
    std::shared_ptr<const QByteArray> bytes;
    FILE *file = nullptr;
    qint64 pos = 0;

    bool readSlice(char *to, qint64 count)
    {
        if (file)
            return std::fread(to, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
        if (pos < 0 || pos + count > bytes->size())
            return false;
        std::memcpy(to, bytes->constData() + pos, static_cast<size_t>(count));
        pos += count;
        return true;
    }
};

void *openFont(const char *name)
{
    if (std::strncmp(name, kMemoryFontPrefix, sizeof(kMemoryFontPrefix) - 1) == 0) {
        auto bytes = FontRegistry::bytesOfName(name);
        if (!bytes)
            return nullptr;
        // The shared pointer keeps the bytes alive until closeFont, even if other owners let go.
        return new OpenFont{std::move(bytes), nullptr, 0};
    }
    FILE *f = std::fopen(name, "rb");
    return f ? new OpenFont{nullptr, f, 0} : nullptr;
}

int readFont(void *buf, fluid_long_long_t count, void *handle)
{
    auto *h = static_cast<OpenFont *>(handle);
    if (count < 0)
        return FLUID_FAILED;
    auto *to = static_cast<char *>(buf);
    // A read of 2.5 MiB goes as 1, 1 and 0.5 MiB, with the abandon test before each slice. A
    // failure midway leaves the earlier slices in buf.
    for (qint64 done = 0; done < count;) {
        if (fontReadsAbandoned())
            return FLUID_FAILED;
        watchSlice();
        const qint64 slice = std::min<qint64>(kReadSlice, count - done);
        if (!h->readSlice(to + done, slice))
            return FLUID_FAILED;
        done += slice;
    }
    return FLUID_OK;
}

int seekFont(void *handle, fluid_long_long_t offset, int origin)
{
    auto *h = static_cast<OpenFont *>(handle);
    if (h->file)
        return std::fseek(h->file, static_cast<long>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
    qint64 base = 0;
    if (origin == SEEK_CUR)
        base = h->pos;
    else if (origin == SEEK_END)
        base = h->bytes->size();
    const qint64 to = base + offset;
    // The end itself is allowed, as with a file; a read of one byte or more from there fails.
    if (to < 0 || to > h->bytes->size())
        return FLUID_FAILED;
    h->pos = to;
    return FLUID_OK;
}

fluid_long_long_t tellFont(void *handle)
{
    auto *h = static_cast<OpenFont *>(handle);
    return h->file ? std::ftell(h->file) : h->pos;
}

int closeFont(void *handle)
{
    auto *h = static_cast<OpenFont *>(handle);
    if (h->file)
        std::fclose(h->file);
    delete h;
    return FLUID_OK;
}

} // namespace

void installFontReads(fluid_synth_t *synth)
{
    fluid_sfloader_t *loader = new_fluid_defsfloader(fluid_synth_get_settings(synth));
    fluid_sfloader_set_callbacks(loader, openFont, readFont, seekFont, tellFont, closeFont);
    fluid_synth_add_sfloader(synth, loader);
}

AbandonedFontReads::AbandonedFontReads()
{
    gAbandoned.fetch_add(1);
}

AbandonedFontReads::~AbandonedFontReads()
{
    gAbandoned.fetch_sub(1);
}

bool fontReadsAbandoned()
{
    return gAbandoned.load() > 0;
}

void setFontReadWatchForTests(std::function<void()> watchFn)
{
    std::lock_guard lock(watchMutex());
    gWatched = static_cast<bool>(watchFn);
    watch() = std::move(watchFn);
}

} // namespace audio::midi
