/*
 * Turns the playing song's state into the texts of a settings window and stores or deletes its
 * settings. The song itself comes from shared globals such as CurrentMedia, StoreFolder and
 * CurrentSongList, while the mixer values come through a SongPlayerPort, so both must describe the
 * same song when a function is called. A save goes to the database row when CurrentMedia.id is not
 * 0 and otherwise to a .vls file. While an import is running, the row write is handed to
 * RunSongDbWrite instead of being done at once. Deleting concerns the .vls file alone and waits
 * for the user's answer.
 */
#include "library/song_settings_form.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/browser_import_run.h"
#include "library/song_db_writes.h"
#include "library/songlist_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

bool SaveFormOpen = false;

namespace {

// Used while no port is installed, so callers of CurrentSongPlayerPort() need no null test. Its
// settings are the defaults of SongSettingsValues: key 0, tempo 100 % and volume 100.
class IdlePort : public SongPlayerPort {
public:
    SongSettingsValues currentSettings() const override { return {}; }
    QString channelSoundName(int) const override { return {}; }
    bool hasSecondTrack() const override { return false; }
    bool songLoaded() const override { return false; }
    qint64 positionMs() const override { return 0; }
    qint64 lengthMs() const override { return 0; }
    void seekToMs(qint64) override {}
    void seekPercent(double) override {}
    void playButton() override {}
    int playState() const override { return 0; }
    QString currentSongCaption() const override { return {}; }
    void setNextSongStop() override {}
    void restartWithStoredSettings() override {}
    void runEvent(int) override {}
};

IdlePort g_idlePort;
// Borrowed, not owned: the installed object must stay alive until another port or null is set.
// Null brings g_idlePort back.
SongPlayerPort *g_port = nullptr;

void tell(const QString &text, bool quick)
{
    if (quick)
        ShowWarning(text);
    else
        ShowInfoMessage(text);
}

} // namespace

void SetSongPlayerPort(SongPlayerPort *port)
{
    g_port = port;
}

SongPlayerPort &CurrentSongPlayerPort()
{
    return g_port ? *g_port : g_idlePort;
}

bool SongSettingsKindSupported(TMediaFileType kind)
{
    return kind == mftMidi || kind == mftAudio || kind == mftVideo || kind == mftYTB || kind == mftVMK;
}

// Empty without a song file or a STORE folder; the save below treats an empty path as a failure. A
// path that is returned need not exist yet.
QString CurrentSongSettingsPath()
{
    if (CurrentMedia.filename.isEmpty() || StoreFolder.isEmpty())
        return QString();
    return SongSettingsSavePath(StoreFolder, CurrentMedia.filename, CurrentSongList);
}

// Unsupported kinds and songs without a file name return early, with every other field at its
// default. The port supplies the second-track flag, the sound names and the channel values; the
// remaining texts are read from the globals.
FormSaveView BuildFormSaveView(const SongPlayerPort &port)
{
    FormSaveView v;
    v.supported = SongSettingsKindSupported(CurrentMedia.tipo) && !CurrentMedia.filename.isEmpty();
    if (!v.supported)
        return v;
    const bool inDatabase = CurrentMedia.id != 0;
    const QString settingsPath = CurrentSongSettingsPath();
    const bool fileExists = !settingsPath.isEmpty() && QFileInfo::exists(settingsPath);
    v.labelId =
        QStringLiteral("SongID: ") + (inDatabase ? QString::number(CurrentMedia.id) : QStringLiteral("N/A"));
    v.labelFileVls = QFileInfo(settingsPath).fileName();
    // A database song shows the file name only if such a file exists beside its row. Any other
    // song shows it even before the first save, as the name a save would use.
    v.fileVlsVisible = inDatabase ? fileExists : true;
    v.startPointVisible = StartPoint > 0;
    v.startPoint = inDatabase ? QString::number(StartPoint) : QStringLiteral("-");
    v.volume = QString::number(SongVolume);
    v.key = QString::number(KeyShift);
    v.labelFile = QFileInfo(CurrentMedia.filename).fileName();
    v.labelFileName = CurrentMedia.filename;
    v.secondVolumeVisible = port.hasSecondTrack();
    v.secondVolume = QString::number(SecondTrackVolume);
    v.extraFile = SongExtraFile.isEmpty() ? LngText("LngSettingsNoExtraFile", "(none)")
                                          : QStringLiteral("..\\") + QFileInfo(SongExtraFile).fileName();
    // Rounded rather than cut, because a factor like 1.15 times 100 can come out just below 115
    // and a plain cast would show 114.
    const int percent = static_cast<int>(std::lround(TempoFactor * 100.0));
    if (CurrentMedia.tipo == mftMidi) {
        // Original tempo, change in per cent, then resulting tempo: 120 with a factor of 1.1 gives
        // "120 (10%) :132".
        v.tempo = QString::number(OriginalTempoBpm) + QStringLiteral(" (") + QString::number(percent - 100) +
                  QStringLiteral("%) :") + QString::number(std::lround(OriginalTempoBpm * TempoFactor));
    } else {
        v.tempo = QString::number(percent) + QLatin1Char('%');
    }
    v.effectsVisible = CurrentMedia.tipo == mftMidi;

    const SongSettingsValues values = port.currentSettings();
    for (int i = 0; i < 16; ++i) {
        const ChannelSettings &c = values.channels[static_cast<size_t>(i)];
        FormSaveChannelRow &row = v.rows[static_cast<size_t>(i)];
        row.track = port.channelSoundName(i);
        row.level = QString::number(c.level) + QStringLiteral(" %");
        // A value whose flag is not set leaves its cell empty, so a stored 0 and "not set" look
        // different. Reverb and chorus also need a MIDI song.
        if (c.panSet)
            row.pan = QString::number(c.pan);
        if (c.reverbSet && v.effectsVisible)
            row.reverb = QString::number(c.reverb);
        if (c.chorusSet && v.effectsVisible)
            row.chorus = QString::number(c.chorus);
        if (c.output != 0)
            row.output = QString::number(c.output);
    }
    return v;
}

// Checks the kind first, then takes one snapshot of the values that serves whichever store is
// used. Each way out tells the user the outcome through tell().
bool SaveCurrentSongSettings(const SongPlayerPort &port, bool quick)
{
    if (!SongSettingsKindSupported(CurrentMedia.tipo) || CurrentMedia.filename.isEmpty()) {
        tell(LngText("LngNotAvailableCannotSave",
                     "NOT AVAILABLE. You cannot save settings for this type of file"),
             quick);
        return false;
    }
    // A local copy, so putting the second track's volume into channel 1 below changes what is
    // stored and not the player's mixer. It has to happen before the branch, as both the row and
    // the file carry it.
    SongSettingsValues values = port.currentSettings();
    // The second track's volume travels as channel 1's level.
    if (port.hasSecondTrack())
        values.channels[0].level = static_cast<quint8>(std::clamp(SecondTrackVolume, 0, 100));
    if (CurrentMedia.id != 0) {
        if (BrowserImportActive()) {
            // The row is written once the import has committed its songs.
            const qint32 id = CurrentMedia.id;
            // The id and the values are captured by value, so the later write still concerns this
            // song and these settings if another song is playing by then. Its failure can no
            // longer reach the caller, hence the message of its own.
            RunSongDbWrite([id, values] {
                if (!SaveSongSettingsToDB(id, values))
                    ShowInfoMessageNoWait(LngText("LngSongSettingsNotSavedAfterImport",
                                                  "The song settings could not be saved in the database."));
            });
            tell(LngText("LngSongSettingsWaitImport",
                         "An import is running: the song settings are saved in the database as soon as it "
                         "has saved its songs."),
                 quick);
            // True here means the write was accepted, not that it has already been done.
            return true;
        }
        if (SaveSongSettingsToDB(CurrentMedia.id, values)) {
            tell(LngText("LngSongSettingsSavedDatabase", "Song-Settings saved in DATABASE"), quick);
            return true;
        }
        tell(QStringLiteral("Error while saving in database!"), quick);
        return false;
    }
    const QString path = CurrentSongSettingsPath();
    QString error;
    bool saved = false;
    // The three steps share `saved` and `error`: a missing path or folder sets the text itself,
    // the file writer fills it otherwise, and the block below reports them all alike.
    if (path.isEmpty()) {
        error = QStringLiteral("no STORE folder");
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot create ") + QFileInfo(path).absolutePath();
    } else {
        saved = WriteSongSettingsFile(path, FillSongSettingsRecord(values), &error);
    }
    if (!saved) {
        LogText(QStringLiteral("vls not saved"), path + QStringLiteral(": ") + error);
        tell(LngText("LngFileVlsNotSaved", "The settings file could not be saved: ") + path +
                 QStringLiteral("\n") + error,
             quick);
        return false;
    }
    tell(LngText("LngFileVlsCorrectlySaved", "File VLS correctly saved!"), quick);
    return true;
}

bool QuickSave()
{
    return SaveCurrentSongSettings(CurrentSongPlayerPort(), true);
}

// `done`, when given, is called once on every route: with false when there is no prompter, the
// answer is No, no file is found or removal fails, and with true after a removal. It is captured
// by value, so it stays valid if the answer comes after this function has returned.
void DeleteCurrentSongSettings(std::function<void(bool deleted)> done)
{
    const QString fileName = QFileInfo(CurrentMedia.filename).fileName();
    Prompter *prompter = CurrentPrompter();
    if (!prompter) {
        if (done)
            done(false);
        return;
    }
    prompter->askYesNo(
        LngText("LngDeleteSettingsSong", " Delete settings for this song?") + QStringLiteral("\n") + fileName,
        [done](bool yes) {
            bool deleted = false;
            if (yes) {
                // Looks for an existing file with FindSongSettingsFile, not the save path, which
                // would name a file even when there is none.
                const QString path =
                    CurrentMedia.filename.isEmpty() || StoreFolder.isEmpty()
                        ? QString()
                        : FindSongSettingsFile(StoreFolder, CurrentMedia.filename, CurrentSongList);
                if (path.isEmpty()) {
                    ShowInfoMessage(LngText("LngFileVlsNotFound", "File VLS not found! Save first"));
                } else if (!QFile::remove(path)) {
                    ShowInfoMessage(LngText("LngErrorDeletingFile", "Error when deleting file") +
                                    QStringLiteral(": ") + path);
                } else {
                    deleted = true;
                }
            }
            if (done)
                done(deleted);
        });
}
