/*
 * Keeps the mixer's channel levels and the sounding song in step, and works out what the channel
 * detail displays. The switching functions write the shared ChannelLevel table first and then call
 * SendChannelLevel, which reads the level back from it, so that order matters. The detail
 * functions only read the shared tables and the song kind, and return plain values. Channels count
 * from 0 to 15 here, one less than the number shown to the user.
 */
#include "shell/mainwindow/channel_switching.h"

#include "audio/midi/midi_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/instruments/instrument_names.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/transport.h"

namespace {

bool midiSong()
{
    return CurrentMedia.tipo == mftMidi;
}

// Index 9 is MIDI channel 10, the usual drum channel; one further channel can be marked as drums
// at run time.
bool drumChannel(int ch)
{
    return ch == 9 || ch == ExtraDrumChannel.load();
}

} // namespace

void SendChannelLevel(int ch)
{
    if (ch < 0 || ch > 15)
        return;
    if (midiSong()) {
        if (const AudioHandle stream = ActiveSongStream())
            audio::midiStreamEvent(stream, static_cast<quint32>(ch), audio::MidiEventMixLevel,
                                   ChannelLevel.get(ch));
        // Without USE_VSE the level has to reach the channel volume on the output as well, even
        // when there is no active stream.
        if (!USE_VSE)
            ApplyChannelVolumeOut(ch);
    } else if (CurrentMedia.tipo == mftVMK) {
        // Setting the unchanged song volume again is what makes the new track level take effect.
        SetSongVolume(static_cast<float>(SongVolume));
    }
}

void ToggleChannelOnOff(int ch)
{
    if (ch < 0 || ch > 15)
        return;
    // Any nonzero level counts as on, and switching back on gives 100: a channel at 60 goes to 0,
    // then to 100.
    ChannelLevel.set(ch, ChannelLevel.get(ch) != 0 ? 0 : 100);
    SendChannelLevel(ch);
}

void SoloChannel(int ch)
{
    if (ch < 0 || ch > 15)
        return;
    // A second solo of the same channel finds the others at 0 and brings all of them back.
    bool othersOff = true;
    for (int i = 0; i < 16; ++i)
        if (i != ch && ChannelLevel.get(i) != 0)
            othersOff = false;
    if (othersOff) {
        AllChannelsOn();
        return;
    }
    for (int i = 0; i < 16; ++i) {
        ChannelLevel.set(i, i == ch ? 100 : 0);
        SendChannelLevel(i);
    }
}

void AllChannelsOn()
{
    for (int i = 0; i < 16; ++i) {
        ChannelLevel.set(i, 100);
        SendChannelLevel(i);
    }
}

void BassAndDrumsOnly()
{
    if (!midiSong())
        return;
    for (int i = 0; i < 16; ++i) {
        ChannelLevel.set(i, i == 1 || i == 9 ? 100 : 0);
        SendChannelLevel(i);
    }
}

void DrumsSolo()
{
    if (midiSong())
        SoloChannel(9);
}

ChannelDetail ChannelDetailFor(int ch, const QString &stripLabel)
{
    ChannelDetail d;
    d.trackLabel = QStringLiteral("Track :") + QString::number(ch + 1) + QStringLiteral("  ") + stripLabel;
    const quint8 program = ChannelProgram.get(ch);
    const quint8 msb = ChannelBankMsb.get(ch);
    if (midiSong()) {
        if (drumChannel(ch)) {
            // Programs run from 0 to 127; a larger value has no list entry, so the first row is
            // selected.
            if (program > 127)
                d.drumRow = 0;
            else
                d.drumRow = USE_VSE ? FindInstrumentIndex(128, program, msb) : program;
            d.drumList = true;
        } else {
            if (program > 127) {
                d.instrumentRow = 0;
            } else if (USE_VSE) {
                // Each family holds eight programs, so program 33 falls in family 4.
                d.familyRow = program / 8;
                d.instrumentRow = FindInstrumentIndex(d.familyRow, program, msb);
            } else {
                d.instrumentRow = program;
            }
            d.familyList = USE_VSE;
            d.instrumentList = true;
        }
        d.programLists = true;
        d.programRow = program;
        d.msbRow = msb;
        d.lsbRow = ChannelBankLsb.get(ch);
        d.reverbChorus = !(ch == 9 && USE_VSE && !VSE_DRUMFX_MODE);
        d.pan = true;
        d.refreshButton = true;
    } else if (CurrentMedia.tipo == mftVMK) {
        // The size test must come first, since the song may have fewer entries than there are
        // channels.
        d.noChangeKeyLabel = ch < static_cast<int>(StageStreams().VmkNotTransposed.size()) &&
                             StageStreams().VmkNotTransposed[static_cast<size_t>(ch)];
        d.pan = METROAUDIO_MODE != 1 && METROAUDIO_MODE != 2;
        d.outputs = true;
    }
    // These values are filled for every kind of song; the flags above decide which controls
    // appear.
    d.volume = ChannelLevel.get(ch);
    d.panValue = ChannelPan.get(ch);
    d.chorus = ChannelChorus.get(ch);
    d.reverb = ChannelReverb.get(ch);
    d.outputRow = ChannelOutput.get(ch);
    return d;
}

ChannelDetailTexts ChannelDetailTextsFor(int ch, int outputRow, const QString &outputItem)
{
    ChannelDetailTexts t;
    const bool midi = midiSong();
    // For MIDI the level acts as a percentage of the channel volume: level 50 with volume 100
    // shows 50.
    const int v =
        midi ? static_cast<quint8>(static_cast<int>(ChannelLevel.get(ch) / 100.0 * ChannelVolume.get(ch)))
             : ChannelLevel.get(ch);
    // The limits depend on the scale: 151 is still mid for a MIDI song but high for a multitrack
    // one.
    const int low = midi ? 127 : 100;
    const int mid = midi ? 192 : 150;
    t.volumeColour = v <= low ? kDetailVolumeLow : v <= mid ? kDetailVolumeMid : kDetailVolumeHigh;
    t.volume = (USE_VSE || CurrentMedia.tipo == mftVMK ? QStringLiteral("TrackVol :")
                                                       : QStringLiteral("MidiVol :")) +
               QString::number(v);
    t.pan = QStringLiteral("Pan :") + QString::number(ChannelPan.get(ch));
    t.reverb = QStringLiteral("Rev :") + QString::number(ChannelReverb.get(ch));
    t.chorus = QStringLiteral("Cho :") + QString::number(ChannelChorus.get(ch));
    t.showMfx = midi && USE_VSE && USE_AUTO_MFX;
    if (outputRow < 1) {
        t.outputDetails = QStringLiteral("-");
    } else {
        const qsizetype cut = outputItem.indexOf(QStringLiteral(": "));
        // Skips the colon and the space after it, so "2: Line: Out" gives "Line: Out"; an item
        // without that separator is shown whole.
        t.outputDetails = cut < 0 ? outputItem : outputItem.mid(cut + 2);
    }
    return t;
}
