#include "engine/mixer/channel_effects.h"

#include "audio/audio_api.h"
#include "audio/dsp/dsp_effects.h"
#include "audio/midi/midi_api.h"
#include "common/log.h"
#include "common/ui_thread.h"
#include "engine/mixer/midi_mixer.h"

#include <array>
#include <atomic>
#include <mutex>

using namespace audio;
using namespace audio::dsp;

namespace {

enum class Kind { None, Distortion, Flanger, Compressor, Equaliser };

struct MfxType {
    const char *name;
    Kind kind;
    DistortionParams distortion;
    FlangerParams flanger;
    CompressorParams compressor;
    ParamEqParams eq;
};

MfxType none(const char *name)
{
    return {name, Kind::None, {}, {}, {}, {}};
}
MfxType dist(const char *name, float gain, float edge, float centre, float width, float cutoff)
{
    return {name, Kind::Distortion, {gain, edge, centre, width, cutoff}, {}, {}, {}};
}
MfxType flanger(const char *name, float mix, float depth, float feedback, float hz, int wave, float delay,
                int phase)
{
    return {name, Kind::Flanger, {}, {mix, depth, feedback, hz, wave, delay, phase}, {}, {}};
}
MfxType comp(const char *name, float gain, float attack, float release, float threshold, float ratio,
             float predelay)
{
    return {name, Kind::Compressor, {}, {}, {gain, attack, release, threshold, ratio, predelay}, {}};
}
MfxType eq(const char *name, float centre, float semitones, float gain)
{
    return {name, Kind::Equaliser, {}, {}, {}, {centre, semitones, gain}};
}

const std::array<MfxType, kMfxTypeCount> &types()
{
    // The combined types 18-21 have names but no settings: they carry no effect.
    static const std::array<MfxType, kMfxTypeCount> table = {
        none("No Mfx"),
        dist("Light Distortion", -24, 10, 4400, 2400, 8000),
        dist("Warm Distortion", -28, 15, 2400, 1400, 8000),
        dist("Overdrive", -27, 15, 3500, 2200, 8000),
        dist("Classic Distortion", -27, 15, 4000, 2000, 8000),
        dist("Hi Distortion", -28, 22, 4800, 1400, 8000),
        dist("Heavy metal", -30, 35, 5800, 3200, 8000),
        flanger("Contour", 36, 46, 70, 7, 1, 0.4F, 2),
        flanger("Detune", 48, 44, -24, 4, 1, 3.2F, 1),
        flanger("Sim Phaser", 56, 88, -24, 0.3F, 1, 2.0F, 3),
        comp("Light Compressor", 3, 3, 1500, -18, 3, 0),
        comp("Medium Compressor", 4, 3, 1500, -25, 4, 0),
        comp("Dynamic/drum comp.", 5, 3, 1500, -26, 10, 0),
        comp("Stack compressor", 7, 3, 1500, -32, 16, 0),
        eq("Bass emphasis", 590, 12, -15),
        eq("Medium Emphasis 1", 1200, 25, -11),
        eq("Medium Emphasis 2", 7000, 12, 13),
        eq("Cut bass freq.", 100, 28, -15),
        none("Phaser + Emphasis"),
        none("Dist + Comp"),
        none("Bass + Comp"),
        none("Phaser + Comp"),
        eq("Brilliance 1", 10000, 28, 4),
        eq("Brilliance 2", 12000, 24, 7),
        eq("Brilliance 3", 12000, 36, 9),
    };
    return table;
}

int validType(int type)
{
    return type >= 0 && type < kMfxTypeCount ? type : 0;
}

// The automatic table: row = program, column = bank MSB (257 columns, as
// the table has always been laid out).
constexpr int kAutoColumns = 257;
std::array<quint8, 128 * kAutoColumns> gAuto{};
std::once_flag gAutoOnce;

// The wanted type of each MIDI channel, for one song stream: the stream's
// handle above bits 0-7, the type in them. Written by whoever changes a
// type, read by the channel's slot inside the render pull.
std::array<std::atomic<quint64>, 16> gWanted{};

quint64 pack(AudioHandle stream, int type)
{
    return static_cast<quint64>(stream) << 8 | static_cast<quint64>(type & 0xFF);
}

// The stream whose channel carries a slot, per channel. Claimed before the
// slot is added, so two threads never add two; no lock is held while the
// audio layer is called (a mix-time sync of a decoding stream runs under
// the layer's lock and may get here).
std::array<std::atomic<AudioHandle>, 16> gInstalled{};

// The effect in a MIDI channel's DSP slot: one of each effect, made with
// the slot, switched to the channel's wanted type inside the pull.
class ChannelEffectSlot final : public AudioEffect {
public:
    ChannelEffectSlot(AudioHandle stream, int channel) : stream_(stream), channel_(channel) {}

    void process(float *samples, int frames, int channels, int rate) override
    {
        const quint64 wanted = gWanted[static_cast<size_t>(channel_)].load(std::memory_order_acquire);
        if (static_cast<AudioHandle>(wanted >> 8) == stream_) {
            const int type = validType(static_cast<int>(wanted & 0xFF));
            if (type != current_)
                switchTo(type);
        }
        switch (types()[static_cast<size_t>(current_)].kind) {
        case Kind::None:
            return; // the sound passes untouched
        case Kind::Distortion:
            distortion_.process(samples, frames, channels, rate);
            break;
        case Kind::Flanger:
            flanger_.process(samples, frames, channels, rate);
            break;
        case Kind::Compressor:
            compressor_.process(samples, frames, channels, rate);
            break;
        case Kind::Equaliser:
            eq_.process(samples, frames, channels, rate);
            break;
        }
    }
    bool acceptsParameters(const std::any &) const override { return false; }
    bool setParameters(const std::any &) override { return false; }

private:
    void switchTo(int type)
    {
        current_ = type;
        const MfxType &t = types()[static_cast<size_t>(type)];
        switch (t.kind) {
        case Kind::None:
            break;
        case Kind::Distortion:
            distortion_.configure(t.distortion);
            distortion_.reset();
            break;
        case Kind::Flanger:
            flanger_.configure(t.flanger);
            flanger_.reset();
            break;
        case Kind::Compressor:
            compressor_.configure(t.compressor);
            compressor_.reset();
            break;
        case Kind::Equaliser:
            eq_.configure(t.eq);
            eq_.reset();
            break;
        }
    }

    const AudioHandle stream_;
    const int channel_;
    int current_ = 0;
    Distortion distortion_;
    Flanger flanger_;
    Compressor compressor_;
    ParametricEq eq_;
};

// Puts a slot on the channel's sub-stream unless the stream has one (not at
// mix time: it allocates and adds an effect).
void installSlot(AudioHandle stream, int channel)
{
    auto &installed = gInstalled[static_cast<size_t>(channel)];
    AudioHandle before = installed.load();
    if (before == stream || !installed.compare_exchange_strong(before, stream))
        return; // there already, or another thread is adding it
    const AudioHandle tap = midiStreamGetChannel(stream, static_cast<quint32>(channel));
    if (!tap || !channelSetFX(tap, std::make_unique<ChannelEffectSlot>(stream, channel), 0)) {
        AudioHandle claimed = stream; // not a MIDI stream, or already freed
        installed.compare_exchange_strong(claimed, before);
    }
}

void installProc(AudioHandle, AudioHandle stream, quint32 channel, void *)
{
    installSlot(stream, static_cast<int>(channel));
}

void fillAutoTable()
{
    struct Entry {
        quint8 program, bank, type;
    };
    static const Entry entries[] = {
        {1, 2, 16},    {1, 64, 22},  {2, 0, 22},   {2, 64, 23},  {3, 0, 9},   {4, 0, 7},   {4, 1, 8},
        {5, 0, 9},     {5, 1, 8},    {5, 2, 9},    {5, 65, 9},   {6, 0, 15},  {6, 1, 14},  {6, 2, 7},
        {8, 0, 9},     {8, 1, 9},    {9, 1, 16},   {10, 0, 16},  {11, 0, 14}, {12, 1, 7},  {12, 2, 7},
        {12, 3, 8},    {17, 0, 7},   {18, 1, 8},   {19, 0, 21},  {19, 1, 8},  {19, 64, 7}, {21, 0, 7},
        {23, 1, 16},   {23, 64, 22}, {23, 65, 22}, {25, 0, 15},  {25, 1, 7},  {26, 0, 15}, {26, 1, 7},
        {26, 64, 14},  {26, 65, 23}, {27, 0, 14},  {27, 64, 20}, {28, 0, 9},  {28, 1, 9},  {28, 2, 9},
        {29, 0, 9},    {29, 65, 1},  {30, 0, 2},   {30, 1, 3},   {30, 2, 7},  {31, 0, 4},  {31, 1, 5},
        {31, 2, 5},    {31, 64, 4},  {31, 65, 1},  {33, 0, 20},  {33, 1, 20}, {33, 2, 20}, {34, 0, 14},
        {37, 0, 14},   {38, 0, 20},  {39, 0, 14},  {39, 1, 20},  {40, 0, 20}, {45, 1, 8},  {51, 0, 9},
        {53, 65, 9},   {54, 2, 8},   {55, 0, 9},   {57, 64, 22}, {64, 1, 7},  {65, 0, 16}, {67, 1, 16},
        {68, 0, 20},   {74, 65, 24}, {80, 0, 9},   {81, 0, 15},  {82, 0, 9},  {82, 1, 8},  {83, 1, 7},
        {84, 64, 9},   {85, 0, 18},  {85, 1, 6},   {86, 64, 16}, {88, 0, 14}, {88, 1, 20}, {88, 3, 20},
        {89, 0, 7},    {89, 64, 15}, {90, 0, 9},   {90, 64, 9},  {91, 0, 14}, {91, 65, 9}, {91, 66, 10},
        {93, 0, 8},    {96, 0, 9},   {97, 0, 7},   {100, 0, 9},  {104, 0, 9}, {107, 0, 7}, {110, 0, 7},
        {110, 64, 14},
    };
    for (const Entry &e : entries)
        gAuto[static_cast<size_t>(e.program) * kAutoColumns + e.bank] = e.type;
}

} // namespace

QString MfxNames(int type)
{
    return QString::fromLatin1(types()[static_cast<size_t>(validType(type))].name);
}

void InitMfxTable()
{
    std::call_once(gAutoOnce, fillAutoTable);
    (void)types(); // made here, never first inside the render pull
}

int MfxAutoType(int program, int bank)
{
    if (program < 0 || program > 127 || bank < 0 || bank > 127)
        return 0;
    return gAuto[static_cast<size_t>(program) * kAutoColumns + static_cast<size_t>(bank)];
}

void ApplyChannelMfx(AudioHandle stream, int channel, int type)
{
    if (channel < 0 || channel > 15 || !stream)
        return;
    type = validType(type);
    if (types()[static_cast<size_t>(type)].kind == Kind::None)
        type = 0; // the combined types carry no effect: the previous one goes
    gWanted[static_cast<size_t>(channel)].store(pack(stream, type), std::memory_order_release);
    if (type == 0 || gInstalled[static_cast<size_t>(channel)].load() == stream)
        return;
    if (isRendering())
        deferToSyncThread(&installProc, stream, static_cast<quint32>(channel), nullptr);
    else
        installSlot(stream, channel);
}

void RemoveChannelMfx(AudioHandle stream, int channel)
{
    ApplyChannelMfx(stream, channel, 0);
}

int ChannelMfxType(AudioHandle stream, int channel)
{
    if (channel < 0 || channel > 15)
        return 0;
    const quint64 wanted = gWanted[static_cast<size_t>(channel)].load(std::memory_order_acquire);
    return static_cast<AudioHandle>(wanted >> 8) == stream ? static_cast<int>(wanted & 0xFF) : 0;
}

void AutoChannelMfx(AudioHandle stream, int channel)
{
    if (channel == 9 || !ChannelTable<quint8>::valid(channel))
        return;
    const int type = MfxAutoType(ChannelProgram[channel], ChannelBankMsb[channel]);
    ChannelMfx.set(channel, static_cast<quint8>(type));
    ApplyChannelMfx(stream, channel, type);
}

void InstallChannelEffects()
{
    InitMfxTable();
    SetAutoMfxHandler(&AutoChannelMfx);
}
