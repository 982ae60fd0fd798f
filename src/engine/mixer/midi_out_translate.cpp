/*
 * Song events become port messages here in two ways. During play the translator applies the key
 * shift, the volumes and the mixer's locked values, and remembers how each key was sent. During a
 * seek the chase records the last value of each state event with the same locks and volume
 * scaling, then lays the values out as steps with pauses. Both are handed a snapshot of the
 * published inputs but read the mixer's channel arrays directly. On either path an unusable value
 * becomes no message. Fixed System Exclusive messages travel as an enum value and are turned into
 * bytes on request.
 */
#include "engine/mixer/midi_out_translate.h"

#include "common/log.h"
#include "engine/mixer/midi_mixer.h"

#include <QStringList>

#include <cmath>

using namespace audio;

namespace {

// The order must match MidiOutSysEx, whose value is the index into this table; a message added to
// one must be added to the other at the same place.
const char *const kSysExTexts[] = {
    "F0 41 10 42 12 40 00 7F 00 41 F7", // GS reset
    "F0 7E 7F 09 01 F7",                // GM1 system on
    "F0 7E 7F 09 03 F7",                // GM2 system on
    "F0 43 10 4C 00 00 7E 00 F7",       // XG system on
    "F0 41 10 42 12 40 19 15 02 10 F7", // rhythm part, channel index 8
    "F0 41 10 42 12 40 1A 15 02 0F F7", // rhythm part, channel index 10
};
constexpr int kSysExCount = static_cast<int>(sizeof(kSysExTexts) / sizeof(kSysExTexts[0]));

std::atomic<int> gKeyShift{0};
std::atomic<int> gSongVolume{100};
std::atomic<int> gMainVolume{100};

bool isData(int v)
{
    return v >= 0 && v <= 127;
}

// The mixer's value when it holds one, else the song's.
quint8 lockedOr(bool locked, int mixerValue, int songValue)
{
    // The song's value is not checked here, so an unlocked 200 comes back as 200 and a later
    // isData test has to stop it.
    return locked && isData(mixerValue) ? static_cast<quint8>(mixerValue) : static_cast<quint8>(songValue);
}

quint8 cc(int channel)
{
    return static_cast<quint8>(0xB0 + channel);
}

} // namespace

QString MidiOutSysExText(MidiOutSysEx which)
{
    const int i = static_cast<int>(which);
    return i >= 0 && i < kSysExCount ? QString::fromLatin1(kSysExTexts[i]) : QString();
}

const QByteArray &MidiOutSysExBytes(MidiOutSysEx which)
{
    // Built on first use, and C++ guarantees that this happens once even when threads arrive
    // together; the returned reference stays valid until the program exits.
    static const std::array<QByteArray, kSysExCount> bytes = [] {
        std::array<QByteArray, kSysExCount> b;
        for (int i = 0; i < kSysExCount; ++i)
            b[static_cast<size_t>(i)] = ParseSysExHex(QString::fromLatin1(kSysExTexts[i]));
        return b;
    }();
    static const QByteArray none;
    const int i = static_cast<int>(which);
    return i >= 0 && i < kSysExCount ? bytes[static_cast<size_t>(i)] : none;
}

QByteArray ParseSysExHex(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    // simplified() turns tabs, line breaks and runs of blanks into single spaces, so splitting at
    // one space is enough.
    const QStringList pieces = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return fail(QStringLiteral("empty message"));
    QByteArray out;
    out.reserve(pieces.size());
    for (QString piece : pieces) {
        if (piece.startsWith(QLatin1Char('$')))
            piece.remove(0, 1);
        else if (piece.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            piece.remove(0, 2);
        bool ok = false;
        const uint v = piece.toUInt(&ok, 16);
        // The length test is needed besides the value test: "0F0" would read as 240, yet it has
        // three digits. A bare "$" fails because nothing is left to convert.
        if (!ok || piece.size() > 2 || v > 0xFF)
            return fail(QStringLiteral("not a byte: \"%1\"").arg(piece));
        out.append(static_cast<char>(v));
    }
    // At least one byte is present here, since an empty list of pieces has already failed, so
    // front() and back() are valid.
    if (static_cast<quint8>(out.front()) != 0xF0 || static_cast<quint8>(out.back()) != 0xF7)
        return fail(QStringLiteral("a System Exclusive message starts with F0 and ends with F7"));
    if (out.size() < 3)
        return fail(QStringLiteral("no data between F0 and F7"));
    for (int i = 1; i + 1 < out.size(); ++i)
        if (static_cast<quint8>(out[i]) > 0x7F)
            return fail(QStringLiteral("byte %1 is not a data byte").arg(i + 1));
    if (error)
        error->clear();
    return out;
}

void PublishMidiOutKeyShift(int semitones)
{
    gKeyShift.store(semitones, std::memory_order_relaxed);
}

void PublishMidiOutVolumes(int songVolume, int mainVolume)
{
    gSongVolume.store(songVolume, std::memory_order_relaxed);
    gMainVolume.store(mainVolume, std::memory_order_relaxed);
}

MidiOutInputs MidiOutInputsNow()
{
    MidiOutInputs in;
    in.keyShift = gKeyShift.load(std::memory_order_relaxed);
    in.songVolume = gSongVolume.load(std::memory_order_relaxed);
    in.mainVolume = gMainVolume.load(std::memory_order_relaxed);
    return in;
}

quint8 MidiOutScaledVolume(int value, int channelLevel, const MidiOutInputs &in)
{
    // Computed in floating point and cut once at the end: song volume 50, value 101 and both other
    // levels at 100 give 50.5, sent as 50. The limits are applied before the cast, because
    // converting a double outside the range of quint8 is undefined.
    const double v = in.songVolume / 100.0 * value * channelLevel / 100.0 * in.mainVolume / 100.0;
    if (!(v > 0))
        return 0;
    return v >= 127.0 ? 127 : static_cast<quint8>(std::trunc(v));
}

// --- Translation ---------------------------------------------------------------

void MidiOutTranslator::reset()
{
    for (auto &keys : sent_)
        keys.fill(-1);
}

namespace {

MidiOutMessage systemMessage(int system)
{
    switch (system) {
    case MidiSystemGM1:
        return MidiOutMessage::fixedSysEx(MidiOutSysEx::Gm1On);
    case MidiSystemGM2:
        return MidiOutMessage::fixedSysEx(MidiOutSysEx::Gm2On);
    case MidiSystemXG:
        return MidiOutMessage::fixedSysEx(MidiOutSysEx::XgOn);
    case MidiSystemGS:
        return MidiOutMessage::fixedSysEx(MidiOutSysEx::GsReset);
    default:
        return {};
    }
}

// The control change for an event that is one; the mixer's locked values replace the song's.
MidiOutMessage controllerMessage(quint32 type, int ch, int value, const MidiOutInputs &in)
{
    // The channel indexes the mixer's arrays unchecked; translate() has already limited it to
    // 0-15.
    const bool programLocked = ChannelProgramLocked[ch];
    int controller = -1;
    int out = value;
    switch (type) {
    case MidiEventBank:
        controller = 0;
        out = lockedOr(programLocked, ChannelBankMsb[ch], value);
        break;
    case MidiEventBankLsb:
        controller = 32;
        out = lockedOr(programLocked, ChannelBankLsb[ch], value);
        break;
    case MidiEventModulation:
        controller = 1;
        break;
    case MidiEventVolume:
        controller = 7;
        out = MidiOutScaledVolume(value, ChannelLevel[ch], in);
        break;
    case MidiEventPan:
        controller = 10;
        out = lockedOr(ChannelPanLocked[ch], ChannelPan[ch], value);
        break;
    case MidiEventExpression:
        controller = 11;
        break;
    case MidiEventSustain:
        controller = 64;
        break;
    case MidiEventSoundOff:
        controller = 120;
        out = 0;
        break;
    case MidiEventResetCtrl:
        controller = 121;
        out = 0;
        break;
    case MidiEventNotesOff:
        controller = 123;
        out = 0;
        break;
    case MidiEventReverb:
        controller = 91;
        out = lockedOr(ChannelReverbLocked[ch], ChannelReverb[ch], value);
        break;
    case MidiEventChorus:
        controller = 93;
        out = lockedOr(ChannelChorusLocked[ch], ChannelChorus[ch], value);
        break;
    case MidiEventSoft:
        controller = 67;
        break;
    default:
        return {};
    }
    if (!isData(out))
        return {};
    return MidiOutMessage::shortMsg(cc(ch), static_cast<quint8>(controller), static_cast<quint8>(out));
}

} // namespace

// A note-off goes out as the key its note-on went out as, whatever the shift is now.
MidiOutMessage MidiOutTranslator::translateNote(int ch, int key, int velocity, const MidiOutInputs &in)
{
    if (!isData(key) || !isData(velocity))
        return {};
    qint8 &slot = sent_[static_cast<size_t>(ch)][static_cast<size_t>(key)];
    // Drum keys name instruments rather than pitches, so shifting them would change the drum
    // played. Index 9 is the tenth channel, the usual drum channel.
    const bool drums = ch == 9 || ch == ExtraDrumChannel.load(std::memory_order_relaxed);
    const int shifted = drums ? key : key + in.keyShift;
    if (velocity == 0) {
        // With a shift of 2, key 60 goes out as 62 and the slot holds 62; if the shift is back to
        // 0 by the note-off, 62 is still the key released. Without a recorded note-on the present
        // shift is used, and a dropped one gives -1, which the next test refuses.
        const int sentKey = slot >= 0 ? slot : (slot == -2 ? -1 : shifted);
        slot = -1;
        if (!isData(sentKey))
            return {};
        return MidiOutMessage::shortMsg(static_cast<quint8>(0x90 + ch), static_cast<quint8>(sentKey), 0);
    }
    if (!isData(shifted)) {
        // Key 120 with a shift of 12 would be 132; the mark keeps its note-off from being sent
        // too.
        slot = -2;
        return {};
    }
    slot = static_cast<qint8>(shifted);
    return MidiOutMessage::shortMsg(static_cast<quint8>(0x90 + ch), static_cast<quint8>(shifted),
                                    static_cast<quint8>(velocity));
}

MidiOutMessage MidiOutTranslator::translate(quint32 type, int ch, quint32 param, const MidiOutInputs &in)
{
    // The channel test protects the arrays indexed by channel further down; the helpers do not
    // repeat it.
    if (type >= 71 || ch < 0 || ch > 15)
        return {};
    const int value = static_cast<int>(param & 0xFF);
    const int value2 = static_cast<int>((param >> 8) & 0xFF);
    switch (type) {
    case MidiEventNote:
        return translateNote(ch, value, value2, in);
    case MidiEventProgram:
        if (ChannelProgramLocked[ch] && isData(ChannelProgram[ch]))
            return MidiOutMessage::shortMsg(static_cast<quint8>(0xC0 + ch), ChannelProgram[ch], 0);
        if (!isData(value))
            return {};
        return MidiOutMessage::shortMsg(static_cast<quint8>(0xC0 + ch), static_cast<quint8>(value), 0);
    case MidiEventPitch:
        // The bend is a 14-bit value sent low seven bits first: 8192 gives 0 and 64, the centre
        // position.
        return MidiOutMessage::shortMsg(static_cast<quint8>(0xE0 + ch), static_cast<quint8>(param & 0x7F),
                                        static_cast<quint8>((param >> 7) & 0x7F));
    case MidiEventPitchRange:
        LogLine(QStringLiteral("pitchrange %1/%2").arg(value).arg(value2));
        return {};
    case MidiEventDrums:
        if (ch == 8)
            return MidiOutMessage::fixedSysEx(MidiOutSysEx::RhythmPart9);
        if (ch == 10)
            return MidiOutMessage::fixedSysEx(MidiOutSysEx::RhythmPart11);
        return {};
    case MidiEventSystem:
        return systemMessage(value);
    default:
        return controllerMessage(type, ch, value, in);
    }
}

// --- Chase -------------------------------------------------------------------------

void MidiOutChase::reset()
{
    // 255 cannot be a data byte, so it marks a slot as not recorded, and the isData tests in
    // steps() filter it out.
    for (auto &slot : v_)
        slot.fill(255);
}

// A later event overwrites an earlier one, so after a replay only the last value per channel and
// slot remains. Locks and volumes are applied as they stand at the time of the call. False means
// nothing was recorded and the event is left to the caller.
bool MidiOutChase::store(quint32 type, int ch, quint32 param, const MidiOutInputs &in)
{
    if (ch < 0 || ch > 15)
        return false;
    const auto c = static_cast<size_t>(ch);
    const int value = static_cast<int>(param & 0xFF);
    const bool programLocked = ChannelProgramLocked[ch];
    switch (type) {
    case MidiEventProgram:
        // An unlocked program is recorded as the song has it, even when it is
        // not a valid program: the send leaves such values out.
        v_[Program][c] = lockedOr(programLocked, ChannelProgram[ch], value);
        return true;
    case MidiEventPitch:
        v_[BendLow][c] = static_cast<quint8>(param & 0x7F);
        v_[BendHigh][c] = static_cast<quint8>((param >> 7) & 0x7F);
        return true;
    case MidiEventBank:
        v_[Bank][c] = lockedOr(programLocked, ChannelBankMsb[ch], value);
        return true;
    case MidiEventBankLsb:
        v_[BankLow][c] = lockedOr(programLocked, ChannelBankLsb[ch], value);
        return true;
    case MidiEventModulation:
        v_[Modulation][c] = static_cast<quint8>(value);
        return true;
    case MidiEventVolume:
        v_[Volume][c] = MidiOutScaledVolume(value, ChannelLevel[ch], in);
        return true;
    case MidiEventPan:
        v_[Pan][c] = lockedOr(ChannelPanLocked[ch], ChannelPan[ch], value);
        return true;
    case MidiEventExpression:
        v_[Expression][c] = static_cast<quint8>(value);
        return true;
    case MidiEventReverb:
        v_[Reverb][c] = lockedOr(ChannelReverbLocked[ch], ChannelReverb[ch], value);
        return true;
    case MidiEventChorus:
        v_[Chorus][c] = lockedOr(ChannelChorusLocked[ch], ChannelChorus[ch], value);
        return true;
    default:
        return false;
    }
}

// Reverb and chorus are listed although store() records them, so a caller must offer an event to
// store() first or their values would be lost.
bool MidiOutChase::skippedWhenQuick(quint32 type)
{
    switch (type) {
    case MidiEventNote:
    case MidiEventSustain:
    case MidiEventSoundOff:
    case MidiEventResetCtrl:
    case MidiEventNotesOff:
    case MidiEventSoft:
    case MidiEventSystem:
    case MidiEventReverb:
    case MidiEventChorus:
        return true;
    default:
        return false;
    }
}

// Each channel is sent in three groups: controllers with the bend, then bank, then program. With
// only volume 100 and program 5 recorded on channel 0, the result is B0 07 64, a pause, C0 05 00,
// a pause; the empty bank group adds neither message nor pause.
std::vector<MidiOutChase::Step> MidiOutChase::steps() const
{
    std::vector<Step> out;
    for (int ch = 0; ch < 16; ++ch) {
        const auto c = static_cast<size_t>(ch);
        bool sent = false;
        auto control = [&](Slot slot, int controller) {
            const quint8 v = v_[slot][c];
            if (!isData(v))
                return;
            out.push_back({MidiOutMessage::shortMsg(cc(ch), static_cast<quint8>(controller), v), 0});
            sent = true;
        };
        auto pause = [&] {
            if (sent)
                out.push_back({MidiOutMessage(), 1});
            sent = false;
        };
        control(Modulation, 1);
        control(Volume, 7);
        control(Expression, 11);
        control(Pan, 10);
        control(Reverb, 91);
        control(Chorus, 93);
        // store() sets both halves together and one message carries them, so a bend is sent whole
        // or not at all.
        if (isData(v_[BendLow][c]) && isData(v_[BendHigh][c])) {
            out.push_back(
                {MidiOutMessage::shortMsg(static_cast<quint8>(0xE0 + ch), v_[BendLow][c], v_[BendHigh][c]),
                 0});
            sent = true;
        }
        pause();
        // A bank select takes effect only with the next program change, so both bank bytes must go
        // out before the program.
        control(Bank, 0);
        control(BankLow, 32);
        pause();
        if (isData(v_[Program][c])) {
            out.push_back({MidiOutMessage::shortMsg(static_cast<quint8>(0xC0 + ch), v_[Program][c], 0), 0});
            sent = true;
        }
        pause();
    }
    return out;
}
