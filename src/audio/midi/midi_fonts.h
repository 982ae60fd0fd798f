#pragma once
// The sound fonts shared by every MIDI stream. A font is read once into
// memory; each stream's synthesiser loads it from there through its own
// loader, and FluidSynth's sample cache shares the sample data between the
// synthesisers that hold it. Preloading a font keeps one hidden synthesiser
// holding its samples, so a new stream only parses the font's structure;
// that synthesiser is made on the registry's own thread.
//
// Threads: any thread; the registry has a lock of its own (never held while
// a synthesiser loads or renders). Making, loading and deleting synthesisers
// goes through synthMutex(): FluidSynth's sample cache is shared by every
// synthesiser and guarded inside FluidSynth by a lock that ThreadSanitizer
// cannot see, so ours orders those calls between threads. It is taken
// before the registry's lock, never after it.

#include "audio/midi/midi_api.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;

namespace audio::midi {

struct FontPreset {
    int preset = 0;
    int bank = 0;
    QString name;
};

// The preset headers of SoundFont 2 bytes; false when the bytes are not a
// SoundFont 2 bank.
bool readPresetHeaders(const QByteArray &bytes, std::vector<FontPreset> &presets);

// A 64-bit fingerprint of bytes: equal bytes give equal values in every run
// and on every machine, so it may be stored.
quint64 contentFingerprint(const QByteArray &bytes);

class FontRegistry {
public:
    static FontRegistry &get();
    ~FontRegistry();
    FontRegistry(const FontRegistry &) = delete;
    FontRegistry &operator=(const FontRegistry &) = delete;

    // 0 when the bytes are not a SoundFont.
    quint32 add(const QByteArray &bytes);
    bool remove(quint32 font);
    bool exists(quint32 font) const;
    QString presetName(quint32 font, int preset, int bank) const;
    // The contentFingerprint of a font's bytes (worked out on the first call,
    // outside the registry's lock); 0 when there is no such font.
    quint64 fingerprint(quint32 font);
    // Asks for the font's samples to be kept loaded: the registry's own
    // thread loads them (at a low priority) while the caller goes on. False
    // when there is no such font or its chunk layout is not one FluidSynth
    // loads (see font_layout.h). A stream that needs
    // the font before the load is done waits for it or loads the font
    // itself; it never plays without it.
    bool preload(quint32 font);
    bool unload(quint32 font);
    // Whether the font's samples are held loaded (for tests and benchmarks).
    bool preloaded(quint32 font) const;

    // While held, the registry's thread starts no load (the program's start
    // comes first); preloads asked meanwhile run once released.
    void holdLoads(bool held);
    // Blocks until no preload is waiting or running, or loads are held.
    // Never on a render thread.
    void waitForLoads();
    // Blocks until no preload is running (held or not).
    void waitWhileLoading();

    void setDefaults(const std::vector<MidiFont> &fonts);
    std::vector<MidiFont> defaults() const;

    // Loads the fonts into a synthesiser (the first in the list on top);
    // fonts that no longer exist are skipped. Returns FluidSynth's font ids.
    std::vector<int> loadInto(fluid_synth_t *synth, const std::vector<MidiFont> &fonts);

    // Prepares a new synthesiser's settings and loader (log routing,
    // memory-font callbacks); call before the first loadInto.
    static void prepareSynth(fluid_synth_t *synth);

    // Held around every synthesiser's creation, font loading and unloading,
    // and deletion.
    // Recursive: a font's last reference may go while it is held.
    static std::recursive_mutex &synthMutex();

    // The bytes of a font by its loader name ("vonlira-font:N"); null when none.
    static std::shared_ptr<const QByteArray> bytesOfName(const char *name);

private:
    struct Font;
    FontRegistry() = default;
    void runLoads();
    static void loadKeeper(const std::shared_ptr<Font> &font);
    // The font under the registry's lock; null when there is none.
    std::shared_ptr<Font> find(quint32 font) const;

    mutable std::mutex mutex_;
    std::unordered_map<quint32, std::shared_ptr<Font>> fonts_;
    std::vector<MidiFont> defaults_;
    quint32 next_ = 1;

    // The preloads, loaded in order on loader_.
    std::condition_variable loadsChanged_;
    std::vector<quint32> pending_;
    int loading_ = 0;
    bool held_ = false;
    bool stopping_ = false;
    std::thread loader_;
};

} // namespace audio::midi
