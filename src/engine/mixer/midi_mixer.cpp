/*
 * Keeps tables of what each MIDI channel carries and moves values between them, the song and the
 * sound output. While a MIDI song plays, syncs on its stream write the song's events into the
 * tables, or send a locked value back over the song's; they run outside the UI thread, hence the
 * atomics and the options snapshot. The Apply routines go the other way, from the tables to the
 * built-in synthesiser or the external port. After a jump, ApplyMidiStateAt rebuilds the state by
 * searching the song's event lists.
 */
#include "engine/mixer/midi_mixer.h"

#include "audio/midi/midi_api.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/ui_thread.h"
#include "engine/mixer/midi_out_port.h"
#include "engine/mixer/mix_options.h"
#include "engine/player/playing_song.h"
#include "engine/routing/audio_routing.h"

#include <cmath>
#include <vector>

using namespace audio;

// The first argument is the starting value, the second what an index outside 0-15 reads:
// ChannelPan[20] gives 64, the centre. Program 255 means that no program is known yet.
ChannelTable<quint8> ChannelProgram(255, 255);
ChannelTable<quint8> ChannelLevel(100, 100);
ChannelTable<quint8> ChannelBankMsb;
ChannelTable<quint8> ChannelBankLsb;
ChannelTable<quint8> ChannelMfx;
ChannelTable<quint8> ChannelReverb;
ChannelTable<quint8> ChannelChorus;
ChannelTable<quint8> ChannelPan(64, 64);
ChannelTable<quint8> ChannelOutput;
ChannelTable<quint8> ChannelVolume(127, 127);
ChannelTable<quint8> ChannelMeter;
ChannelTable<bool> ChannelProgramLocked;
ChannelTable<bool> ChannelPanLocked;
ChannelTable<bool> ChannelChorusLocked;
ChannelTable<bool> ChannelReverbLocked;
std::atomic<int> ExtraDrumChannel{-1};
// The mix-time copy of TempoFactor. SetMidiTempoFactor writes both, and TempoEventSync reads this
// one.
std::atomic<double> MidiSyncTempoFactor{1.0};
AudioHandle TimeSignatureSyncHandle = 0;

namespace {

// Handlers the other modules plug in; null means none. They are atomic because they are set by one
// thread and may be called from another.
std::atomic<quint16 (*)(int, int, bool)> gRemap{nullptr};
std::atomic<void (*)(AudioHandle, int)> gAutoMfx{nullptr};
std::atomic<SyncProc> gTimeSigHandler{nullptr};

// Read by the metronome on the sync thread as well.
std::atomic<MidiOutPort *> gPort{nullptr};

AudioHandle activeStream()
{
    return StageStreams().active();
}

// The port branches run only without the built-in synthesiser and with a port.
MidiOutPort *portForOutput()
{
    return USE_VSE ? nullptr : gPort.load();
}

// Note and program syncs carry the channel in the upper 16 bits: 0x00090026 is channel 9 with
// program 38. AllEventsSync gets a different layout and unpacks it itself.
int channelOf(quint32 data)
{
    return static_cast<int>((data >> 16) & 0xFFFF);
}

void sendEvent(AudioHandle stream, int channel, quint32 type, quint32 value)
{
    midiStreamEvent(stream, static_cast<quint32>(channel), type, value);
}

void applyAutoMfx(AudioHandle stream, int channel)
{
    if (auto *handler = gAutoMfx.load())
        handler(stream, channel);
}

// The program and bank through the sound remap, stored and sent.
void remapProgram(AudioHandle stream, int channel, int program)
{
    // The lookup returns the program in the low byte and the bank in the high one. Without a
    // lookup the pair passes through unchanged: program 30 in bank 8 is packed as 8 x 256 + 30 =
    // 2078 and split again below. Channel 9 is looked up as drums, with bank 0.
    auto *lookup = gRemap.load();
    const bool drum = channel == 9;
    const quint16 r = lookup ? lookup(program, drum ? 0 : ChannelBankMsb[channel], drum)
                             : static_cast<quint16>(program | (ChannelBankMsb[channel] << 8));
    ChannelProgram.set(channel, static_cast<quint8>(r & 0xFF));
    ChannelBankMsb.set(channel, static_cast<quint8>(r >> 8));
    // Bank before program: a MIDI bank choice takes effect with the program change that follows
    // it.
    sendEvent(stream, channel, MidiEventBank, ChannelBankMsb[channel]);
    sendEvent(stream, channel, MidiEventProgram, ChannelProgram[channel]);
}

// Maps cents to a 14-bit value with 8192 as no change: 50 cents gives trunc(4095.5) + 8192 =
// 12287, and -50 gives 4097. The range -100 to 100 stays within 1-16383; the input is not clamped.
quint32 finePitchEventValue(qint32 cents)
{
    const float fine = static_cast<float>(cents) / 100.0f;
    return static_cast<quint32>(static_cast<qint32>(std::trunc(fine * 8191.0f)) + 8192);
}

void sendFineTuneAll(AudioHandle stream, qint32 cents)
{
    // Nothing is sent for 0, so the channels keep the tuning they have.
    if (cents == 0)
        return;
    for (int ch = 0; ch < 16; ++ch)
        sendEvent(stream, ch, MidiEventFineTune, finePitchEventValue(cents));
}

// Runs on the sync thread: the mix-time sync only hands the reset kind over.
void logSystemReset(AudioHandle, AudioHandle, quint32 kind, void *)
{
    static const char *const kResetLog[] = {"reset GM:", "reset GM2:", "reset XG:", "reset GS:"};
    if (kind >= 1 && kind <= 4)
        LogInt(QString::fromLatin1(kResetLog[kind - 1]), static_cast<qint32>(kind));
}

// The sync is set on this fixed function, so the handler can be changed or cleared without setting
// the sync again.
void timeSignatureTrampoline(AudioHandle sync, AudioHandle stream, quint32 data, void *user)
{
    if (SyncProc handler = gTimeSigHandler.load())
        handler(sync, stream, data, user);
}

// The last value at or before `position` on `channel` among events of one type.
qint64 valueAt(const std::vector<MidiEvent> &events, qint64 position, int channel)
{
    // -1 means no such event yet, which differs from an event with value 0. The loop runs to the
    // end and the last match wins, so the list must be in position order: with pan 64 at 0 and 30
    // at 960, position 500 gives 64.
    qint64 value = -1;
    for (const MidiEvent &e : events)
        if (static_cast<int>(e.chan) == channel && static_cast<qint64>(e.pos) <= position)
            value = e.param;
    return value;
}

std::vector<MidiEvent> eventsOf(AudioHandle stream, quint32 type)
{
    std::vector<MidiEvent> events;
    midiStreamGetEvents(stream, -1, type, &events);
    return events;
}

// Callers must rule out -1 first: masked to seven bits it would become 127.
quint8 byteOf(qint64 v)
{
    return static_cast<quint8>(v & 0x7F);
}

} // namespace

void SetMidiOutPort(MidiOutPort *port)
{
    gPort = port;
}
MidiOutPort *CurrentMidiOutPort()
{
    return gPort;
}

void SetSoundRemapLookup(quint16 (*lookup)(int, int, bool))
{
    gRemap = lookup;
}
bool SoundRemapLookupInstalled()
{
    return gRemap.load() != nullptr;
}
void SetAutoMfxHandler(void (*handler)(AudioHandle, int))
{
    gAutoMfx = handler;
}
bool AutoMfxHandlerInstalled()
{
    return gAutoMfx.load() != nullptr;
}
void SetTimeSignatureSyncHandler(SyncProc handler)
{
    gTimeSigHandler = handler;
}
bool TimeSignatureSyncHandlerInstalled()
{
    return gTimeSigHandler.load() != nullptr;
}

// Key in the low byte, velocity in the next: key 60 at velocity 100 gives 25660. Nothing is
// clamped, so a key above 255 would spill into the velocity. NoteEventSync takes the velocity out
// of the same place.
quint32 MakeNoteParam(int key, int velocity)
{
    return static_cast<quint32>(velocity * 256 + key);
}

quint32 FinePitchEventValue()
{
    return finePitchEventValue(FINE_PITCH);
}

// --- Event syncs (mix time) -------------------------------------------------

void NoteEventSync(AudioHandle, AudioHandle stream, quint32 data, void *)
{
    // Velocity 0 ends a note, so it leaves the meter as it is. Notes of a stream other than the
    // active one do not move the meters.
    const int velocity = static_cast<int>((data >> 8) & 0xFF);
    if (stream == ActiveStreamForCallbacks.load() && velocity > 0)
        ChannelMeter.set(channelOf(data), static_cast<quint8>(velocity));
}

void ProgramEventSync(AudioHandle, AudioHandle stream, quint32 data, void *)
{
    const int ch = channelOf(data);
    if (!ChannelTable<quint8>::valid(ch))
        return;
    const int program = static_cast<int>(data & 0x7F);
    // One snapshot serves the whole call, so the branches below agree even if the settings change
    // meanwhile.
    const MixOptions options = MixOptionsNow();
    if (ChannelProgramLocked[ch]) { // the user's instrument wins
        sendEvent(stream, ch, MidiEventBank, ChannelBankMsb[ch]);
        sendEvent(stream, ch, MidiEventProgram, ChannelProgram[ch]);
    } else if (options.useVse && options.useSoundRemap) {
        remapProgram(stream, ch, program);
    } else {
        ChannelProgram.set(ch, static_cast<quint8>(program));
    }
    // Comes after the program is stored, because the handler is passed no program and has to find
    // it in the tables.
    if (options.useVse && options.useAutoMfx && ch != 9)
        applyAutoMfx(stream, ch);
}

void TempoEventSync(AudioHandle, AudioHandle stream, quint32, void *)
{
    // The tempo is in microseconds per quarter note, so a faster song needs a smaller number:
    // 500000 at factor 1.25 becomes 400000, and 60000000 / 400000 shows 150 BPM. The test below
    // also keeps a factor of 0 out of the division.
    const qint64 t = midiStreamGetEvent(stream, 0, MidiEventTempo);
    const double factor = MidiSyncTempoFactor.load();
    if (t <= 0 || factor <= 0)
        return;
    const double scaled = static_cast<double>(t) / factor;
    midiStreamEvent(stream, 0, MidiEventTempo, static_cast<quint32>(std::nearbyint(scaled)));
    CurrentTempoBpm = static_cast<qint32>(std::nearbyint(60000000.0 / scaled));
}

void AllEventsSync(AudioHandle, AudioHandle stream, quint32 data, void *)
{
    // This sync covers all event types, so the type travels in the top byte, the channel in the
    // next one and the value at the bottom.
    const quint32 type = data >> 24;
    const int ch = static_cast<int>((data >> 16) & 0xFF);
    const quint8 value = static_cast<quint8>(data & 0xFF);
    if (!ChannelTable<quint8>::valid(ch))
        return;
    switch (type) {
    case MidiEventDrums:
        ExtraDrumChannel = ch;
        break;
    case MidiEventBank:
        // A locked channel keeps the user's bank, which ProgramEventSync sends again at the next
        // program change.
        if (!ChannelProgramLocked[ch])
            ChannelBankMsb.set(ch, value);
        break;
    case MidiEventBankLsb:
        if (!ChannelProgramLocked[ch])
            ChannelBankLsb.set(ch, value);
        break;
    case MidiEventVolume:
        ChannelVolume.set(ch, value);
        break;
    case MidiEventPan:
        // The song's event would move the pan, so the stored value is sent back over it.
        if (ChannelPanLocked[ch])
            sendEvent(stream, ch, MidiEventPan, ChannelPan[ch]);
        else
            ChannelPan.set(ch, value);
        break;
    case MidiEventReverb:
    case MidiEventChorus: {
        const bool reverb = type == MidiEventReverb;
        ChannelTable<quint8> &table = reverb ? ChannelReverb : ChannelChorus;
        const bool locked = reverb ? ChannelReverbLocked[ch] : ChannelChorusLocked[ch];
        const MixOptions options = MixOptionsNow();
        // Tested before the lock: with drum effects off, channel 9 gets 0 even when its send is
        // locked. The table keeps its value.
        if (options.useVse && ch == 9 && options.vseDrumFxMode == 0)
            sendEvent(stream, ch, type, 0);
        else if (locked)
            sendEvent(stream, ch, type, table[ch]);
        else
            table.set(ch, value);
        break;
    }
    case MidiEventSystem:
        if (value >= 1 && value <= 4)
            deferToSyncThread(logSystemReset, stream, value, nullptr);
        // A reset puts the channels back to their defaults, which drops the fine tuning; it is
        // sent again here.
        sendFineTuneAll(stream, MixOptionsNow().finePitch);
        break;
    default:
        break;
    }
}

// --- The song stream's syncs -----------------------------------------------

void SongMidiSyncs::removeSongSyncs(AudioHandle stream)
{
    VONLIRA_ASSERT_UI_THREAD();
    // Slots 2-5 are the ones installSongSyncs fills; other slots are left alone. Zeroing the
    // handles makes a second call harmless. The stream must be the one the syncs were set on.
    for (size_t i = 2; i <= 5; ++i) {
        if (SongSyncHandles[i])
            channelRemoveSync(stream, SongSyncHandles[i]);
        SongSyncHandles[i] = 0;
    }
    if (TimeSignatureSyncHandle)
        channelRemoveSync(stream, TimeSignatureSyncHandle);
    TimeSignatureSyncHandle = 0;
}

// Overwrites the stored handles without removing the syncs behind them, so removeSongSyncs has to
// run first when a song is replaced.
void SongMidiSyncs::installSongSyncs(AudioHandle stream)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!stream)
        return;
    // Before the syncs are set, because they may fire at once and read MixOptionsNow().
    PublishMixOptions();
    // Mix time lets a callback's correction act together with the song's event. The time-signature
    // sync below leaves that flag out.
    const quint32 kind = SyncMidiEvent | SyncMixtime;
    SongSyncHandles[2] = channelSetSync(stream, kind, MidiEventNote, NoteEventSync, nullptr);
    SongSyncHandles[3] = channelSetSync(stream, kind, MidiEventProgram, ProgramEventSync, nullptr);
    SongSyncHandles[4] = channelSetSync(stream, kind, MidiEventTempo, TempoEventSync, nullptr);
    SongSyncHandles[5] = channelSetSync(stream, kind, 0, AllEventsSync, nullptr);
    TimeSignatureSyncHandle =
        channelSetSync(stream, SyncMidiMark, MidiMarkTimeSig, timeSignatureTrampoline, nullptr);
}

SongMidiSyncs &TheSongMidiSyncs()
{
    static SongMidiSyncs syncs;
    return syncs;
}

// --- Queries ------------------------------------------------------------------

qint64 MidiEventValueAt(AudioHandle stream, quint32 eventType, qint64 position, int channel)
{
    // Type 0 asks for events of all types, whose values cannot be compared.
    if (eventType == 0)
        return -1;
    return valueAt(eventsOf(stream, eventType), position, channel);
}

qint64 FirstNotePosition(AudioHandle stream)
{
    const std::vector<MidiEvent> notes = eventsOf(stream, MidiEventNote);
    return notes.empty() ? 0 : static_cast<qint64>(notes.front().pos);
}

quint32 GetFirstMidiTempo(AudioHandle stream)
{
    const std::vector<MidiEvent> tempos = eventsOf(stream, MidiEventTempo);
    // Without a tempo event the MIDI default holds: 500000 microseconds per quarter note, or 120
    // BPM.
    return tempos.empty() ? 500000 : tempos.front().param;
}

// --- State at a position --------------------------------------------------------

void ApplyMidiStateAt(qint64 position, int mode)
{
    VONLIRA_ASSERT_UI_THREAD();
    const AudioHandle stream = activeStream();
    // Each list is fetched once and then searched for all sixteen channels.
    const auto programs = eventsOf(stream, MidiEventProgram);
    const auto banks = eventsOf(stream, MidiEventBank);
    const auto banksLsb = eventsOf(stream, MidiEventBankLsb);
    const auto drums = eventsOf(stream, MidiEventDrums);
    const auto pans = eventsOf(stream, MidiEventPan);
    const auto reverbs = eventsOf(stream, MidiEventReverb);
    const auto choruses = eventsOf(stream, MidiEventChorus);
    const auto volumes = eventsOf(stream, MidiEventVolume);
    MidiOutPort *port = portForOutput();
    for (int i = 0; i < 16; ++i) {
        const qint64 program = valueAt(programs, position, i);
        if (program >= 0) {
            if (ChannelProgramLocked[i]) {
                ApplyChannelProgram(i);
            } else {
                ChannelProgram.set(i, byteOf(program));
                const qint64 bank = valueAt(banks, position, i);
                const qint64 bankLsb = valueAt(banksLsb, position, i);
                if (bank >= 0)
                    ChannelBankMsb.set(i, byteOf(bank));
                if (bankLsb >= 0)
                    ChannelBankLsb.set(i, byteOf(bankLsb));
                // remapProgram reads the bank from the table, so the bank must be stored before
                // this. Without the remap, an unlocked program is only recorded.
                if (USE_VSE && USE_SOUND_REMAP)
                    remapProgram(stream, i, static_cast<int>(program & 0x7F));
                if (USE_VSE && USE_AUTO_MFX && i != 9)
                    applyAutoMfx(stream, i);
            }
        }
        if (valueAt(drums, position, i) >= 0)
            ExtraDrumChannel = i;
        struct Send {
            const std::vector<MidiEvent> &events;
            quint32 type;
            ChannelTable<quint8> &table;
            ChannelTable<bool> &locked;
            void (*out)(int);
        };
        const Send sends[] = {
            {pans, MidiEventPan, ChannelPan, ChannelPanLocked, ApplyChannelPanOut},
            {reverbs, MidiEventReverb, ChannelReverb, ChannelReverbLocked, ApplyChannelReverbOut},
            {choruses, MidiEventChorus, ChannelChorus, ChannelChorusLocked, ApplyChannelChorusOut}};
        for (const Send &s : sends) {
            const qint64 v = valueAt(s.events, position, i);
            if (v < 0)
                continue;
            // An unlocked value just follows the song in the table; a locked one is sent out, as
            // the jump may have left the song's value in force.
            if (!s.locked[i])
                s.table.set(i, byteOf(v));
            else if (USE_VSE)
                sendEvent(stream, i, s.type, s.table[i]);
            else
                s.out(i);
        }
        if (!USE_VSE) {
            const qint64 volume = valueAt(volumes, position, i);
            if (volume >= 0) {
                ChannelVolume.set(i, byteOf(volume));
                ApplyChannelVolumeOut(i);
            }
        }
    }
    if (USE_VSE) {
        sendFineTuneAll(stream, FINE_PITCH);
        Set_Global_MidiReverbAndCho(stream);
        // Comes last, because the loop above may have taken channel 9's reverb and chorus from the
        // song.
        if (VSE_DRUMFX_MODE == 0)
            DrumChannelFxOff(stream);
        return;
    }
    if (!port)
        return;
    // Sending the state to the port includes waits, so the song is held meanwhile and resumed only
    // if it was playing.
    const bool wasPlaying = channelIsActive(stream) == StatePlaying;
    if (wasPlaying)
        channelPause(stream);
    SendQuequeMIDIEVENT(stream, position, mode != 0);
    if (wasPlaying)
        channelPlay(stream, false);
}

// Replays what the song set up to the position: the port is silenced and cleared, takes in the
// events one by one, then sends the resulting state in one go. Notes are left out, since old ones
// must not sound again.
void SendQuequeMIDIEVENT(AudioHandle stream, qint64 position, bool quick)
{
    VONLIRA_ASSERT_UI_THREAD();
    MidiOutPort *port = gPort;
    if (!port)
        return;
    const std::vector<MidiEvent> events = eventsOf(stream, 0);
    port->allNotesOffAndClear();
    int stored = 0;
    for (const MidiEvent &e : events) {
        if (static_cast<qint64>(e.pos) > position || e.event == MidiEventNote)
            continue;
        if (e.event == MidiEventDrums)
            ExtraDrumChannel = static_cast<int>(e.chan);
        port->storeEvent(e, quick);
        // The slow way rests after each tenth stored event: 25 events make two rests.
        if (!quick && ++stored % 10 == 0)
            port->pause(1);
    }
    if (quick)
        LogLine(QStringLiteral("midi queue quick"));
    port->sendState();
    port->pause(25);
    LogLine(QStringLiteral("SendQuequeMIDIEVENT Done ok"));
}

// --- Apply routines ----------------------------------------------------------------

void ApplySongMixerSettings()
{
    VONLIRA_ASSERT_UI_THREAD();
    const AudioHandle stream = activeStream();
    MidiOutPort *port = portForOutput();
    for (int i = 0; i < 16; ++i) {
        if (CurrentMedia.tipo == mftMidi) {
            if (ChannelProgramLocked[i])
                ApplyChannelProgram(i);
            // Locked values only; the rest come from the song's own events. 10, 91 and 93 are
            // MIDI's pan, reverb and chorus controllers.
            const struct {
                bool locked;
                quint32 type;
                quint8 controller;
                quint8 value;
            } forced[] = {{ChannelPanLocked[i], MidiEventPan, 10, ChannelPan[i]},
                          {ChannelReverbLocked[i], MidiEventReverb, 91, ChannelReverb[i]},
                          {ChannelChorusLocked[i], MidiEventChorus, 93, ChannelChorus[i]}};
            for (const auto &f : forced) {
                if (!f.locked)
                    continue;
                if (USE_VSE)
                    sendEvent(stream, i, f.type, f.value);
                else if (port)
                    port->shortMsg(static_cast<quint8>(0xB0 + i), f.controller, f.value);
            }
            if (port)
                ApplyChannelVolumeOut(i);
        } else if (CurrentMedia.tipo == mftVMK && METROAUDIO_MODE == 0) {
            // 0 is the default output; 1-4 pick a route one place lower, so output 3 reads
            // AudioROut[2]. A route with another PanMode leaves the track's pan alone.
            const int out = ChannelOutput[i];
            if (out == 0 || (out >= 1 && out <= 4 && AudioRoutingObj &&
                             AudioRoutingObj->AudioROut[static_cast<size_t>(out - 1)].PanMode == 0))
                ApplyTrackPan(i);
        }
    }
    if (AudioRoutingObj) {
        std::array<qint32, 16> outputs{};
        for (int i = 0; i < 16; ++i)
            outputs[static_cast<size_t>(i)] = ChannelOutput[i];
        AudioRoutingObj->ApplySongAudioRouting(outputs);
    }
}

void ApplyChannelLevels()
{
    VONLIRA_ASSERT_UI_THREAD();
    const AudioHandle stream = activeStream();
    for (int i = 0; i < 16; ++i) {
        sendEvent(stream, i, MidiEventMixLevel, ChannelLevel[i]);
        if (portForOutput())
            ApplyChannelVolumeOut(i);
    }
}

void ApplyChannelProgram(int channel)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!ChannelTable<quint8>::valid(channel))
        return;
    if (USE_VSE) {
        const AudioHandle stream = activeStream();
        sendEvent(stream, channel, MidiEventBank, ChannelBankMsb[channel]);
        sendEvent(stream, channel, MidiEventBankLsb, ChannelBankLsb[channel]);
        sendEvent(stream, channel, MidiEventProgram, ChannelProgram[channel]);
        if (USE_AUTO_MFX && channel != 9)
            applyAutoMfx(stream, channel);
    } else if (MidiOutPort *port = gPort) {
        const auto cc = static_cast<quint8>(0xB0 + channel);
        // Controllers 0 and 32 are the two halves of MIDI bank select and must go out before the
        // program change. That message has one data byte, hence the trailing 0.
        port->shortMsg(cc, 0, ChannelBankMsb[channel]);
        port->shortMsg(cc, 32, ChannelBankLsb[channel]);
        port->shortMsg(static_cast<quint8>(0xC0 + channel), ChannelProgram[channel] & 0x7F, 0);
    }
}

void ApplyChannelVolumeOut(int channel)
{
    VONLIRA_ASSERT_UI_THREAD();
    MidiOutPort *port = gPort;
    if (!port || !ChannelTable<quint8>::valid(channel))
        return;
    // Song volume 80, channel volume 127, level 50 and main volume 100 give 50.8, sent as 50.
    // Percentages above 100 can pass 127, so the result is clamped: a larger byte is no valid MIDI
    // data.
    const double v =
        SongVolume / 100.0 * ChannelVolume[channel] * ChannelLevel[channel] / 100.0 * MAIN_VOLUME / 100.0;
    const int value = static_cast<int>(std::trunc(v));
    port->shortMsg(static_cast<quint8>(0xB0 + channel), 7,
                   static_cast<quint8>(value >= 128 ? 127 : std::max(0, value)));
}

namespace {
void controllerOut(int channel, quint8 controller, quint8 value)
{
    MidiOutPort *port = gPort;
    if (port && ChannelTable<quint8>::valid(channel))
        port->shortMsg(static_cast<quint8>(0xB0 + channel), controller, value & 0x7F);
}
} // namespace

void ApplyChannelReverbOut(int channel)
{
    VONLIRA_ASSERT_UI_THREAD();
    controllerOut(channel, 91, ChannelReverb[channel]);
}
void ApplyChannelChorusOut(int channel)
{
    VONLIRA_ASSERT_UI_THREAD();
    controllerOut(channel, 93, ChannelChorus[channel]);
}
void ApplyChannelPanOut(int channel)
{
    VONLIRA_ASSERT_UI_THREAD();
    controllerOut(channel, 10, ChannelPan[channel]);
}

void ApplyTrackPan(int track)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!ChannelTable<quint8>::valid(track))
        return;
    // Track 0 is the main stream itself; track n plays on VmkChannels[n - 1].
    const AudioHandle stream =
        track == 0 ? activeStream() : StageStreams().VmkChannels[static_cast<size_t>(track - 1)];
    // Maps 0-127 to -1 up to just under 1: 0 gives -1, 64 gives 0, 96 gives 0.5 and 127 gives
    // 63/64.
    channelSetAttribute(stream, AttribPan, (ChannelPan[track] - 64) / 64.0f);
}

void Set_Global_MidiReverbAndCho(AudioHandle stream)
{
    LogLine(QStringLiteral("Set_Global_MidiReverbAndCho"));
    sendEvent(stream, 0, MidiEventReverbTime, 1900);
    sendEvent(stream, 0, MidiEventReverbDelay, 600);
    sendEvent(stream, 0, MidiEventReverbLoCut, 7000);
    sendEvent(stream, 0, MidiEventReverbHiCut, 167);
    sendEvent(stream, 0, MidiEventChorusLevel, 150);
    const AudioHandle song = activeStream();
    sendEvent(song, 0, MidiEventChorusRate, 12);
    sendEvent(song, 0, MidiEventChorusDepth, 50);
}

// The tables are zeroed along with the synthesiser, so that a later send of a locked value does
// not bring the effect back.
void DrumChannelFxOff(AudioHandle stream)
{
    ChannelReverb.set(9, 0);
    sendEvent(stream, 9, MidiEventReverb, 0);
    ChannelChorus.set(9, 0);
    sendEvent(stream, 9, MidiEventChorus, 0);
}

// Changes the tables only and sends nothing; the Apply routines carry the values out.
// ChannelVolume and ChannelMeter are not reset.
void ResetMixerChannels()
{
    VONLIRA_ASSERT_UI_THREAD();
    ChannelLevel.fill(100);
    ChannelProgram.fill(255);
    ChannelBankMsb.fill(0);
    ChannelBankLsb.fill(0);
    ChannelMfx.fill(0);
    ChannelReverb.fill(0);
    ChannelChorus.fill(0);
    ChannelPan.fill(64);
    ChannelOutput.fill(0);
    ChannelProgramLocked.fill(false);
    ChannelPanLocked.fill(false);
    ChannelChorusLocked.fill(false);
    ChannelReverbLocked.fill(false);
}

void ResetVmkTrackMixer()
{
    for (int i = 0; i < kMaxVmkTracks; ++i) {
        StageStreams().VmkTrackNames[static_cast<size_t>(i)].clear();
        StageStreams().VmkTrackPaths[static_cast<size_t>(i)].clear();
        StageStreams().VmkNotTransposed[static_cast<size_t>(i)] = false;
    }
    ChannelLevel.fill(100);
    ChannelPan.fill(64);
    ChannelPanLocked.fill(false);
    ChannelOutput.fill(0);
}

// --- Key and tempo --------------------------------------------------------------------

void SendMidiKey(AudioHandle stream, int semitones, bool skipExtraDrum)
{
    VONLIRA_ASSERT_UI_THREAD();
    // Controller 123 is MIDI's all notes off. It goes out before the key changes, so that no note
    // started in the old key is left hanging on the port.
    if (MidiOutPort *port = portForOutput())
        for (int ch = 0; ch < 16; ++ch)
            port->shortMsg(static_cast<quint8>(0xB0 + ch), 123, 0);
    const int extra = ExtraDrumChannel.load();
    for (int ch = 0; ch < 16; ++ch) {
        // On drum channels the key selects the drum, so transposing would swap the sounds. An
        // extra channel of -1 matches none.
        if (ch == 9 || (skipExtraDrum && ch == extra))
            continue;
        // 100 stands for no shift, which keeps the unsigned value positive: 3 up is 103, 2 down is
        // 98.
        sendEvent(stream, ch, MidiEventTranspose, static_cast<quint32>(semitones + 100));
    }
    sendFineTuneAll(stream, FINE_PITCH);
}

qint32 SetMidiTempoFactor(double factor)
{
    VONLIRA_ASSERT_UI_THREAD();
    // Written this way round so that NaN is refused as well.
    if (!(factor > 0))
        return CurrentTempoBpm;
    const AudioHandle stream = activeStream();
    const qint64 current = midiStreamGetEvent(stream, 0, MidiEventTempo);
    // The stream holds the tempo already divided by the old factor, so multiplying by it recovers
    // the file's tempo; this must precede the assignment below. With 400000 at an old factor of
    // 1.25, the file says 500000; a new factor of 2 then sets 250000, or 240 BPM.
    const double fileTempo = current > 0 ? std::nearbyint(static_cast<double>(current) * TempoFactor) : 0.0;
    TempoFactor = factor;
    // Stored even when no tempo could be read, so that the song's next tempo event is scaled by
    // the new factor.
    MidiSyncTempoFactor = factor;
    if (fileTempo <= 0)
        return CurrentTempoBpm;
    midiStreamEvent(stream, 0, MidiEventTempo, static_cast<quint32>(std::nearbyint(fileTempo / factor)));
    CurrentTempoBpm = static_cast<qint32>(std::nearbyint(60000000.0 / (fileTempo / factor)));
    return CurrentTempoBpm;
}
