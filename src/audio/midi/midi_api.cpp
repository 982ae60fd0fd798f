// The MIDI operations: stream creation outside the layer's lock (reading the
// file and loading the fonts take a while), the rest through withSource.

#include "audio/midi/midi_api.h"

#include "audio/layer.h"
#include "audio/midi/midi_fonts.h"
#include "audio/midi/midi_source.h"
#include "audio/midi/synth_pool.h"
#include "common/bounded_read.h"
#include "common/log.h"
#include "midifile/midi_file.h"

#include <cmath>

namespace audio {

using midi::FontRegistry;
using midi::MidiSequence;
using midi::MidiSource;

namespace {

constexpr quint32 kLayerFlags = StreamDecode | StreamLoop | StreamAutoFree | StreamFloat;
constexpr quint32 kDefaultRate = 44100;

bool fail(int code)
{
    setError(code);
    return false;
}

int rateOf(quint32 freq)
{
    return freq <= 1 ? static_cast<int>(kDefaultRate) : static_cast<int>(freq);
}

AudioHandle addMidi(std::shared_ptr<const MidiSequence> seq, int channels, quint32 flags, quint32 freq,
                    const QString &name)
{
    if (freq > 1 && (freq < 8000 || freq > 96000)) {
        setError(ErrIllegalParam);
        return 0;
    }
    std::unique_ptr<MidiSource> src = MidiSource::create(std::move(seq), channels, flags, rateOf(freq), name,
                                                         FontRegistry::get().defaults());
    if (!src) {
        setError(ErrMemory);
        return 0;
    }
    MidiSource *raw = src.get();
    LayerLock lock;
    const AudioHandle h = Layer::get().addChannel(std::move(src), flags & kLayerFlags);
    if (h)
        raw->setHandle(h);
    return h;
}

// The MIDI source of `c`, or null (with ErrIllegalType for another kind).
MidiSource *midiSourceOf(const Channel *c)
{
    if (!c)
        return nullptr;
    auto *m = dynamic_cast<MidiSource *>(c->source.get());
    if (!m)
        setError(ErrIllegalType);
    return m;
}

// The MIDI source of a stream once no other thread works on it, or null
// with ErrHandle / ErrNotAvailable / ErrIllegalType (see Layer::settled()).
MidiSource *midiOf(AudioHandle h)
{
    return midiSourceOf(Layer::get().settled(h));
}

} // namespace

AudioHandle midiStreamCreateFile(const QString &path, quint32 flags, quint32 freq)
{
    const std::shared_ptr<const TMidiFile2> file = midiFileRead(path);
    return file ? midiStreamCreateModel(*file, path, flags, freq) : 0;
}

std::shared_ptr<const TMidiFile2> midiFileRead(const QString &path)
{
    QByteArray data;
    QString why;
    switch (ReadWholeFileBounded(path, kMaxMidiFileBytes, data, &why)) {
    case BoundedRead::Ok:
        break;
    case BoundedRead::TooLarge:
        LogText(QStringLiteral("MIDI stream"), path + QStringLiteral(": ") + why);
        setError(ErrFileForm);
        return nullptr;
    case BoundedRead::Missing:
    case BoundedRead::Unreadable:
        setError(ErrFileOpen);
        return nullptr;
    }
    auto file = std::make_shared<TMidiFile2>();
    file->ReadFromData(data, path);
    setError(ErrOk);
    return file;
}

AudioHandle midiStreamCreateModel(const TMidiFile2 &file, const QString &name, quint32 flags, quint32 freq)
{
    if (!file.isValid()) {
        LogText(QStringLiteral("MIDI stream"), file.lastError().isEmpty() ? name : file.lastError());
        setError(ErrFileForm);
        return 0;
    }
    // The stream's own copy of the events and tempo map: the model is not
    // read after this.
    auto seq = std::make_shared<const MidiSequence>(MidiSequence::fromFile(file));
    return addMidi(std::move(seq), 16, flags, freq, name);
}

AudioHandle midiStreamCreate(quint32 channels, quint32 flags, quint32 freq)
{
    if (channels < 1 || channels > 16) {
        setError(ErrIllegalParam);
        return 0;
    }
    return addMidi(nullptr, static_cast<int>(channels), flags, freq, QString());
}

AudioHandle midiStreamCreateEvents(const std::vector<MidiEvent> &events, quint32 ppqn, quint32 flags,
                                   quint32 freq)
{
    if (ppqn == 0 || ppqn > 0x7FFF || events.empty()) {
        setError(ErrIllegalParam);
        return 0;
    }
    auto seq = std::make_shared<const MidiSequence>(MidiSequence::fromEvents(events, ppqn));
    return addMidi(std::move(seq), 16, flags, freq, QString());
}

namespace {
// At mix time, without the lock: the MIDI source of a published stream, or
// null with the error code set.
MidiSource *midiAtMix(AudioHandle h, const Channel *&channel)
{
    channel = Layer::get().atMix(h);
    return midiSourceOf(channel);
}

// An event value of `m`, the MIDI source of `c`: the live one where the
// calling thread renders the stream now, else what its renderer published.
qint64 valueSeenHere(const Channel &c, const MidiSource &m, quint32 chan, quint32 event)
{
    const qint64 v = mixedOnThisThread(c) ? m.eventValue(chan, event) : m.shownEventValue(chan, event);
    setError(v < 0 ? ErrIllegalType : ErrOk);
    return v;
}

// On the sync thread: a mix-time event for a stream the callback's thread
// does not mix (`what`: the MIDI channel above the event type).
void sendEventLater(AudioHandle, AudioHandle stream, quint32 param, void *what)
{
    const auto packed = reinterpret_cast<quintptr>(what);
    midiStreamEvent(stream, static_cast<quint32>(packed >> 32), static_cast<quint32>(packed & 0xFFFFFFFFu),
                    param);
}
} // namespace

bool midiStreamEvent(AudioHandle stream, quint32 chan, quint32 event, quint32 param)
{
    if (isRendering()) {
        // The thread that mixes the stream plays the event at once; another
        // thread's stream gets it through the sync thread.
        const Channel *c = nullptr;
        MidiSource *m = midiAtMix(stream, c);
        if (!m)
            return false;
        if (!mixedOnThisThread(*c)) {
            const quintptr packed = (static_cast<quintptr>(chan) << 32) | event;
            return deferToSyncThread(&sendEventLater, stream, param, reinterpret_cast<void *>(packed));
        }
        if (!m->sendEvent(chan, event, param))
            return fail(ErrIllegalParam);
        setError(ErrOk);
        return true;
    }
    LayerLock lock;
    MidiSource *m = midiOf(stream);
    if (!m)
        return false;
    if (!m->sendEvent(chan, event, param))
        return fail(ErrIllegalParam);
    setError(ErrOk);
    return true;
}

qint64 midiStreamGetEvent(AudioHandle stream, quint32 chan, quint32 event)
{
    if (isRendering()) {
        // A callback inside the stream's read sees what the read has
        // played so far; one of another device what the stream's renderer
        // published.
        const Channel *c = nullptr;
        const MidiSource *m = midiAtMix(stream, c);
        if (!m)
            return -1;
        return valueSeenHere(*c, *m, chan, event);
    }
    // A render thread goes on with the stream meanwhile: what it published,
    // unless this thread reads the stream now (a callback inside the pull
    // of a decoding stream).
    LayerLock lock;
    const Channel *c = Layer::get().settled(stream);
    const MidiSource *m = midiSourceOf(c);
    if (!m)
        return -1;
    return valueSeenHere(*c, *m, chan, event);
}

namespace {

// The song of a MIDI stream, read outside the layer's lock; false with the
// error code set when `stream` is none.
bool songOf(AudioHandle stream, MidiSource::SongView &song)
{
    LayerLock lock;
    MidiSource *m = midiOf(stream);
    if (!m)
        return false;
    song = m->songView();
    return true;
}

} // namespace

int midiStreamGetEvents(AudioHandle stream, int track, quint32 filter, std::vector<MidiEvent> *out)
{
    // A song's list is long: built without the lock, the render threads go on.
    MidiSource::SongView song;
    if (!songOf(stream, song))
        return -1;
    if (out)
        out->clear();
    const MidiSequence *seq = song.seq.get();
    if (!seq) {
        setError(ErrNotAvailable);
        return -1;
    }
    if (track < -1 || track >= seq->trackCount) {
        setError(ErrIllegalParam);
        return -1;
    }
    int n = 0;
    for (const midi::SeqEvent &e : seq->events) {
        if ((track >= 0 && e.track != track) || (filter != 0 && e.type != filter))
            continue;
        ++n;
        if (out)
            out->push_back({e.type, e.param, e.chan, e.tick, song.bytesOfTick(e.tick)});
    }
    setError(ErrOk);
    return n;
}

int midiStreamGetMarks(AudioHandle stream, int track, quint32 type, std::vector<MidiMark> *out)
{
    MidiSource::SongView song;
    if (!songOf(stream, song))
        return -1;
    if (out)
        out->clear();
    const quint32 kind = type & ~MidiMarkTick;
    const MidiSequence *seq = song.seq.get();
    if (!seq || kind >= seq->marks.size() || kind == 1) {
        setError(seq ? ErrIllegalType : ErrNotAvailable);
        return -1;
    }
    int n = 0;
    for (const midi::SeqMark &mk : seq->marks[kind]) {
        if (track >= 0 && mk.track != track)
            continue;
        ++n;
        if (out)
            out->push_back({mk.track, (type & MidiMarkTick) ? mk.tick : song.bytesOfTick(mk.tick), mk.text});
    }
    setError(ErrOk);
    return n;
}

bool midiStreamGetMark(AudioHandle stream, quint32 type, quint32 index, MidiMark &mark)
{
    std::vector<MidiMark> all;
    if (midiStreamGetMarks(stream, -1, type, &all) < 0)
        return false;
    if (index >= all.size())
        return fail(ErrIllegalParam);
    mark = all[index];
    setError(ErrOk);
    return true;
}

bool midiStreamSetFilter(AudioHandle stream, bool seeking, MidiFilterProc proc, void *user)
{
    LayerLock lock;
    MidiSource *m = midiOf(stream);
    if (!m)
        return false;
    // The thread that renders the stream reads the filter: it is changed
    // with the stream out of the mix.
    Layer::get().workOffMix(*Layer::get().channel(stream), [&] {
        m->setFilter(proc, user, seeking);
        return true;
    });
    setError(ErrOk);
    return true;
}

AudioHandle midiStreamGetChannel(AudioHandle stream, quint32 chan)
{
    LayerLock lock;
    Layer &layer = Layer::get();
    MidiSource *m = midiOf(stream);
    if (!m)
        return 0;
    if (chan >= static_cast<quint32>(m->channelCount())) {
        setError(ErrIllegalParam);
        return 0;
    }
    const int ch = static_cast<int>(chan);
    if (m->tap(ch) && layer.channel(m->tap(ch))) {
        setError(ErrOk);
        return m->tap(ch);
    }
    const AudioHandle h =
        layer.addChannel(std::make_unique<midi::MidiChannelTap>(m->sampleRate()), StreamDecode);
    if (!h)
        return 0;
    Channel *tap = layer.channel(h);
    tap->owner = stream;
    // The thread that renders the stream feeds its taps. One is added in
    // place, under the lock the render loops still take: taking the stream
    // out of the mix for it would silence the song for a block while it
    // plays (a channel effect is added to a playing song).
    m->setTap(ch, h, tap);
    setError(ErrOk);
    return h;
}

bool midiStreamGetLoudness(AudioHandle stream, bool wait, MidiLoudness &out)
{
    std::shared_ptr<midi::LoudnessResult> result;
    {
        LayerLock lock;
        MidiSource *m = midiOf(stream);
        if (!m)
            return false;
        result = m->loudness();
    }
    if (!result)
        return fail(ErrNotAvailable);
    // Waited for without the layer's lock: the render threads go on.
    if (wait)
        result->wait();
    std::lock_guard lock(result->mutex);
    if (!result->done || !result->measured)
        return fail(ErrNotAvailable);
    out.lufs = result->lufs;
    out.peak = result->peak;
    out.gainDb = static_cast<float>(20.0 * std::log10(result->gain));
    setError(ErrOk);
    return true;
}

// --- Sound fonts -----------------------------------------------------------

quint32 midiFontInit(const QString &path, quint32 flags)
{
    (void)flags;
    QByteArray bytes;
    QString why;
    switch (ReadWholeFileBounded(path, kMaxSoundFontBytes, bytes, &why)) {
    case BoundedRead::Ok:
        return midiFontInitMemory(bytes);
    case BoundedRead::TooLarge:
        LogText(QStringLiteral("MIDI font"), path + QStringLiteral(": ") + why);
        setError(ErrFileForm);
        return 0;
    case BoundedRead::Missing:
    case BoundedRead::Unreadable:
        break;
    }
    setError(ErrFileOpen);
    return 0;
}

quint32 midiFontInitMemory(const QByteArray &bytes)
{
    const quint32 font = FontRegistry::get().add(bytes);
    setError(font ? ErrOk : ErrFileForm);
    return font;
}

bool midiFontFree(quint32 font)
{
    if (!FontRegistry::get().remove(font))
        return fail(ErrHandle);
    // Synthesisers made ahead of time may hold the font's samples.
    midi::SynthPool::get().clear();
    setError(ErrOk);
    return true;
}

bool midiFontLoad(quint32 font, int preset, int bank)
{
    if (!FontRegistry::get().exists(font))
        return fail(ErrHandle);
    if (preset != -1 || bank != -1)
        return fail(ErrNotAvailable);
    if (!FontRegistry::get().preload(font))
        return fail(ErrFileForm);
    setError(ErrOk);
    return true;
}

bool midiFontUnload(quint32 font, int preset, int bank)
{
    if (preset != -1 || bank != -1)
        return fail(ErrNotAvailable);
    if (!FontRegistry::get().unload(font))
        return fail(ErrHandle);
    setError(ErrOk);
    return true;
}

QString midiFontGetPreset(quint32 font, int preset, int bank)
{
    if (!FontRegistry::get().exists(font)) {
        setError(ErrHandle);
        return {};
    }
    const QString name = FontRegistry::get().presetName(font, preset, bank);
    setError(name.isEmpty() ? ErrIllegalParam : ErrOk);
    return name;
}

bool midiStreamSetFonts(AudioHandle stream, const std::vector<MidiFont> &fonts)
{
    for (const MidiFont &f : fonts)
        if (!FontRegistry::get().exists(f.font))
            return fail(ErrHandle);
        else if (f.preset != -1 || f.bank != 0)
            return fail(ErrNotAvailable);
    if (stream == 0) {
        FontRegistry::get().setDefaults(fonts);
        // The next song's synthesisers (its own and its metronome's) are
        // made now, in the background, not when it starts. Its loudness
        // analysis, which runs after the start on a worker and only for a
        // song not analysed before, builds its own when it needs one.
        if (!fonts.empty())
            midi::SynthPool::get().prime({static_cast<int>(kDefaultRate), true, fonts}, false, 2);
        setError(ErrOk);
        return true;
    }
    LayerLock lock;
    MidiSource *m = midiOf(stream);
    if (!m)
        return false;
    // Loading the fonts into the synthesiser takes a while: the stream is out
    // of the mix meanwhile, and the lock released.
    Layer::get().workOffMix(*Layer::get().channel(stream), [&] {
        m->setFonts(fonts);
        return true;
    });
    setError(ErrOk);
    return true;
}

std::vector<MidiFont> midiStreamGetFonts(AudioHandle stream)
{
    if (stream == 0) {
        setError(ErrOk);
        return FontRegistry::get().defaults();
    }
    LayerLock lock;
    MidiSource *m = midiOf(stream);
    if (!m)
        return {};
    setError(ErrOk);
    return m->fonts();
}

} // namespace audio
