#include "audio/midi/midi_fonts.h"

#include "audio/midi/font_layout.h"
#include "audio/midi/font_reads.h"
#include "audio/midi/synth_pool.h"
#include "audio/mixtime_log.h"

#include <fluidsynth.h>

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace audio::midi {

namespace {

quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
quint16 le16(const uchar *p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

// FluidSynth warns from inside the render too (a note without a preset).
void logFromFluid(int level, const char *message, void *)
{
    if (level <= FLUID_WARN)
        audio::logText("fluidsynth", message);
}

void routeFluidLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, logFromFluid, nullptr);
    });
}

} // namespace

struct FontRegistry::Font {
    quint32 id = 0;
    std::shared_ptr<const QByteArray> bytes;
    std::vector<FontPreset> presets;
    quint64 fingerprint = 0; // 0 until worked out
    fluid_settings_t *keeperSettings = nullptr;
    fluid_synth_t *keeper = nullptr; // holds the samples while preloaded
    bool wanted = false;             // preloaded and not unloaded since (the registry's lock)

    ~Font() { dropKeeper(); }
    // Never with the registry's lock held (see synthMutex).
    void dropKeeper()
    {
        std::lock_guard fluid(FontRegistry::synthMutex());
        if (keeper)
            delete_fluid_synth(keeper);
        if (keeperSettings)
            delete_fluid_settings(keeperSettings);
        keeper = nullptr;
        keeperSettings = nullptr;
    }
    QByteArray name() const { return QByteArray(kMemoryFontPrefix) + QByteArray::number(id); }
};

bool readPresetHeaders(const QByteArray &bytes, std::vector<FontPreset> &presets)
{
    presets.clear();
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "sfbk", 4) != 0)
        return false;
    const qint64 riffEnd = std::min<qint64>(size, 8 + qint64(le32(d + 4)));
    // Top-level chunks; the preset headers sit in LIST "pdta".
    for (qint64 pos = 12; pos + 8 <= riffEnd;) {
        const qint64 len = le32(d + pos + 4);
        const qint64 body = pos + 8;
        const qint64 end = std::min(riffEnd, body + len);
        if (std::memcmp(d + pos, "LIST", 4) == 0 && end - body >= 4 &&
            std::memcmp(d + body, "pdta", 4) == 0) {
            for (qint64 sub = body + 4; sub + 8 <= end;) {
                const qint64 subLen = le32(d + sub + 4);
                const qint64 subEnd = std::min(end, sub + 8 + subLen);
                if (std::memcmp(d + sub, "phdr", 4) == 0) {
                    constexpr int kRecord = 38;
                    const qint64 count = (subEnd - sub - 8) / kRecord;
                    // The last record is the terminal "EOP".
                    for (qint64 i = 0; i + 1 < count; ++i) {
                        const uchar *r = d + sub + 8 + i * kRecord;
                        const auto nameLen = static_cast<qsizetype>(std::find(r, r + 20, uchar(0)) - r);
                        presets.push_back(
                            {le16(r + 20), le16(r + 22),
                             QString::fromLatin1(reinterpret_cast<const char *>(r), nameLen).trimmed()});
                    }
                    return count >= 2;
                }
                sub = subEnd + (subLen & 1);
            }
        }
        pos = end + (len & 1);
    }
    return false;
}

quint64 contentFingerprint(const QByteArray &bytes)
{
    // Whole 64-bit words, mixed by multiply and rotate; the tail's bytes and
    // the length go into the last word.
    constexpr quint64 kMul1 = 0x9E3779B97F4A7C15ull;
    constexpr quint64 kMul2 = 0xC2B2AE3D27D4EB4Full;
    const auto rotl = [](quint64 v, int r) { return (v << r) | (v >> (64 - r)); };
    const char *d = bytes.constData();
    const auto size = static_cast<size_t>(bytes.size());
    quint64 h = kMul2 ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const quint64 w = qFromLittleEndian<quint64>(d + i);
        h = rotl(h ^ (w * kMul1), 31) * kMul2;
    }
    quint64 tail = 0;
    for (size_t k = 0; i + k < size; ++k)
        tail |= quint64(static_cast<uchar>(d[i + k])) << (8 * k);
    h = rotl(h ^ (tail * kMul1), 31) * kMul2;
    h ^= h >> 33;
    h *= kMul1;
    return h ^ (h >> 29);
}

FontRegistry &FontRegistry::get()
{
    static FontRegistry registry;
    return registry;
}

quint32 FontRegistry::add(const QByteArray &bytes)
{
    auto font = std::make_shared<Font>();
    if (!readPresetHeaders(bytes, font->presets))
        return 0;
    font->bytes = std::make_shared<const QByteArray>(bytes);
    std::lock_guard lock(mutex_);
    font->id = next_++;
    fonts_[font->id] = font;
    return font->id;
}

bool FontRegistry::remove(quint32 font)
{
    std::shared_ptr<Font> gone;
    {
        std::lock_guard lock(mutex_);
        auto it = fonts_.find(font);
        if (it == fonts_.end())
            return false;
        gone = std::move(it->second);
        gone->wanted = false;
        fonts_.erase(it);
        pending_.erase(std::remove(pending_.begin(), pending_.end(), font), pending_.end());
        loadsChanged_.notify_all();
        defaults_.erase(std::remove_if(defaults_.begin(), defaults_.end(),
                                       [&](const MidiFont &f) { return f.font == font; }),
                        defaults_.end());
    }
    return true; // the keeper goes with the last reference, outside the lock
}

bool FontRegistry::exists(quint32 font) const
{
    std::lock_guard lock(mutex_);
    return fonts_.count(font) > 0;
}

QString FontRegistry::presetName(quint32 font, int preset, int bank) const
{
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(font);
    if (it == fonts_.end())
        return {};
    for (const FontPreset &p : it->second->presets)
        if (p.preset == preset && p.bank == bank)
            return p.name;
    return {};
}

quint64 FontRegistry::fingerprint(quint32 font)
{
    std::shared_ptr<Font> f;
    {
        std::lock_guard lock(mutex_);
        auto it = fonts_.find(font);
        if (it == fonts_.end())
            return 0;
        if (it->second->fingerprint)
            return it->second->fingerprint;
        f = it->second;
    }
    // A large bank takes a while: no other caller waits for it. Two callers
    // at once work out the same value.
    const quint64 value = std::max<quint64>(1, contentFingerprint(*f->bytes));
    std::lock_guard lock(mutex_);
    f->fingerprint = value;
    return value;
}

std::shared_ptr<FontRegistry::Font> FontRegistry::find(quint32 font) const
{
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(font);
    return it == fonts_.end() ? nullptr : it->second;
}

bool FontRegistry::preload(quint32 font)
{
    const std::shared_ptr<Font> f = find(font);
    if (!f)
        return false;
    // The samples load later; a font whose layout FluidSynth refuses is
    // refused to the caller now.
    if (!hasSoundFontLayout(*f->bytes))
        return false;
    std::lock_guard lock(mutex_);
    if (!fonts_.count(font))
        return false;
    if (f->wanted)
        return true;
    f->wanted = true;
    pending_.push_back(font);
    if (!loader_.joinable() && !stopping_)
        loader_ = std::thread(&FontRegistry::runLoads, this);
    loadsChanged_.notify_all();
    return true;
}

bool FontRegistry::unload(quint32 font)
{
    std::shared_ptr<Font> f;
    {
        std::lock_guard lock(mutex_);
        auto it = fonts_.find(font);
        if (it == fonts_.end())
            return false;
        f = it->second;
        f->wanted = false;
        pending_.erase(std::remove(pending_.begin(), pending_.end(), font), pending_.end());
        loadsChanged_.notify_all();
    }
    f->dropKeeper(); // outside the registry's lock: it takes synthMutex
    return true;
}

bool FontRegistry::preloaded(quint32 font) const
{
    const std::shared_ptr<Font> f = find(font);
    if (!f)
        return false;
    std::lock_guard fluid(synthMutex());
    return f->keeper != nullptr;
}

void FontRegistry::holdLoads(bool held)
{
    std::lock_guard lock(mutex_);
    held_ = held;
    loadsChanged_.notify_all();
}

void FontRegistry::waitForLoads()
{
    std::unique_lock lock(mutex_);
    loadsChanged_.wait(lock, [&] { return stopping_ || held_ || (pending_.empty() && loading_ == 0); });
}

void FontRegistry::waitWhileLoading()
{
    std::unique_lock lock(mutex_);
    loadsChanged_.wait(lock, [&] { return loading_ == 0; });
}

FontRegistry::~FontRegistry()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        loadsChanged_.notify_all();
    }
    if (loader_.joinable())
        loader_.join();
}

void FontRegistry::runLoads()
{
    prepareBackgroundThread();
    std::unique_lock lock(mutex_);
    for (;;) {
        loadsChanged_.wait(lock, [&] { return stopping_ || (!held_ && !pending_.empty()); });
        if (stopping_)
            return;
        const quint32 id = pending_.front();
        pending_.erase(pending_.begin());
        auto it = fonts_.find(id);
        std::shared_ptr<Font> f = it == fonts_.end() ? nullptr : it->second;
        ++loading_;
        lock.unlock();
        if (f)
            loadKeeper(f);
        f.reset(); // a font removed meanwhile goes here, outside the lock
        if (!fontReadsAbandoned()) // the program's end does not wait for it
            returnFreedMemory();
        lock.lock();
        --loading_;
        loadsChanged_.notify_all();
    }
}

void FontRegistry::loadKeeper(const std::shared_ptr<Font> &f)
{
    // The keeper is read and written under synthMutex only; an unload that
    // comes while this runs waits for it and then drops what it made.
    std::lock_guard fluid(synthMutex());
    {
        std::lock_guard lock(get().mutex_);
        if (!f->wanted || f->keeper)
            return;
    }
    fluid_settings_t *settings = new_fluid_settings();
    if (!settings)
        return;
    // The keeper never sounds: it holds the samples only, so it gets one
    // voice and no effects (their buffers would stay allocated all evening).
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setint(settings, "synth.polyphony", 1);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_synth_t *synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        return;
    }
    prepareSynth(synth);
    if (fluid_synth_sfload(synth, f->name().constData(), 0) == FLUID_FAILED) {
        // Abandoned at the program's end, or the memory ran out: each stream
        // loads the font on its own, and a new preload asks again.
        if (!fontReadsAbandoned())
            audio::logText("sound font not preloaded", f->name().constData());
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        std::lock_guard lock(get().mutex_);
        f->wanted = false;
        return;
    }
    f->keeper = synth;
    f->keeperSettings = settings;
}

std::recursive_mutex &FontRegistry::synthMutex()
{
    // Never destroyed: streams may still be freed while statics go at exit.
    static auto *m = new std::recursive_mutex;
    return *m;
}

void FontRegistry::setDefaults(const std::vector<MidiFont> &fonts)
{
    std::lock_guard lock(mutex_);
    defaults_ = fonts;
}

std::vector<MidiFont> FontRegistry::defaults() const
{
    std::lock_guard lock(mutex_);
    return defaults_;
}

std::vector<int> FontRegistry::loadInto(fluid_synth_t *synth, const std::vector<MidiFont> &fonts)
{
    // One copy of each font; FluidSynth searches the last loaded first.
    std::vector<QByteArray> names;
    {
        std::lock_guard lock(mutex_);
        std::vector<quint32> seen;
        for (const MidiFont &m : fonts) {
            if (std::find(seen.begin(), seen.end(), m.font) != seen.end() || !fonts_.count(m.font))
                continue;
            seen.push_back(m.font);
            names.push_back(fonts_.at(m.font)->name());
        }
    }
    std::vector<int> ids;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const int id = fluid_synth_sfload(synth, it->constData(), 1);
        if (id != FLUID_FAILED)
            ids.push_back(id);
    }
    return ids;
}

void FontRegistry::prepareSynth(fluid_synth_t *synth)
{
    routeFluidLog();
    installFontReads(synth);
}

std::shared_ptr<const QByteArray> FontRegistry::bytesOfName(const char *name)
{
    const quint32 id = QByteArray(name + sizeof(kMemoryFontPrefix) - 1).toUInt();
    FontRegistry &r = get();
    std::lock_guard lock(r.mutex_);
    auto it = r.fonts_.find(id);
    return it == r.fonts_.end() ? nullptr : it->second->bytes;
}

} // namespace audio::midi
