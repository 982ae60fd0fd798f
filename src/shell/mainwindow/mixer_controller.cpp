/*
 * Turns the mixer panel's input into changes of the per-channel tables and calls to the engine,
 * and turns those tables and the stream levels into plain values for the panel to draw. A typical
 * channel setter checks the thread and the channel, stores the limited value in its table and only
 * then tells the engine, because the Apply and Send calls receive just the channel number.
 * RefreshMixer goes the other way and builds a new view on each call, but for a MIDI song it also
 * lowers the meters, so its call rate sets how fast they fall. The side-file functions finish in
 * callbacks that first compare the current song or side file with the one captured when the user
 * was asked.
 */
#include "shell/mainwindow/mixer_controller.h"

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "engine/instruments/instrument_names.h"
#include "engine/mixer/channel_effects.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/mixer/mix_options.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "engine/routing/audio_routing.h"
#include "library/browser/browser_purpose.h"
#include "shell/mainwindow/browser_opener.h"
#include "shell/mainwindow/channel_switching.h"

#include <QFileInfo>

#include <cmath>

namespace {

bool validChannel(int ch)
{
    return ch >= 0 && ch < 16;
}

// Channels are 0-based, so index 9 is the MIDI drum channel 10. The extra drum channel is loaded
// at each call, so a change of it shows in the next name or choice.
bool drumChannel(int ch)
{
    return ch == 9 || ch == ExtraDrumChannel.load();
}

QString instrumentName(int program, int bank)
{
    // The table is flat with 256 banks for each program: program 1, bank 2 is entry 1 * 256 + 2 =
    // 258. The bank must stay below 256, or the index falls among the next program's names. An
    // index past the end gives an empty string, which MidiStripName takes as a missing name.
    const size_t i = static_cast<size_t>(program) * 256 + static_cast<size_t>(bank);
    return i < InstrumentNames.size() ? InstrumentNames[i] : QString();
}

QString drumKitName(int program)
{
    return program >= 0 && program < static_cast<int>(DrumKitNames.size())
               ? DrumKitNames[static_cast<size_t>(program)]
               : QString();
}

// The stream of a multitrack track: 0 the song stream, else an extra track.
AudioHandle trackStream(int track)
{
    if (track == 0)
        return ActiveSongStream();
    // The extra tracks are stored from index 0 while track 0 is the song stream, so track 3 is
    // VmkChannels[2]. The list's size is tested beside the track count, so a count larger than the
    // list cannot index past its end.
    if (track < StageStreams().VmkTrackCount &&
        track - 1 < static_cast<int>(StageStreams().VmkChannels.size()))
        return StageStreams().VmkChannels[static_cast<size_t>(track - 1)];
    return 0;
}

void sendToSong(int ch, quint32 event, quint32 value)
{
    // Without a song stream the event is dropped, so the setters need no test of their own; their
    // tables keep the new value all the same.
    if (const AudioHandle stream = ActiveSongStream())
        audio::midiStreamEvent(stream, static_cast<quint32>(ch), event, value);
}

int clampByte(int value)
{
    // MIDI data bytes end at 127: 200 becomes 127 and -5 becomes 0, so the callers' casts to
    // quint8 lose nothing.
    return std::clamp(value, 0, 127);
}

} // namespace

QStringList MixerFamilyNames()
{
    // The position is the family number, so the order must stay: entry 3, Guitar, stands for
    // programs 24 to 31.
    return {QStringLiteral("Piano"),     QStringLiteral("Chromatic"),  QStringLiteral("Organ"),
            QStringLiteral("Guitar"),    QStringLiteral("Bass"),       QStringLiteral("Strings"),
            QStringLiteral("Ensemble"),  QStringLiteral("Brass"),      QStringLiteral("Reed"),
            QStringLiteral("Pipe"),      QStringLiteral("Synth Lead"), QStringLiteral("Synth Pad"),
            QStringLiteral("Synth Efx"), QStringLiteral("Ethnic"),     QStringLiteral("Percussions"),
            QStringLiteral("PureEfx")};
}

QString MidiStripName(int ch, bool showBank)
{
    const int program = ChannelProgram.get(ch);
    const int msb = ChannelBankMsb.get(ch);
    const bool drums = drumChannel(ch);
    QString name = drums ? drumKitName(program) : instrumentName(program, msb);
    // A name shorter than two characters counts as missing, which covers the empty string of a
    // failed lookup. A program of 128 or more keeps whatever the lookup gave, even nothing.
    if (name.size() < 2 && program < 128)
        name = drums ? QStringLiteral("Unknown Kit") + QString::number(program)
                     : QStringLiteral("@ ") + instrumentName(program, 0);
    // Program 24 with bank MSB 8 and LSB 0 adds " 24-8-0".
    if (showBank)
        name += QLatin1Char(' ') + QString::number(program) + QLatin1Char('-') + QString::number(msb) +
                QLatin1Char('-') + QString::number(ChannelBankLsb.get(ch));
    return name;
}

int TakeChannelMeter(int ch)
{
    // The caller gets the value from before the decay: a meter of 127 is shown as 127 and stored
    // as 117. From 10 downwards it drops straight to 0, so the unsigned byte cannot wrap round.
    const int meter = ChannelMeter.get(ch);
    const int shown = meter > 127 ? 0 : meter;
    // The render thread sets the meter at each note-on; a note-on landing
    // between the read and this write only loses one step of its decay.
    ChannelMeter.set(ch, static_cast<quint8>(meter <= 10 ? 0 : meter - 10));
    return shown;
}

int TrackMeterFromLevel(quint32 level)
{
    // Two full-scale sides of 32768 give 65536 / 550 = 119, which fits the strip's maximum of 128.
    return static_cast<int>(((level & 0xFFFF) + (level >> 16)) / 550);
}

MixerLevelSource AudioLayerLevels()
{
    MixerLevelSource s;
    // The stream is looked up at each call and not captured, so one level source stays usable when
    // the song changes. A track without a stream reads as silent.
    s.trackLevel = [](int track) {
        const AudioHandle stream = trackStream(track);
        return stream ? audio::channelGetLevel(stream) : 0u;
    };
    s.secondTrackLevel = [] {
        return StageStreams().SecondTrackChannel ? audio::channelGetLevel(StageStreams().SecondTrackChannel)
                                                 : 0u;
    };
    return s;
}

MixerRefreshView RefreshMixer(const MixerLevelSource &levels, bool instrumentMode)
{
    MixerRefreshView v;
    const bool midi = CurrentMedia.tipo == mftMidi;
    const bool multitrack = CurrentMedia.tipo == mftVMK;
    v.midiControls = midi || multitrack;
    v.functionButtons = midi;
    // For media that is neither MIDI nor multitrack a strip keeps its empty name and zero meter;
    // only its on state and colour follow the level table.
    for (int i = 0; i < 16; ++i) {
        MixerStripView &s = v.strips[static_cast<size_t>(i)];
        s.on = ChannelLevel.get(i) != 0;
        s.colour = s.on ? kStripOnColour : kStripOffColour;
        if (midi) {
            s.meter = TakeChannelMeter(i);
            s.name = MidiStripName(i, SHOW_BANK);
        } else if (multitrack) {
            // A strip beyond the track count, or a source without a trackLevel function, reads as
            // 0; calling an empty std::function would throw.
            const quint32 level =
                i < StageStreams().VmkTrackCount && levels.trackLevel ? levels.trackLevel(i) : 0;
            // The limit matters for words above full scale: 0xFFFFFFFF would give 131070 / 550 =
            // 238.
            s.meter = std::min(TrackMeterFromLevel(level), kMixerMeterMaximum);
            s.name = i < static_cast<int>(StageStreams().VmkTrackNames.size())
                         ? StageStreams().VmkTrackNames[static_cast<size_t>(i)]
                         : QString();
        }
    }
    v.secondTrackPanel = Mp3PlusLoaded.load();
    v.instrumentModeLabel = instrumentMode;
    // Both sides come from one reading, so they belong to the same moment: 0x40002000 gives 8192
    // left and 16384 right.
    const quint32 second = levels.secondTrackLevel ? levels.secondTrackLevel() : 0;
    v.secondMeterL = static_cast<int>(second & 0xFFFF);
    v.secondMeterR = static_cast<int>(second >> 16);
    const quint32 song = levels.trackLevel ? levels.trackLevel(0) : 0;
    v.songMeterL = static_cast<int>(song & 0xFFFF);
    v.songMeterR = static_cast<int>(song >> 16);
    v.extraFile = SongExtraFile.isEmpty() ? LngText("LngMixerNoExtraFile", "(none)")
                                          : QFileInfo(SongExtraFile).fileName();
    return v;
}

QStringList InstrumentListItems(int family, bool onlyNumbers)
{
    QStringList items;
    const bool drums = family == -128;
    if (onlyNumbers) {
        for (int i = 0; i < 128; ++i)
            items << QString::number(i);
        return items;
    }
    // Without the built-in synthesiser the family only separates drums from instruments. All 128
    // programs get a row, even one with an empty name, because MixerChooseInstrument takes the row
    // as the program number.
    if (!USE_VSE) {
        for (int i = 0; i < 128; ++i)
            items << (drums ? drumKitName(i) : instrumentName(i, 0));
        return items;
    }
    const int column = drums ? kDrumKitColumn : family;
    if (column < 0 || column >= kInstrumentColumns)
        return items;
    // Each item stands at the same row as its table entry, and MixerChooseInstrument uses that row
    // as an index. Sorting or filtering the items here would select other sounds.
    for (const auto &row : InstrumentTable) {
        const TInstrumentEntry &e = row[static_cast<size_t>(column)];
        if (e.Program == 255)
            break; // a column lists its sounds from row 0 without gaps
        if (drums)
            items << drumKitName(e.Program);
        else
            items << (e.Bank == 0 ? QStringLiteral("-") : QString()) + instrumentName(e.Program, e.Bank);
    }
    return items;
}

// ---- the channel detail

void MixerSetLevel(int ch, int value)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!validChannel(ch))
        return;
    // The level may go up to 255, unlike the 127 of pan, reverb and chorus. A level of 0 makes
    // RefreshMixer show the strip as off.
    ChannelLevel.set(ch, static_cast<quint8>(std::clamp(value, 0, 255)));
    SendChannelLevel(ch);
}

void MixerSetPan(int ch, int value, bool loading)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!validChannel(ch))
        return;
    ChannelPan.set(ch, static_cast<quint8>(clampByte(value)));
    // A MIDI song gets the pan as a channel event, a multitrack song on the track itself; for
    // other media the value is only stored.
    if (CurrentMedia.tipo == mftMidi) {
        sendToSong(ch, audio::MidiEventPan, ChannelPan.get(ch));
        if (!USE_VSE)
            ApplyChannelPanOut(ch);
    } else if (CurrentMedia.tipo == mftVMK) {
        ApplyTrackPan(ch);
    }
    // Values set while loading are not the user's choice, so they leave the lock as it is.
    if (!loading)
        ChannelPanLocked.set(ch, true);
}

void MixerSetReverb(int ch, int value, bool loading)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!validChannel(ch))
        return;
    ChannelReverb.set(ch, static_cast<quint8>(clampByte(value)));
    // The value is read back from the table, so the song gets the same limited byte that was
    // stored: 300 is stored and sent as 127.
    sendToSong(ch, audio::MidiEventReverb, ChannelReverb.get(ch));
    if (!USE_VSE)
        ApplyChannelReverbOut(ch);
    if (!loading)
        ChannelReverbLocked.set(ch, true);
}

void MixerSetChorus(int ch, int value, bool loading)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!validChannel(ch))
        return;
    ChannelChorus.set(ch, static_cast<quint8>(clampByte(value)));
    // As with reverb, the stored and limited byte is what goes out, so the store has to come
    // first.
    sendToSong(ch, audio::MidiEventChorus, ChannelChorus.get(ch));
    if (!USE_VSE)
        ApplyChannelChorusOut(ch);
    if (!loading)
        ChannelChorusLocked.set(ch, true);
}

void MixerLockValue(int ch, MixerLock which)
{
    // Sets the lock alone: the stored value stays and nothing is sent to the song.
    switch (which) {
    case MixerLock::Pan:
        ChannelPanLocked.set(ch, true);
        break;
    case MixerLock::Reverb:
        ChannelReverbLocked.set(ch, true);
        break;
    case MixerLock::Chorus:
        ChannelChorusLocked.set(ch, true);
        break;
    }
}

bool MixerChooseInstrument(int ch, int row, int family)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!validChannel(ch) || row < 0)
        return false;
    quint8 program = 0;
    // Starts from the channel's current bank, which stays in force when the list holds only
    // program numbers. Only a table entry brings its own bank, and the bank LSB is left alone in
    // both cases.
    quint8 msb = ChannelBankMsb.get(ch);
    if (USE_VSE) {
        const int column = drumChannel(ch) ? kDrumKitColumn : family;
        // Row and column are both checked before the table is indexed. On a drum channel the
        // family plays no part, since the column is the drum-kit one.
        if (row >= static_cast<int>(InstrumentTable.size()) || column < 0 || column >= kInstrumentColumns)
            return false;
        const TInstrumentEntry &e = InstrumentTable[static_cast<size_t>(row)][static_cast<size_t>(column)];
        if (e.Program > 127) // an empty entry names no sound
            return false;
        program = e.Program;
        msb = e.Bank;
    } else {
        if (row > 127)
            return false;
        program = static_cast<quint8>(row);
    }
    // All refusals lie above this point, so a rejected row leaves neither a lock nor a
    // half-changed sound. ApplyChannelProgram gets only the channel and must come after the tables
    // are set.
    ChannelProgramLocked.set(ch, true);
    ChannelProgram.set(ch, program);
    ChannelBankMsb.set(ch, msb);
    ApplyChannelProgram(ch);
    return true;
}

bool MixerChooseProgramPart(int ch, MixerProgramPart part, int row)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!validChannel(ch) || row < 0 || row > 127)
        return false;
    // Program and both banks share one lock, so choosing just a bank LSB locks the program and the
    // MSB too.
    ChannelProgramLocked.set(ch, true);
    const auto value = static_cast<quint8>(row);
    switch (part) {
    case MixerProgramPart::Program:
        ChannelProgram.set(ch, value);
        break;
    case MixerProgramPart::BankMsb:
        ChannelBankMsb.set(ch, value);
        break;
    case MixerProgramPart::BankLsb:
        ChannelBankLsb.set(ch, value);
        break;
    }
    ApplyChannelProgram(ch);
    return true;
}

bool MixerRefreshChannel(int ch, int programRow, int msbRow, int lsbRow)
{
    VONLIRA_ASSERT_UI_THREAD();
    const auto inRange = [](int r) { return r >= 0 && r <= 127; };
    // The three rows are checked together before the first write, so one list without a selection
    // (-1) leaves the whole channel unchanged.
    if (!validChannel(ch) || !inRange(programRow) || !inRange(msbRow) || !inRange(lsbRow))
        return false;
    ChannelProgramLocked.set(ch, true);
    ChannelProgram.set(ch, static_cast<quint8>(programRow));
    ChannelBankMsb.set(ch, static_cast<quint8>(msbRow));
    ChannelBankLsb.set(ch, static_cast<quint8>(lsbRow));
    ApplyChannelProgram(ch);
    return true;
}

void MixerSetOutput(int ch, int row)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!validChannel(ch) || row < 0)
        return;
    // Rows above 4 are stored as 4. For media other than multitrack the choice is only stored
    // here.
    ChannelOutput.set(ch, static_cast<quint8>(std::min(row, 4)));
    if (CurrentMedia.tipo != mftVMK)
        return;
    // The seek below runs even when no stream was routed. It rounds to whole milliseconds: 12.3456
    // s becomes 12346.
    if (const AudioHandle stream = trackStream(ch); stream && AudioRoutingObj)
        AudioRoutingObj->ApplyChannelRouting(stream, ChannelOutput.get(ch));
    // The tracks play on together again from the position heard now.
    SeekToMs(static_cast<qint64>(std::llround(ActivePositionSeconds() * 1000.0)), 1);
}

// ---- volumes, metronome, second track

void MixerSetSongVolume(int value)
{
    VONLIRA_ASSERT_UI_THREAD();
    SetSongVolume(static_cast<float>(value));
}

void MixerSetSecondTrackVolume(int value)
{
    VONLIRA_ASSERT_UI_THREAD();
    // A negative value becomes 0, which Have2ndLookNow shows as off. The song volume is then set
    // again unchanged, so that this call runs with the new second-track volume in place.
    SecondTrackVolume = std::max(0, value);
    SetSongVolume(static_cast<float>(SongVolume));
}

void MixerSetMainVolume(int value)
{
    VONLIRA_ASSERT_UI_THREAD();
    // The lower limit comes before the cast, since -1 as a quint32 would be 4294967295. The value
    // must be stored before it is published and before the song volume is set again.
    MAIN_VOLUME = static_cast<quint32>(std::max(0, value));
    // The MIDI event syncs read the main volume at mix time.
    PublishMixOptions();
    SetSongVolume(static_cast<float>(SongVolume));
}

QString MetronomeButtonStyle()
{
    return MetronomeOn ? QStringLiteral("buttonstyleMetronomeOn") : QStringLiteral("buttonstyleMetronome");
}

QString ToggleMetronome()
{
    // Reading and writing are two separate steps, so the switch must be flipped from one thread
    // only. The returned style is that of the new state.
    MetronomeOn = !MetronomeOn.load();
    return MetronomeButtonStyle();
}

Have2ndLook Have2ndLookNow()
{
    Have2ndLook look;
    // There is no separate switch: a second-track volume other than 0 counts as on.
    const bool on = SecondTrackVolume != 0;
    look.text = on ? LngText("LngHave2ndOn", "+2nd Track ON") : LngText("LngHave2ndOff", "+2nd Track OFF");
    look.colour = on ? kHave2ndOnColour : kHave2ndOffColour;
    return look;
}

// ---- the song's side file

bool ExtraFileAllowed(TMediaFileType kind)
{
    return kind == mftMidi || kind == mftAudio || kind == mftVideo || kind == mftVMK;
}

void AskRemoveExtraFile(std::function<void()> done)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (SongExtraFile.isEmpty())
        return;
    // The path is copied because the answer may arrive later, when SongExtraFile can already name
    // another file.
    const QString path = SongExtraFile;
    const QString question =
        LngText("LngRemoveExtraFile", "Remove extra-file ?") + QStringLiteral("\r\n") + path;
    // Without a prompter the side file stays attached and `done` does not run.
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    prompter->askYesNo(question, [path, done = std::move(done)](bool yes) {
        // A later song's side file is not the one the question named.
        if (!yes || SongExtraFile != path)
            return;
        // Path and type are cleared together and before `done`, so the caller's refresh finds no
        // trace of the old side file.
        SongExtraFile.clear();
        CurrentMedia.ExtraType = efNone;
        if (done)
            done();
    });
}

void PickExtraFile(std::function<void()> done)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (!ExtraFileAllowed(CurrentMedia.tipo)) {
        ShowInfoMessage(
            LngText("LngExtraFileAvailableOnly", "Extra_file is available only for Audio and Midi!"));
        return;
    }
    // The file name serves as the song's identity when the pick comes back, perhaps after a change
    // of song.
    const QString song = CurrentMedia.filename;
    auto picked = [song, done = std::move(done)](const QString &path) {
        // Cancelled, or another song started meanwhile.
        if (path.isEmpty() || CurrentMedia.filename != song)
            return;
        // The side file is shown at once; one that cannot be shown is not kept.
        if (!ShowSideFileNow(path)) {
            ShowInfoMessage(LngText("LngBrowserFileError", "File Error!"));
            return;
        }
        // The path is stored only after the file was shown, so a failed pick leaves the earlier
        // side file attached. DetectExtraFileType takes no path, so SongExtraFile must be set
        // before it.
        SongExtraFile = path;
        DetectExtraFileType();
        if (done)
            done();
    };
    // The program's own browser goes before the prompter's file dialog. The return is needed
    // because `picked` has been moved away by then.
    if (BrowserWindowInstalled()) {
        OpenFileBrowser(BrowserPurposes::SideFile, true, std::move(picked));
        return;
    }
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    const QString start = song.isEmpty() ? QString() : QFileInfo(song).path();
    prompter->pickOpenFile(LngText("LngSelect", "Select"), start,
                           QStringLiteral("Text, pictures, PDF (*.txt *.jpeg *.jpg *.gif *.bmp *.png *.pdf)"),
                           std::move(picked));
}

QString MixerEffectName(int type)
{
    return MfxNames(type < 0 || type >= kMfxTypeCount ? 0 : type);
}
