/*
 * Moves a song's stored settings into the player and back, and answers the library windows'
 * questions about the playing song. A load takes a snapshot of the player's values, lets the
 * database row or settings file overwrite it, writes it back to the shared variables and mixer
 * tables, and then applies the mixer. Volume, key and speed are only stored by a load; the song
 * start or restartWithStoredSettings passes them to the sound afterwards. Two adapter objects at
 * the end expose this to the song start and the windows.
 */
#include "engine/player/song_settings_loader.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/ui_thread.h"
#include "engine/instruments/instrument_names.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_event_runner.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "library/song_events.h"
#include "library/song_settings_form.h"
#include "library/songlist_view.h"

#include <QStringList>

#include <cmath>

// Also the starting point of both loads: whatever the stored settings leave untouched in this
// snapshot goes back to the player unchanged.
SongSettingsValues CaptureSongSettings()
{
    SongSettingsValues v;
    v.key = KeyShift;
    // Rounded, not cut: a factor of 1.15 can multiply out just below 115 and would otherwise be
    // saved as 114.
    v.tempoPercent = static_cast<qint32>(std::lround(TempoFactor * 100.0));
    v.volume = SongVolume;
    v.startPoint = StartPoint;
    v.extraFile = SongExtraFile;
    v.secondTrackVolume = SecondTrackVolume;
    for (int i = 0; i < 16; ++i) {
        ChannelSettings &c = v.channels[static_cast<size_t>(i)];
        c.level = ChannelLevel[i];
        c.programSet = ChannelProgramLocked[i];
        c.program = ChannelProgram[i];
        c.msb = ChannelBankMsb[i];
        c.lsb = ChannelBankLsb[i];
        c.panSet = ChannelPanLocked[i];
        c.pan = ChannelPan[i];
        c.reverbSet = ChannelReverbLocked[i];
        c.reverb = ChannelReverb[i];
        c.chorusSet = ChannelChorusLocked[i];
        c.chorus = ChannelChorus[i];
        c.output = ChannelOutput[i];
    }
    return v;
}

void ApplySongSettingsToPlayer(const SongSettingsValues &v)
{
    KeyShift = v.key;
    // Key events add their shift to this value, so it must hold the stored key and stay put while
    // KeyShift follows the events.
    SavedKeyShift = v.key;
    TempoFactor = v.tempoPercent / 100.0;
    SongVolume = v.volume;
    StartPoint = v.startPoint;
    SongExtraFile = v.extraFile;
    SecondTrackVolume = v.secondTrackVolume;
    for (int i = 0; i < 16; ++i) {
        const ChannelSettings &c = v.channels[static_cast<size_t>(i)];
        ChannelLevel.set(i, c.level);
        ChannelProgramLocked.set(i, c.programSet);
        // Program and bank share one flag. With it off the tables keep their old numbers and only
        // the lock is cleared, so readers must test the lock first, as channelSoundName does. Pan,
        // reverb and chorus follow the same pattern; level and output have no flag and are always
        // written.
        if (c.programSet) {
            ChannelProgram.set(i, c.program);
            ChannelBankMsb.set(i, c.msb);
            ChannelBankLsb.set(i, c.lsb);
        }
        ChannelPanLocked.set(i, c.panSet);
        if (c.panSet)
            ChannelPan.set(i, c.pan);
        ChannelReverbLocked.set(i, c.reverbSet);
        if (c.reverbSet)
            ChannelReverb.set(i, c.reverb);
        ChannelChorusLocked.set(i, c.chorusSet);
        if (c.chorusSet)
            ChannelChorus.set(i, c.chorus);
        ChannelOutput.set(i, c.output);
    }
}

void LoadSongSettingsFile()
{
    VONLIRA_ASSERT_UI_THREAD();
    const QString path = FindSongSettingsFile(StoreFolder, CurrentMedia.filename, CurrentSongList);
    LogText(QStringLiteral("vls"), path.isEmpty() ? SongSettingsPlainName(CurrentMedia.filename) : path);
    if (!path.isEmpty()) {
        QByteArray record;
        QString error;
        if (!ReadSongSettingsFile(path, record, &error)) {
            // The song plays with the values it has.
            LogText(QStringLiteral("vls not read"), path + QStringLiteral(": ") + error);
        } else {
            LogLine(QStringLiteral("Exist"));
            // The record is laid over the current values, and the player is touched only once the
            // whole set is ready.
            SongSettingsValues values = CaptureSongSettings();
            QStringList problems;
            SongSettingsFromRecord(record, values, &problems);
            // The linked file is resolved against the song's own path before it reaches
            // SongExtraFile, which the song start reads to choose the side file.
            values.extraFile = ResolveLinkedExtraFile(values.extraFile, CurrentMedia.filename);
            ApplySongSettingsToPlayer(values);
            LogInt(QStringLiteral("song_volume"), SongVolume);
        }
    }
    // Outside the branches on purpose: the code above only fills tables, and the mixer has to be
    // applied even when no file was found or read.
    ApplySongMixerSettings();
}

bool LoadSongSettingsFromDB(qint32 id)
{
    VONLIRA_ASSERT_UI_THREAD();
    SongSettingsValues values = CaptureSongSettings();
    // Calls the two-argument overload, which fills the snapshot from the row; this is not
    // recursion. Without a row the snapshot is dropped.
    const bool found = LoadSongSettingsFromDB(id, values);
    if (found)
        ApplySongSettingsToPlayer(values);
    ApplySongMixerSettings();
    return found;
}

namespace {

class PlayerSongSettingsLoader : public SongSettingsLoader {
public:
    void clearSongEvents() override { ClearEvents(); }
    EventsResult loadSongEvents(const QString &eventsFile) override
    {
        QString error;
        // Empty and Failed must stay apart: the song start deletes an events file reported as
        // Empty but keeps one reported as Failed.
        switch (SongEvents.load(eventsFile, &error)) {
        case SongEventList::LoadResult::Loaded:
            return EventsResult::Loaded;
        case SongEventList::LoadResult::Empty:
            return EventsResult::Empty;
        case SongEventList::LoadResult::Failed:
            break;
        }
        LogText(QStringLiteral("events file not read"), eventsFile + QStringLiteral(": ") + error);
        return EventsResult::Failed;
    }
    void loadSongSettings() override
    {
        // A song with an id has its settings in the database; id 0 means there is no row, so the
        // settings file is used.
        if (CurrentMedia.id != 0)
            LoadSongSettingsFromDB(CurrentMedia.id);
        else
            LoadSongSettingsFile();
    }
    void reapplyMixerSettings() override { ApplySongMixerSettings(); }
};

class PlayerSongPort : public SongPlayerPort {
public:
    SongSettingsValues currentSettings() const override { return CaptureSongSettings(); }
    QString channelSoundName(int channel) const override
    {
        if (channel < 0 || channel >= 16)
            return QString();
        // A multitrack package has named tracks instead of MIDI programs, so channels past its
        // track count have no name.
        if (CurrentMedia.tipo == mftVMK)
            return channel < StageStreams().VmkTrackCount
                       ? StageStreams().VmkTrackNames[static_cast<size_t>(channel)]
                       : QString();
        // Without the lock the program table may hold a number left from earlier, so no name is
        // given.
        if (!ChannelProgramLocked[channel])
            return QString();
        const int program = ChannelProgram[channel];
        // Channel 9, counted from 0, is the MIDI drum channel, where the program picks a drum kit.
        if (channel == 9)
            return program < static_cast<int>(DrumKitNames.size())
                       ? DrumKitNames[static_cast<size_t>(program)]
                       : QString();
        // The name table holds 256 bank entries per program: program 2 with bank MSB 3 is entry 2
        // * 256 + 3 = 515. The LSB plays no part.
        const size_t index = static_cast<size_t>(program) * 256 + ChannelBankMsb[channel];
        return index < InstrumentNames.size() ? InstrumentNames[index] : QString();
    }
    bool hasSecondTrack() const override { return StageStreams().SecondTrackChannel != 0; }
    bool songLoaded() const override { return ActiveSongStream() != 0; }
    qint64 positionMs() const override { return std::llround(ActivePositionSeconds() * 1000.0); }
    qint64 lengthMs() const override
    {
        const AudioHandle stream = ActiveSongStream();
        if (!stream)
            return 0;
        const double seconds =
            audio::channelBytes2Seconds(stream, audio::channelGetLength(stream, audio::PosByte));
        // A length that is zero or negative is given as 0; 2.5 seconds gives 2500.
        return seconds > 0 ? std::llround(seconds * 1000.0) : 0;
    }
    void seekToMs(qint64 ms) override { SeekToMs(ms, 1); }
    void seekPercent(double percent) override { SeekPercent(1, static_cast<float>(percent)); }
    void playButton() override { TogglePlayPause(); }
    int playState() const override
    {
        const AudioHandle stream = ActiveSongStream();
        return stream ? audio::channelIsActive(stream) : 0;
    }
    QString currentSongCaption() const override { return CurrentSongCaption; }
    void setNextSongStop() override
    {
        // The file name and both captions are cleared together, so no display still announces a
        // song that will not follow.
        NextMedia.filename.clear();
        ShowNextSongCaption(QString(), true);
        CurrentPlayerView().setFullScreenNextLabel(QString());
    }
    void restartWithStoredSettings() override
    {
        // Defaults come first because a load that finds nothing changes nothing, and changes made
        // while playing would then survive the restart.
        SongVolume = 100;
        KeyShift = 0;
        TempoFactor = 1.0;
        SongEvents.resetIndexes();
        if (CurrentMedia.id != 0)
            LoadSongSettingsFromDB(CurrentMedia.id);
        else
            LoadSongSettingsFile();
        // The load only set the variables; these calls make them heard, before the seek takes the
        // song back to its start.
        SetSongVolume(static_cast<float>(SongVolume));
        SetSongKey(KeyShift);
        SetPlaybackSpeed(TempoFactor);
        SeekToMs(1, 1);
    }
    void runEvent(int index) override { RunEvent(index); }
};

// The song start keeps a bare pointer to the loader, so these objects live as long as the program.
PlayerSongSettingsLoader g_loader;
PlayerSongPort g_port;

} // namespace

// Must run before the first song start: until a loader is set, LoadSongSettingsNow does nothing
// and events files are not read.
void InstallSongSettings()
{
    SetSongSettingsLoader(&g_loader);
    SetSongPlayerPort(&g_port);
}
