/*
 * Plays a MidiSequence, or events sent live when there is none, as interleaved stereo floats
 * through FluidSynth. read() loops: dispatchDue() applies the events due at the current tick,
 * framesToStop() measures the gap to the next one, render() fills that gap and advance() moves the
 * clock. Every channel value is kept in chan_ as well as in the synthesiser, so a seek can replay
 * the song's controllers into chan_ alone and then send the result once with pushState().
 * publishValues() copies these values into atomics, which shownEventValue() reads without touching
 * the render state.
 */
#include "audio/midi/midi_source.h"

#include "audio/layer.h"
#include "audio/midi/midi_fonts.h"
#include "audio/midi/synth_pool.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace audio::midi {

namespace {

// The mix buffers made in makeSynth() hold this many frames per channel side, so render() must
// never be asked for more; read() caps each block to it.
constexpr int kChunk = 512;       // frames rendered per synthesiser call
// Ticks are computed from frames in floating point, so a position meant as 480 may come out as
// 479.9999999; without the margin its event would wait another block.
constexpr double kEps = 1e-6;     // ticks: an event at the current tick is due
constexpr float kSilence = 1e-5f; // the decay ends below this peak
// Upper limit of the decay, for a voice or reverb that never falls silent: at 44100 Hz the tail
// stops after 441000 frames.
constexpr int kMaxDecaySeconds = 10;
// A synthesiser whose voices are all gone and whose output stayed below this
// peak for kRestSeconds is at rest: its reverb and chorus hold nothing that
// could still be heard, so rendering it would only give silence.
constexpr float kRestPeak = 1e-6f;   // -120 dBFS
constexpr double kRestSeconds = 0.5; // longer than the reverb's longest delay

// Types whose value is stored in ChannelState::value at the index of the type. A type added here
// also needs its own case in applyChannelValue(), or an entry in the controller table its default
// branch uses.
bool isStateType(quint32 type)
{
    switch (type) {
    case MidiEventProgram:
    case MidiEventChanPres:
    case MidiEventPitch:
    case MidiEventPitchRange:
    case MidiEventDrums:
    case MidiEventFineTune:
    case MidiEventCoarseTune:
    case MidiEventBank:
    case MidiEventModulation:
    case MidiEventVolume:
    case MidiEventPan:
    case MidiEventExpression:
    case MidiEventSustain:
    case MidiEventReverb:
    case MidiEventChorus:
    case MidiEventSoft:
    case MidiEventBankLsb:
        return true;
    default:
        return false;
    }
}

// Relies on the numeric order of the event types: whatever lies between the two ends counts as an
// effect parameter and is used as an index into fx_.
bool isFxType(quint32 type)
{
    return type >= MidiEventReverbTime && type <= MidiEventChorusLevel;
}

// The gate for sendEvent(), which refuses other types; an unknown type coming from a file is
// ignored by applyEvent() instead.
bool isKnownType(quint32 type)
{
    return isStateType(type) || isFxType(type) || type == MidiEventNote || type == MidiEventSoundOff ||
           type == MidiEventResetCtrl || type == MidiEventNotesOff || type == MidiEventSystem ||
           type == MidiEventTempo || type == MidiEventControl || type == MidiEventMixLevel ||
           type == MidiEventTranspose;
}

} // namespace

// Sets up timing and channel state only. The synthesiser comes later from makeSynth(), and
// pushState() must follow it so that it starts from the same values as chan_. The rest period is
// rounded up to whole frames: 0.5 s at 44100 Hz gives 22050.
MidiSource::MidiSource(std::shared_ptr<const MidiSequence> seq, int channels, quint32 flags, int rate,
                       const QString &name)
    : seq_(std::move(seq)), channels_(channels), flags_(flags), rate_(rate), fileName_(name),
      restFrames_(static_cast<qint64>(std::ceil(kRestSeconds * rate))), gain_(rate)
{
    // -1 means no event has set this parameter; applyFx() then leaves the synthesiser's own
    // setting alone.
    fx_.fill(-1);
    // The length follows the file's tempo map, so a tempo sent from outside does not change it.
    if (seq_)
        lengthFrames_ = std::llround(frameOfTick(seq_->lengthTicks));
    resetAll();
    tempo_ = fileTempoAt(0);
}

MidiSource::~MidiSource()
{
    // The analysis first: its worker writes into gain_.
    analysis_.reset();
    PreparedSynth gone;
    gone.synth = synth_;
    gone.settings = settings_;
    SynthPool::retire(gone);
}

// Returns null when a synthesiser is wanted but cannot be made. With MidiSilent none is made at
// all: the stream still keeps time, applies events and raises syncs, but render() writes zeros.
std::unique_ptr<MidiSource> MidiSource::create(std::shared_ptr<const MidiSequence> seq, int channels,
                                               quint32 flags, int rate, const QString &fileName,
                                               const std::vector<MidiFont> &fonts)
{
    std::unique_ptr<MidiSource> s(new MidiSource(std::move(seq), channels, flags, rate, fileName));
    s->fonts_ = fonts;
    if (!(flags & MidiSilent) && !s->makeSynth(fonts, !(flags & MidiNoFx), true))
        return nullptr;
    s->pushState();
    s->publishValues();
    // Loudness is only measured for a song that can be heard. The analysis gets a reference to
    // gain_, and gainOn_ makes read() pass its finished output through that same object.
    if (s->synth_ && s->seq_) {
        s->gainOn_ = true;
        s->analysis_ =
            std::make_unique<SongLoudness>(s->seq_, fonts, s->gain_, LoudnessKey::of(s->fileName_, fonts));
    }
    return s;
}

// A source for measuring a song: all 16 channels, effects on and no flags, so read() stops at the
// song's end without a decay. It starts no loudness analysis of its own and leaves gainOn_ alone.
std::unique_ptr<MidiSource> MidiSource::createAnalysis(std::shared_ptr<const MidiSequence> seq, int rate,
                                                       const std::vector<MidiFont> &fonts)
{
    std::unique_ptr<MidiSource> s(new MidiSource(std::move(seq), 16, 0, rate, QString()));
    s->fonts_ = fonts;
    // Built here rather than taken from the pool: an analysis runs once per
    // song, in the background, and the pool would build and keep another of
    // this kind for the next one. Its channels are never mixed apart.
    s->onePair_ = true;
    if (!s->makeSynth(fonts, true, false))
        return nullptr;
    s->pushState();
    return s;
}

// On failure returns false before any member is changed. onePair_ is part of the key, so it has to
// be set before this call.
bool MidiSource::makeSynth(const std::vector<MidiFont> &fonts, bool effects, bool pooled)
{
    // A synthesiser the pool made ahead of time, or one made now.
    const SynthKey key{rate_, effects, fonts, onePair_};
    PreparedSynth p = pooled ? SynthPool::take(key) : PreparedSynth::build(key);
    if (!p.synth)
        return false;
    settings_ = p.settings;
    synth_ = p.synth;
    sfontIds_ = std::move(p.sfontIds);
    // 32 mono buffers are 16 stereo pairs, one for each MIDI channel, 16384 floats in all. fxMix_
    // holds a left half and a right half, while tapBuf_ is interleaved for the channel effects.
    groups_.assign(static_cast<size_t>(32) * kChunk, 0.0f);
    fxMix_.assign(static_cast<size_t>(2) * kChunk, 0.0f);
    tapBuf_.assign(static_cast<size_t>(2) * kChunk, 0.0f);
    return true;
}

// Null when no analysis was started, as for a silent stream or one without a sequence.
std::shared_ptr<LoudnessResult> MidiSource::loudness() const
{
    return analysis_ ? analysis_->result() : nullptr;
}

// --- Channel state -------------------------------------------------------

void MidiSource::resetChannel(ChannelState &c, int chan)
{
    // Zero is right for most values; the lines below set those whose neutral point lies elsewhere.
    // Pitch and fine tune are 14-bit values centred on 8192, coarse tune is centred on 64, and
    // index 9 is the tenth channel, the drum channel of General MIDI. A noteMap entry of -1 means
    // no note is recorded for that key.
    c.value.fill(0);
    c.value[MidiEventPitch] = 8192;
    c.value[MidiEventPitchRange] = 2;
    c.value[MidiEventDrums] = chan == 9 ? 1 : 0;
    c.value[MidiEventFineTune] = 8192;
    c.value[MidiEventCoarseTune] = 64;
    c.value[MidiEventVolume] = 100;
    c.value[MidiEventPan] = 64;
    c.value[MidiEventExpression] = 127;
    c.value[MidiEventReverb] = 40;
    c.noteMap.fill(-1);
}

void MidiSource::resetAll()
{
    // The transposition and the mix levels are the player's, not the song's:
    // they outlive resets and seeks.
    for (int i = 0; i < 16; ++i)
        resetChannel(chan_[static_cast<size_t>(i)], i);
}

// Sends the channel's reverb and chorus amounts scaled by its mix level in percent. The default
// reverb of 40 at level 50 is sent as 20; at level 1000 it would be 400 and is held at 127. The
// unscaled value stays in chan_, so a later level change starts from it again.
void MidiSource::sendSends(int chan)
{
    // During a chase only chan_ changes; pushState() calls this again for each channel afterwards.
    if (!synth_ || chasing_)
        return;
    const ChannelState &c = chan_[static_cast<size_t>(chan)];
    // A channel's level scales its sends too, so a muted channel feeds no reverb.
    const auto scaled = [&](int v) { return std::clamp(v * c.mixLevel / 100, 0, 127); };
    fluid_synth_cc(synth_, chan, 91, scaled(c.value[MidiEventReverb]));
    fluid_synth_cc(synth_, chan, 93, scaled(c.value[MidiEventChorus]));
    // Instruments may send to the effects on their own: a muted channel's
    // sends are cut whatever the font says.
    const float cut = c.mixLevel == 0 ? -1000.0f : 0.0f;
    // The generator value is an offset added to what the instrument asks for, in tenths of a
    // percent, so -1000 cancels a full send and 0 gives the instrument's own amount back.
    fluid_synth_set_gen(synth_, chan, GEN_REVERBSEND, cut);
    fluid_synth_set_gen(synth_, chan, GEN_CHORUSSEND, cut);
}

// Converts a stored effect value to FluidSynth's range; group -1 addresses all effect groups. The
// type must be one isFxType() accepts, as it indexes fx_ before anything is checked.
void MidiSource::applyFx(quint32 type)
{
    const int v = fx_[type];
    if (!synth_ || chasing_ || v < 0)
        return;
    switch (type) {
    case MidiEventReverbTime:
        // Linear and capped: 1500 gives a room size of 0.5, and 3000 or more gives 1.
        fluid_synth_set_reverb_group_roomsize(synth_, -1, std::clamp(v / 3000.0, 0.0, 1.0));
        break;
    case MidiEventReverbHiCut:
        // A higher cutoff means less damping: a value of 60 gives 1 - 6000 / 22050, about 0.73.
        fluid_synth_set_reverb_group_damp(synth_, -1, std::clamp(1.0 - v * 100.0 / 22050.0, 0.0, 1.0));
        break;
    case MidiEventChorusDepth:
        fluid_synth_set_chorus_group_depth(synth_, -1, std::clamp(v / 10.0, 0.0, 256.0));
        break;
    case MidiEventChorusRate:
        fluid_synth_set_chorus_group_speed(synth_, -1, std::clamp(v / 10.0, 0.1, 5.0));
        break;
    case MidiEventChorusLevel:
        fluid_synth_set_chorus_group_level(synth_, -1, std::clamp(v / 100.0, 0.0, 10.0));
        break;
    default: // kept for the queries only
        break;
    }
}

// Brings the synthesiser into line with chan_ and fx_, after it was made, reset or given other
// fonts. It must run with chasing_ off, since sendSends() and applyFx() do nothing during a chase.
void MidiSource::pushState()
{
    if (!synth_)
        return;
    for (int ch = 0; ch < 16; ++ch) {
        const auto &v = chan_[static_cast<size_t>(ch)].value;
        // The channel type and both bank controllers go before the program change, because the
        // program is looked up in the bank selected at that moment.
        fluid_synth_set_channel_type(synth_, ch,
                                     v[MidiEventDrums] ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
        fluid_synth_cc(synth_, ch, 0, v[MidiEventBank]);
        fluid_synth_cc(synth_, ch, 32, v[MidiEventBankLsb]);
        fluid_synth_program_change(synth_, ch, v[MidiEventProgram]);
        fluid_synth_cc(synth_, ch, 1, v[MidiEventModulation]);
        fluid_synth_cc(synth_, ch, 7, v[MidiEventVolume]);
        fluid_synth_cc(synth_, ch, 10, v[MidiEventPan]);
        fluid_synth_cc(synth_, ch, 11, v[MidiEventExpression]);
        fluid_synth_cc(synth_, ch, 64, v[MidiEventSustain]);
        fluid_synth_cc(synth_, ch, 67, v[MidiEventSoft]);
        fluid_synth_pitch_bend(synth_, ch, v[MidiEventPitch]);
        fluid_synth_pitch_wheel_sens(synth_, ch, v[MidiEventPitchRange]);
        fluid_synth_channel_pressure(synth_, ch, v[MidiEventChanPres]);
        // The generator counts in cents: 8192 gives 0, 12288 gives +50 and 0 gives -100.
        fluid_synth_set_gen(synth_, ch, GEN_FINETUNE, (v[MidiEventFineTune] - 8192) / 8192.0f * 100.0f);
        fluid_synth_set_gen(synth_, ch, GEN_COARSETUNE, static_cast<float>(v[MidiEventCoarseTune] - 64));
        sendSends(ch);
    }
    // These settings belong to the whole synthesiser, not to a channel, so they are sent once.
    for (quint32 t = MidiEventReverbTime; t <= MidiEventChorusLevel; ++t)
        applyFx(t);
}

// The key is in the low byte of the parameter and the velocity in the next; velocity 0 is a
// note-off. noteMap remembers which key really sounds, so the note-off finds it even if the
// transposition changed in between: key 60 started at +5 sounds as 65 and is released as 65 after
// the shift returns to 0.
void MidiSource::playNote(ChannelState &c, int ch, quint32 param)
{
    const int key = static_cast<int>(param & 0x7F);
    const int vel = static_cast<int>((param >> 8) & 0x7F);
    if (vel > 0) {
        const int sounding = key + c.transpose;
        if (sounding < 0 || sounding > 127) { // shifted out of range: dropped
            // -2 marks a note that never sounded, so its note-off is swallowed and cannot release
            // another note on that key.
            c.noteMap[static_cast<size_t>(key)] = -2;
            return;
        }
        c.noteMap[static_cast<size_t>(key)] = static_cast<qint16>(sounding);
        if (synth_)
            fluid_synth_noteon(synth_, ch, sounding, vel);
        return;
    }
    int sounding = c.noteMap[static_cast<size_t>(key)];
    c.noteMap[static_cast<size_t>(key)] = -1;
    if (sounding == -2)
        return;
    // No start is recorded, for instance after a seek or a sound-off cleared the map; the current
    // transposition is then the best key to release.
    if (sounding == -1)
        sounding = key + c.transpose;
    if (synth_ && sounding >= 0 && sounding <= 127)
        fluid_synth_noteoff(synth_, ch, sounding);
}

// The event types whose value the channel keeps (isStateType): store it, then tell the synthesiser.
void MidiSource::applyChannelValue(ChannelState &c, int ch, quint32 type, quint32 param, fluid_synth_t *s)
{
    // Most values have 7 bits. Pitch takes 14 bits from the whole parameter, fine tune is capped
    // rather than masked, and drums only asks whether the parameter is zero.
    const int v7 = static_cast<int>(param & 0x7F);
    switch (type) {
    case MidiEventProgram:
        c.value[type] = v7;
        if (s)
            fluid_synth_program_change(s, ch, v7);
        return;
    case MidiEventBank:
    case MidiEventBankLsb:
        c.value[type] = v7;
        if (s)
            fluid_synth_cc(s, ch, type == MidiEventBank ? 0 : 32, v7);
        return;
    case MidiEventChanPres:
        c.value[type] = v7;
        if (s)
            fluid_synth_channel_pressure(s, ch, v7);
        return;
    case MidiEventPitch:
        c.value[type] = static_cast<int>(param & 0x3FFF);
        if (s)
            fluid_synth_pitch_bend(s, ch, c.value[type]);
        return;
    case MidiEventPitchRange:
        c.value[type] = v7;
        if (s)
            fluid_synth_pitch_wheel_sens(s, ch, v7);
        return;
    case MidiEventDrums:
        c.value[type] = param ? 1 : 0;
        if (s) {
            fluid_synth_set_channel_type(s, ch, param ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
            fluid_synth_program_change(s, ch, c.value[MidiEventProgram]); // the kit or the instrument again
        }
        return;
    case MidiEventFineTune:
        c.value[type] = static_cast<int>(std::min<quint32>(param, 16383));
        if (s)
            fluid_synth_set_gen(s, ch, GEN_FINETUNE, (c.value[type] - 8192) / 8192.0f * 100.0f);
        return;
    case MidiEventCoarseTune:
        c.value[type] = v7;
        if (s)
            fluid_synth_set_gen(s, ch, GEN_COARSETUNE, static_cast<float>(v7 - 64));
        return;
    case MidiEventReverb:
    case MidiEventChorus:
        c.value[type] = v7;
        // sendSends() reads the value just stored, scales it by the mix level and checks for a
        // chase itself, so `s` is not needed here.
        sendSends(ch);
        return;
    default: { // modulation, volume, pan, expression, sustain, soft
        // Controller numbers indexed by event type, which ties the table to the numeric values of
        // the types. The zeros stand at types that have their own case above or never get here;
        // soft is picked out before the lookup.
        static constexpr int kCc[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 10, 11, 64};
        c.value[type] = v7;
        if (s)
            fluid_synth_cc(s, ch, type == MidiEventSoft ? 67 : kCc[type], v7);
        return;
    }
    }
}

// Changes the stored values along with the controller 121 message, so a later pushState() does not
// bring the old ones back. Program, bank, volume, pan, tuning and sends stay as they are.
void MidiSource::resetControllers(ChannelState &c, int ch, fluid_synth_t *s)
{
    c.value[MidiEventModulation] = 0;
    c.value[MidiEventExpression] = 127;
    c.value[MidiEventSustain] = 0;
    c.value[MidiEventSoft] = 0;
    c.value[MidiEventPitch] = 8192;
    c.value[MidiEventChanPres] = 0;
    if (s)
        fluid_synth_cc(s, ch, 121, 0);
}

// The common path for events of the song, of a chase and from outside. An event for a channel
// beyond channels_ is dropped, even if its type concerns the whole stream.
void MidiSource::applyEvent(quint32 chan, quint32 type, quint32 param, bool fromFile)
{
    if (chan >= static_cast<quint32>(channels_))
        return;
    const int ch = static_cast<int>(chan);
    ChannelState &c = chan_[chan];
    // Null during a chase, so the cases below store their values without sending anything.
    fluid_synth_t *s = chasing_ ? nullptr : synth_;
    // Notes change no value that can be queried, so they do not cause a publish.
    if (type != MidiEventNote)
        valuesChanged_ = true;
    if (isStateType(type)) {
        applyChannelValue(c, ch, type, param, s);
        return;
    }
    switch (type) {
    case MidiEventNote:
        // playNote() uses synth_ directly, so a chase has to be kept out here.
        if (!chasing_)
            playNote(c, ch, param);
        return;
    case MidiEventSoundOff:
        // Every voice of the channel is cut, so no recorded key is left to release. Notes-off
        // below keeps the map instead, and a later note-off still finds its transposed key.
        c.noteMap.fill(-1);
        if (s)
            fluid_synth_all_sounds_off(s, ch);
        return;
    case MidiEventNotesOff:
        if (s)
            fluid_synth_all_notes_off(s, ch);
        return;
    case MidiEventResetCtrl:
        resetControllers(c, ch, s);
        return;
    case MidiEventSystem:
        // The stored state is reset first, then the synthesiser, and pushState() last, because the
        // synthesiser's reset also discards the mix-scaled sends. fx_ and the tempo are not part
        // of resetAll() and keep their values.
        resetAll();
        if (s) {
            fluid_synth_system_reset(s);
            pushState();
        }
        return;
    case MidiEventTempo:
        // ticksPerFrame() divides by the tempo, so zero must never be stored.
        if (param == 0)
            return;
        tempo_ = param;
        // Sent from outside it holds until the file's next tempo event.
        tempoInjected_ = !fromFile && seq_ && !seq_->tempoMap.isSmpte();
        return;
    case MidiEventControl:
        // The controller number is in the low byte and its value in the next: 0x4005 sets
        // controller 5 to 64. It is passed straight on and not stored in chan_.
        if (s)
            fluid_synth_cc(s, ch, static_cast<int>(param & 0x7F), static_cast<int>((param >> 8) & 0x7F));
        return;
    case MidiEventMixLevel:
        // In percent, up to ten times full level. The sends change at once; the direct sound
        // follows when render() next mixes the channel.
        c.mixLevel = static_cast<int>(std::min<quint32>(param, 1000));
        sendSends(ch);
        return;
    case MidiEventTranspose:
        // The parameter is offset by 100 to stay unsigned: 100 is no shift, 112 an octave up, 88
        // an octave down. Notes already sounding keep their key.
        c.transpose = std::clamp(static_cast<int>(param) - 100, -100, 100);
        return;
    default:
        if (isFxType(type)) {
            // The cap keeps the stored value positive as an int, so it cannot be mistaken for -1,
            // the mark for a parameter not set.
            fx_[type] = static_cast<int>(std::min<quint32>(param, 0xFFFFFF));
            applyFx(type);
        }
        return;
    }
}

// False means the channel or the type was refused; true only means the event was accepted, as a
// tempo of 0 is still ignored. It changes the state read() renders from, so the two must not
// overlap.
bool MidiSource::sendEvent(quint32 chan, quint32 type, quint32 param)
{
    if (chan >= static_cast<quint32>(channels_) || !isKnownType(type))
        return false;
    applyEvent(chan, type, param, false);
    publishValues();
    return true;
}

// Reads the render state itself. The tempo is answered for any channel number; otherwise -1 means
// a bad channel, a type without a stored value or an effect parameter not set. Transposition gets
// its offset of 100 back, so the answer can be sent again as an event.
qint64 MidiSource::eventValue(quint32 chan, quint32 type) const
{
    if (type == MidiEventTempo)
        return tempo_;
    if (chan >= static_cast<quint32>(channels_))
        return -1;
    const ChannelState &c = chan_[chan];
    if (type == MidiEventMixLevel)
        return c.mixLevel;
    if (type == MidiEventTranspose)
        return c.transpose + 100;
    if (isFxType(type))
        return fx_[type];
    if (isStateType(type))
        return c.value[type];
    return -1;
}

// The same answers as eventValue(), but from the atomic copies, so they are as fresh as the last
// publishValues(). Relaxed loads are enough because each value stands alone and orders no other
// data.
qint64 MidiSource::shownEventValue(quint32 chan, quint32 type) const
{
    const auto relaxed = std::memory_order_relaxed;
    if (type == MidiEventTempo)
        return shownTempo_.load(relaxed);
    if (chan >= static_cast<quint32>(channels_))
        return -1;
    const ShownChannel &c = shownChan_[chan];
    if (type == MidiEventMixLevel)
        return c.mixLevel.load(relaxed);
    if (type == MidiEventTranspose)
        return c.transpose.load(relaxed) + 100;
    if (isFxType(type))
        return shownFx_[type].load(relaxed);
    if (isStateType(type))
        return c.value[type].load(relaxed);
    return -1;
}

void MidiSource::publishValues()
{
    // Each value is read on its own, so each is published on its own; the
    // renderer publishes only between reads, seeks and events, never from
    // the middle of a chase that resets the state before it replays it.
    if (!valuesChanged_)
        return;
    valuesChanged_ = false;
    const auto relaxed = std::memory_order_relaxed;
    for (size_t ch = 0; ch < chan_.size(); ++ch) {
        const ChannelState &from = chan_[ch];
        ShownChannel &to = shownChan_[ch];
        for (size_t t = 0; t < from.value.size(); ++t)
            to.value[t].store(from.value[t], relaxed);
        to.transpose.store(from.transpose, relaxed);
        to.mixLevel.store(from.mixLevel, relaxed);
    }
    for (size_t t = 0; t < fx_.size(); ++t)
        shownFx_[t].store(fx_[t], relaxed);
    shownTempo_.store(tempo_, relaxed);
}

// --- Time ----------------------------------------------------------------

namespace {
// The frame of song time at `tick` of `seq` played at `rate`.
double frameAt(const MidiSequence *seq, int rate, double tick)
{
    return seq ? seq->tempoMap.tickToMsExact(tick) * rate / 1000.0 : 0.0;
}

// Rounds to a whole frame before multiplying, so the offset always falls on a frame boundary:
// frame 22050.4 at 8 bytes a frame gives 176400. Offsets beyond 32 bits are held at the largest
// value instead of wrapping.
quint32 bytesAt(const MidiSequence *seq, int rate, int blockAlign, quint32 tick)
{
    const qint64 bytes = std::llround(frameAt(seq, rate, tick)) * blockAlign;
    return static_cast<quint32>(std::min<qint64>(bytes, std::numeric_limits<quint32>::max()));
}
} // namespace

// Uses the file's tempo map alone, as tickOfFrame() does; a tempo sent from outside plays no part.
double MidiSource::frameOfTick(double tick) const
{
    return frameAt(seq_.get(), rate_, tick);
}

double MidiSource::tickOfFrame(double frame) const
{
    return seq_ ? seq_->tempoMap.msToTickExact(frame * 1000.0 / rate_) : 0.0;
}

// Playing speed at the current tempo, in microseconds per quarter note: 480 ticks per quarter at
// 500000 and 48000 Hz give 0.02 ticks a frame. With SMPTE timing the tempo has no influence.
double MidiSource::ticksPerFrame() const
{
    if (!seq_)
        return 0;
    if (seq_->tempoMap.isSmpte())
        return static_cast<double>(seq_->tempoMap.ticksPerUnit()) / rate_;
    return seq_->ppqn * 1e6 / (static_cast<double>(tempo_) * rate_);
}

// The last tempo entry at or before the tick wins, which needs the entries sorted by tick; before
// the first entry the default tempo holds.
quint32 MidiSource::fileTempoAt(double tick) const
{
    quint32 t = TMidiTempoMap::kDefaultTempo;
    if (!seq_)
        return t;
    for (const TTempoData &e : seq_->tempoMap.entries()) {
        if (e.TickPos > tick + kEps)
            break;
        t = e.Tempo;
    }
    return t;
}

quint32 MidiSource::bytesOfTick(quint32 tick) const
{
    return bytesAt(seq_.get(), rate_, blockAlign(), tick);
}

// The same calculation from the view's own fields, so it needs no MidiSource.
quint32 MidiSource::SongView::bytesOfTick(quint32 tick) const
{
    return bytesAt(seq.get(), rate, blockAlign, tick);
}

qint64 MidiSource::lengthFrames() const
{
    return lengthFrames_;
}

// songFrames_ can be fractional, since under a sent tempo it is derived from ticks.
qint64 MidiSource::positionFrames() const
{
    return std::llround(songFrames_);
}

// Normally frames lead and the tick is derived from them, so rounding does not add up. Under a
// sent tempo ticks lead, and songFrames_ becomes the place of that tick in the file's own timing.
// With 480 ticks per quarter at 48000 Hz and a file tempo of 500000, sending 250000 makes 480
// rendered frames move 19.2 ticks, which is 960 frames of song time.
void MidiSource::advance(int frames)
{
    if (!seq_) {
        songFrames_ += frames;
        return;
    }
    if (tempoInjected_) {
        curTick_ += frames * ticksPerFrame();
        songFrames_ = frameOfTick(curTick_);
    } else {
        songFrames_ += frames;
        curTick_ = tickOfFrame(songFrames_);
    }
}

// Every event must have been dispatched and the length reached. Without a sequence there is no
// end. Under a sent tempo the tick is the leading clock, so it is the one compared.
bool MidiSource::atEnd() const
{
    if (!seq_ || nextEvent_ < seq_->events.size())
        return false;
    return tempoInjected_ ? curTick_ + kEps >= seq_->lengthTicks : songFrames_ + kEps >= lengthFrames_;
}

// Clears every slot, as one channel may be the tap of several, so render() does not follow a
// pointer to a freed channel.
void MidiSource::linkedChannelFreed(const Channel &gone)
{
    for (Channel *&tap : tapChannels_)
        if (tap == &gone)
            tap = nullptr;
}

// --- Seeking -------------------------------------------------------------

void MidiSource::chaseTo(double tick)
{
    // Controllers, programs and the rest of the state the song set before
    // the new position; notes are not replayed.
    chasing_ = true;
    // Raised here because the reset below changes values even when no event is replayed.
    valuesChanged_ = true;
    resetAll();
    const auto &ev = seq_->events;
    size_t i = 0;
    // Stops before events at the target tick itself; these stay for dispatchDue(), which plays
    // them in the normal way, notes included.
    for (; i < ev.size() && ev[i].tick + kEps < tick; ++i) {
        const SeqEvent &e = ev[i];
        if (e.type == MidiEventNote)
            continue;
        // The filter sees replayed events only if it asked for that in setFilter(); otherwise they
        // are applied without it. The fourth argument tells it that this is a seek.
        if (filter_ && filterSeeking_) {
            const MidiEvent me{e.type, e.param, e.chan, e.tick, bytesOfTick(e.tick)};
            if (!filter_(handle_, e.track, me, true, filterUser_))
                continue;
        }
        applyEvent(e.chan, e.type, e.param, true);
    }
    nextEvent_ = i;
    chasing_ = false;
    // Taken from the tempo map rather than from the replayed events, so a seek also ends a tempo
    // sent from outside.
    tempo_ = fileTempoAt(tick);
    tempoInjected_ = false;
    if (synth_) {
        // The reset drops voices left from the old position, then the final state is sent in one
        // go. chasing_ has to be false by now, or pushState() would leave out the sends and
        // effects.
        fluid_synth_system_reset(synth_);
        pushState();
    }
}

// A frame out of range returns false with nothing changed. Clearing the end and decay marks lets a
// finished stream play again. Without a sequence only the frame counter moves.
bool MidiSource::seekFrames(qint64 frame)
{
    if (frame < 0 || (seq_ && frame > lengthFrames_))
        return false;
    ended_ = false;
    decaying_ = false;
    decayFrames_ = 0;
    songFrames_ = static_cast<double>(frame);
    if (!seq_)
        return true;
    curTick_ = tickOfFrame(songFrames_);
    chaseTo(curTick_);
    const auto &marks = seq_->markOrder;
    // A binary search, so markOrder must be sorted by tick. Marks exactly at the new position are
    // still raised.
    nextMark_ =
        static_cast<size_t>(std::lower_bound(marks.begin(), marks.end(), curTick_ - kEps,
                                             [](const SeqMarkRef &m, double t) { return m.tick < t; }) -
                            marks.begin());
    // The first whole tick not yet passed: position 480.3 gives 481, while 480 itself stays 480.
    tickSyncFrom_ = static_cast<quint64>(std::max(0.0, std::ceil(curTick_ - kEps)));
    publishValues();
    return true;
}

// --- Rendering -----------------------------------------------------------

void MidiSource::playEvent(const SeqEvent &e, SyncSink &syncs)
{
    // An event the filter rejects is neither applied nor reported to the event sync.
    if (filter_) {
        const MidiEvent me{e.type, e.param, e.chan, e.tick, bytesOfTick(e.tick)};
        if (!filter_(handle_, e.track, me, false, filterUser_))
            return;
    }
    applyEvent(e.chan, e.type, e.param, true);
    if (syncs.wants(SyncMidiEvent)) {
        // The channel sits above the low 16 bits of the parameter: key 60 at velocity 100 on
        // channel 2 gives 0x2643C. The last argument of raise() adds the type in the top byte.
        const quint32 data = (e.param & 0xFFFF) | (quint32(e.chan) << 16);
        syncs.raise(SyncMidiEvent, e.type, data, data | ((e.type & 0xFF) << 24));
    }
}

void MidiSource::dispatchDue(SyncSink &syncs)
{
    if (!seq_)
        return;
    // Indexes are re-read each time: a sync or the filter may move the stream.
    while (nextEvent_ < seq_->events.size() && seq_->events[nextEvent_].tick <= curTick_ + kEps) {
        // Copied, with the index moved on, before anything is called: a callback that seeks sets
        // nextEvent_ anew, and that value must not be overwritten afterwards.
        const SeqEvent e = seq_->events[nextEvent_++];
        playEvent(e, syncs);
    }
    while (nextMark_ < seq_->markOrder.size() && seq_->markOrder[nextMark_].tick <= curTick_ + kEps) {
        const SeqMarkRef m = seq_->markOrder[nextMark_++];
        syncs.raise(SyncMidiMark, m.type, m.index);
    }
    for (qint64 p; (p = syncs.nextParam(SyncMidiTick, tickSyncFrom_)) >= 0 && p <= curTick_ + kEps;) {
        // Moves past this tick before raising the sync, so it is not found again and a seek made
        // in the callback keeps its own start.
        tickSyncFrom_ = static_cast<quint64>(p) + 1;
        syncs.raise(SyncMidiTick, static_cast<quint64>(p), static_cast<quint32>(p));
    }
}

// The number of frames, from 1 to `limit`, that can be rendered before an event, a mark, a tick
// sync or the song's end is due. At 0.02 ticks a frame an event one tick ahead is 50 frames away.
int MidiSource::framesToStop(SyncSink &syncs, int limit) const
{
    if (!seq_)
        return limit;
    double stop = std::numeric_limits<double>::infinity();
    if (nextEvent_ < seq_->events.size())
        stop = seq_->events[nextEvent_].tick;
    if (nextMark_ < seq_->markOrder.size())
        stop = std::min<double>(stop, seq_->markOrder[nextMark_].tick);
    const qint64 tickSync = syncs.nextParam(SyncMidiTick, tickSyncFrom_);
    if (tickSync >= 0)
        stop = std::min<double>(stop, static_cast<double>(tickSync));
    double frames;
    if (tempoInjected_) {
        stop = std::min<double>(stop, seq_->lengthTicks);
        frames = (stop - curTick_) / ticksPerFrame();
    } else {
        frames = std::min(static_cast<double>(lengthFrames_), frameOfTick(stop)) - songFrames_;
    }
    // Written as a negation so that infinity and NaN also end up at the limit.
    if (!(frames < limit))
        return limit;
    // Rounded up, so the event is due once the block is done. The small subtraction keeps
    // 50.0000000001 from becoming 51, and the minimum of 1 keeps read() moving forward.
    return std::max(1, static_cast<int>(std::ceil(frames - 1e-9)));
}

// Separate channel pairs are only needed when a level differs from 100 or a tapped channel has
// effects. render() asks for each block, so the way of mixing can change while playing.
bool MidiSource::mixesChannelPairs() const
{
    for (size_t ch = 0; ch < 16; ++ch) {
        if (chan_[ch].mixLevel != 100)
            return true;
        const Channel *tap = tapChannels_[ch];
        if (tap && tap->hasEffects())
            return true;
    }
    return false;
}

void MidiSource::render(float *out, int frames)
{
    if (!synth_) {
        std::memset(out, 0, sizeof(float) * 2 * frames);
        return;
    }
    if (onePair_ || !mixesChannelPairs()) {
        renderOnePair(out, frames);
        return;
    }
    // The channels' own effects may ring on after the synthesiser is quiet:
    // this way always renders, and rests only once it is left.
    quietFrames_ = 0;
    // Channel ch owns outs[2 * ch] and outs[2 * ch + 1]. fluid_synth_process() adds to what the
    // buffers hold, so all of them are cleared first.
    float *outs[32];
    for (int b = 0; b < 32; ++b) {
        outs[b] = groups_.data() + static_cast<size_t>(b) * kChunk;
        std::memset(outs[b], 0, sizeof(float) * frames);
    }
    float *fxL = fxMix_.data();
    float *fxR = fxMix_.data() + kChunk;
    std::memset(fxL, 0, sizeof(float) * frames);
    std::memset(fxR, 0, sizeof(float) * frames);
    float *fx[4] = {fxL, fxR, fxL, fxR}; // reverb and chorus into one pair
    ++tSynthDepth;
    fluid_synth_process(synth_, frames, 4, fx, 32, outs);
    --tSynthDepth;

    // The effects are assigned and the channels then added, so `out` needs no clearing. No gain is
    // applied here, because sendSends() already scaled what each channel feeds in.
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = fxL[i];
        out[2 * i + 1] = fxR[i];
    }
    for (int ch = 0; ch < 16; ++ch) {
        const float gain = chan_[static_cast<size_t>(ch)].mixLevel / 100.0f;
        // A muted channel adds nothing, and its tap's effects are not run either.
        if (gain <= 0.0f)
            continue;
        const float *l = outs[2 * ch];
        const float *r = outs[2 * ch + 1];
        Channel *tap = tapChannels_[static_cast<size_t>(ch)];
        if (tap && tap->hasEffects()) {
            for (int i = 0; i < frames; ++i) {
                tapBuf_[2 * i] = l[i];
                tapBuf_[2 * i + 1] = r[i];
            }
            // Works in place on a copy at full level; the mix level is applied to the result, so
            // it does not change how hard the effects are driven.
            tap->runEffects(tapBuf_.data(), frames);
            for (int i = 0; i < 2 * frames; ++i)
                out[i] += tapBuf_[i] * gain;
        } else {
            for (int i = 0; i < frames; ++i) {
                out[2 * i] += l[i] * gain;
                out[2 * i + 1] += r[i] * gain;
            }
        }
    }
}

// Adds up frames in a row without a voice and below the rest peak; a single voice or louder block
// starts the count again. At 44100 Hz the 22050 frames needed are reached with the 44th full
// block.
void MidiSource::countQuietFrames(const float *out, int frames)
{
    if (fluid_synth_get_active_voice_count(synth_) > 0) {
        quietFrames_ = 0;
        return;
    }
    float peak = 0;
    for (int i = 0; i < 2 * frames; ++i)
        peak = std::max(peak, std::fabs(out[i]));
    quietFrames_ = peak < kRestPeak ? quietFrames_ + frames : 0;
}

void MidiSource::renderOnePair(float *out, int frames)
{
    float *l = groups_.data();
    float *r = groups_.data() + kChunk;
    float *dry[2] = {l, r};
    float *fx[4] = {l, r, l, r};
    // A synthesiser at rest gives silence until a note starts: it skips
    // whole blocks of its own size and renders (to no one) only what is
    // left over, so a note starts on the same frame as it would have had
    // every frame been rendered. A stream that plays nothing, such as a
    // metronome that is off, costs next to nothing. The effects' state,
    // already below hearing, is left as it is.
    if (quietFrames_ >= restFrames_ && fluid_synth_get_active_voice_count(synth_) == 0) {
        std::memset(out, 0, sizeof(float) * 2 * frames);
        // With 500 frames and an internal block of 64, seven blocks (448 frames) are skipped and
        // 52 rendered, which keeps the synthesiser's place within its block.
        const int rendered = frames % std::max(1, fluid_synth_get_internal_bufsize(synth_));
        if (rendered > 0) {
            std::memset(l, 0, sizeof(float) * rendered);
            std::memset(r, 0, sizeof(float) * rendered);
            ++tSynthDepth;
            fluid_synth_process(synth_, rendered, 4, fx, 2, dry);
            --tSynthDepth;
        }
        return;
    }
    // Every channel at its full level and none with an effect of its own:
    // the synthesiser sums the channels and the shared reverb and chorus
    // into one pair itself (its groups wrap around the two buffers), which
    // spares clearing and adding the sixteen pairs. The voices are the same
    // either way, so a block rendered this way joins one rendered pair by
    // pair without a seam.
    std::memset(l, 0, sizeof(float) * frames);
    std::memset(r, 0, sizeof(float) * frames);
    ++tSynthDepth;
    fluid_synth_process(synth_, frames, 4, fx, 2, dry);
    --tSynthDepth;
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
    countQuietFrames(out, frames);
}

// Returns the number of stereo frames written, which is below `frames` only once the stream has
// ended. Each pass dispatches before it renders, so an event sounds from the first frame of the
// block that follows it.
int MidiSource::read(float *out, int frames, SyncSink &syncs)
{
    int done = 0;
    while (done < frames && !ended_) {
        dispatchDue(syncs);
        if (ended_)
            break;
        const int room = std::min(frames - done, kChunk);
        if (atEnd()) {
            // Without the decay flag or a synthesiser the end is immediate. A looping stream also
            // skips the tail, so it ends right at the song's length.
            if (!(flags_ & MidiDecayEnd) || !synth_ || looping_) {
                ended_ = true;
                break;
            }
            // Decay: held notes are released, then the voices and the
            // reverb ring out.
            if (!decaying_) {
                // Done once per decay. The sustain pedals are lifted first, since notes under a
                // held pedal would go on sounding after the notes-off; channel -1 means all
                // channels.
                decaying_ = true;
                for (int ch = 0; ch < 16; ++ch)
                    fluid_synth_cc(synth_, ch, 64, 0);
                fluid_synth_all_notes_off(synth_, -1);
            }
            float *block = out + static_cast<size_t>(done) * 2;
            render(block, room);
            float peak = 0;
            for (int i = 0; i < 2 * room; ++i)
                peak = std::max(peak, std::fabs(block[i]));
            done += room;
            decayFrames_ += room;
            // Both signs are needed: a quiet block may still have a voice in it, and the reverb
            // may ring on after the last voice. advance() is not called here, so the position
            // stays at the song's end.
            if ((peak < kSilence && fluid_synth_get_active_voice_count(synth_) == 0) ||
                decayFrames_ >= static_cast<qint64>(kMaxDecaySeconds) * rate_)
                ended_ = true;
            continue;
        }
        const int n = framesToStop(syncs, room);
        render(out + static_cast<size_t>(done) * 2, n);
        advance(n);
        done += n;
    }
    // Runs once over everything written by this call, the decay included.
    if (gainOn_)
        gain_.process(out, done);
    publishValues();
    return done;
}

// --- Attributes, positions, syncs ------------------------------------------

bool MidiSource::getAttribute(quint32 attrib, float &value) const
{
    // SMPTE timing counts ticks by time and not by quarter note, so there is no value to give.
    if (attrib != AttribMidiPpqn || !seq_ || seq_->tempoMap.isSmpte())
        return false;
    value = static_cast<float>(seq_->ppqn);
    return true;
}

bool MidiSource::getPosition(quint32 mode, qint64 &pos) const
{
    if (mode != PosMidiTick || !seq_)
        return false;
    // The margin makes 479.9999999 read as 480 and not as 479.
    pos = static_cast<qint64>(std::floor(curTick_ + kEps));
    return true;
}

bool MidiSource::setPosition(quint32 mode, qint64 pos)
{
    if (mode != PosMidiTick || !seq_ || pos < 0 || pos > seq_->lengthTicks)
        return false;
    // Rounding the last tick to a frame must not go past the length, which seekFrames() would
    // refuse.
    if (!seekFrames(std::min(lengthFrames_, std::llround(frameOfTick(static_cast<double>(pos))))))
        return false;
    // The tick asked for, not the one of the rounded frame.
    if (std::fabs(curTick_ - pos) < 1.0) {
        // At 960 ticks a second and 44100 Hz tick 100 lies at frame 4593.75; the seek uses 4594,
        // which is tick 100.005. Putting 100 back makes getPosition() agree with the request, and
        // tick syncs start at 100 instead of 101.
        curTick_ = static_cast<double>(pos);
        tickSyncFrom_ = static_cast<quint64>(pos);
    }
    return true;
}

bool MidiSource::getLength(quint32 mode, qint64 &length) const
{
    if (mode != PosMidiTick || !seq_)
        return false;
    length = seq_->lengthTicks;
    return true;
}

// These syncs are all found by walking the sequence, so a stream without one has none to offer.
bool MidiSource::supportsSync(quint32 kind) const
{
    return seq_ && (kind == SyncMidiEvent || kind == SyncMidiMark || kind == SyncMidiTick);
}

void MidiSource::setFilter(MidiFilterProc proc, void *user, bool seeking)
{
    filter_ = proc;
    filterUser_ = user;
    filterSeeking_ = seeking;
}

// The list is kept even without a synthesiser. Otherwise the old fonts are unloaded and the new
// ones loaded under the shared mutex, which is released before the state is sent.
void MidiSource::setFonts(const std::vector<MidiFont> &fonts)
{
    fonts_ = fonts;
    if (!synth_)
        return;
    {
        std::lock_guard fluid(FontRegistry::synthMutex());
        for (int id : sfontIds_)
            fluid_synth_sfunload(synth_, id, 1);
        sfontIds_ = FontRegistry::get().loadInto(synth_, fonts);
    }
    // Programs have to be selected again, because the presets in use belonged to the unloaded
    // fonts.
    pushState();
}

} // namespace audio::midi
