#include "engine/player/song_start.h"

#include "audio/audio_api.h"
#include "chords/chord_marks.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "engine/cdg/cdg_graphics.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/player/markers.h"
#include "engine/player/media_players.h"
#include "engine/player/midi_player.h"
#include "engine/player/next_song.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start_internal.h"
#include "engine/player/sync_callbacks.h"
#include "engine/player/transport.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/second_track.h"
#include "library/songlist_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

SongSettingsLoader *g_settings = nullptr;
ProtectedLyricsLoader *g_protected = nullptr;
ChordDetector g_chordDetector;
bool g_running = false;
int g_startHolds = 0;
// A song built for the start that follows (a start that replaced the
// playing song had it built first): that start takes it rather than read
// the file again. Every start takes or drops it.
std::unique_ptr<SongBuild> g_built;

// Keeps a second start from running inside the first.
class StartGuard {
public:
    StartGuard() { g_running = true; }
    ~StartGuard() { g_running = false; }
};

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

int selectedSongIndex()
{
    const SongGridCell cell = CurrentPlayerView().songGridCell();
    return GetSelectedSongIndex(cell.row, cell.column, cell.firstColumn);
}

// The song the audience hears: the active stream plays or is paused (a
// video's sound and a multitrack's main track play there too).
bool songIsSounding()
{
    const AudioHandle stream = ActiveSongStream();
    return stream && audio::channelIsActive(stream) != audio::StateStopped;
}

void announceIfNoPath(const SongStartContext &ctx)
{
    if (ctx.noPath)
        SelectFollowingSong();
}

void applyOverrideKey()
{
    if (CurrentMedia.OvTone != 255)
        KeyShift = CurrentMedia.OvTone;
}

// The song's events file (<song>.vgev): loaded, removed when it holds
// nothing, kept and reported when it cannot be read.
void loadEventsFile()
{
    PlayerView &view = CurrentPlayerView();
    const QString eventsFile = CurrentMedia.filename + QStringLiteral(".vgev");
    if (CurrentMedia.filename.isEmpty() || !QFileInfo::exists(eventsFile) || !g_settings) {
        EventsFileLoaded = false;
        view.setEventsPresent(false);
        return;
    }
    switch (g_settings->loadSongEvents(eventsFile)) {
    case SongSettingsLoader::EventsResult::Loaded:
        LogLine(QStringLiteral("Events loaded"));
        EventsFileLoaded = true;
        view.setEventsPresent(true);
        break;
    case SongSettingsLoader::EventsResult::Empty:
        // Read cleanly and holds nothing: it may go.
        EventsFileLoaded = false;
        view.setEventsPresent(false);
        g_settings->clearSongEvents();
        QFile::remove(eventsFile);
        break;
    case SongSettingsLoader::EventsResult::Failed:
        // An unreadable file is kept: it may hold the user's work.
        EventsFileLoaded = false;
        view.setEventsPresent(false);
        g_settings->clearSongEvents();
        ShowWarning(LngText("LngEventsFileNotRead", "The song events file could not be read: ") + eventsFile);
        break;
    }
}

void finishDocument(const SongStartContext &ctx)
{
    PlayerView &view = CurrentPlayerView();
    view.setPlayButtonPlaying(false);
    ShowSongStartLabels(ctx);
    view.setChordListVisible(false);
    SongSeconds = 0;
    announceIfNoPath(ctx);
}

void startPdf(const SongStartContext &ctx)
{
    CurrentMedia.tipo = mftPdf;
    finishDocument(ctx);
    CurrentPlayerView().openPdf(CurrentMedia.filename);
    MarkSongPlayed();
}

void startText(const SongStartContext &ctx)
{
    CurrentMedia.tipo = mftTxt;
    PrepareSongScreen();
    CurrentPlayerView().openTextFile(CurrentMedia.filename);
    finishDocument(ctx);
    CurrentPlayerView().setTextPanelVisible(true);
    MarkSongPlayed();
}

void startPicture(const SongStartContext &ctx)
{
    CurrentMedia.tipo = mftImg;
    PrepareSongScreen();
    CurrentPlayerView().showBackgroundPicture(CurrentMedia.filename, 1.0);
    finishDocument(ctx);
    MarkSongPlayed();
}

void startOnlineVideoFile(const SongStartContext &ctx)
{
    CurrentMedia.tipo = mftYTB;
    PrepareSongScreen();
    if (!ctx.restart) {
        KeyShift = 0;
        StartPoint = 0;
        LoadSongSettingsNow();
    }
    applyOverrideKey();
    OnlineVideoPlayer *online = CurrentOnlineVideoPlayer();
    if (!StartPaused && online)
        online->play(online->videoCodeOfFile(CurrentMedia.filename));
    finishDocument(ctx);
    CurrentPlayerView().setTextPanelVisible(false);
    MarkSongPlayed();
}

void startVideo(const SongStartContext &ctx)
{
    PlayerView &view = CurrentPlayerView();
    StartPoint = 0;
    if (!ctx.restart)
        LoadSongSettingsNow();
    CurrentMedia.tipo = mftVideo;
    ShowSongStartLabels(ctx);
    if (!DONT_HIDE_SONGLIST)
        CLOSE_SONGLIST();
    VideoSongPlayer *video = CurrentVideoSongPlayer();
    const bool loaded = video && video->load(CurrentMedia.filename);
    if (loaded && !StartPaused) {
        view.setPlayButtonPlaying(true);
        video->showVideoRectangles();
        if (CueStartMs > 0) {
            SeekToMs(CueStartMs, 1);
            CueStartMs = 0;
        } else if (StartPoint > 0) {
            SeekToMs(StartPoint, 1);
        }
        video->play();
    }
    SetSongVolume(static_cast<float>(SongVolume));
    applyOverrideKey();
    SetSongKey(KeyShift);
    announceIfNoPath(ctx);
    PrepareSongScreen();
    const AudioHandle stream = ActiveSongStream();
    if (!LoopSong && stream)
        SongSyncHandles[0] = audio::channelSetSync(stream, audio::SyncEnd, 0, &SongEndSync, nullptr);
    MarkerCount =
        LoadVtxMarkers(SongTextFiles{CurrentMedia.filename, CurrentMedia.filename, true, false, {}});
    view.setMarkersButtonEnabled(MarkerCount != 0);
    if (loaded) {
        AddCurrentSongToHistory();
        MarkSongPlayed();
    }
}

// A song without a file: an online video (its video code as the file name,
// or an entry of the online-video catalogue) plays in its player; any other
// missing file is reported.
void startMissingFile(const SongStartContext &ctx)
{
    PlayerView &view = CurrentPlayerView();
    OnlineVideoPlayer *online = CurrentOnlineVideoPlayer();
    if (CurrentSongList == kCatalogueList)
        CurrentMedia.tipo = mftYTBC;
    if (CurrentMedia.tipo == mftYTBS) {
        LogText(QStringLiteral("mftYTBS"), CurrentMedia.filename);
        applyOverrideKey();
        if (online)
            online->play(CurrentMedia.filename);
        PrepareSongScreen();
        MarkSongPlayed();
    } else if (CurrentMedia.tipo == mftYTBC) {
        LogText(QStringLiteral("mftYTBC"), CurrentMedia.filename);
        if (ctx.mode != 0)
            YtbCurrentId = NextSongCaption;
        else if (ctx.selectedInList)
            YtbCurrentId = SongListSongs.at(ctx.selectedIndex).Title;
        applyOverrideKey();
        if (online)
            online->play(CurrentMedia.filename);
        PrepareSongScreen();
        announceIfNoPath(ctx);
        view.setPlayButtonPlaying(false);
        ShowCurrentSongCaption(YtbCurrentId);
        view.setSingerLabel(QString());
        view.setTextPanelVisible(false);
        view.setChordListVisible(false);
        SongSeconds = 0;
        MarkSongPlayed();
    } else if (!CurrentMedia.filename.isEmpty() && !ctx.fileReported) {
        ShowWarning(QStringLiteral("FILE NOT FOUND! \r\n") + CurrentMedia.filename);
    }
}

// The side file shown with the song (picture, text or PDF from the song's
// settings), else the background the options ask for.
void showSideFile()
{
    PlayerView &view = CurrentPlayerView();
    if (CurrentMedia.tipo == mftImg)
        return;
    QString extra = SongExtraFile;
    if (!extra.isEmpty() && !QFileInfo::exists(extra)) {
        extra = WSYNCROPATH + SongExtraFile;
        if (!QFileInfo::exists(extra))
            extra = documentsFolder() + SongExtraFile;
    }
    switch (CurrentMedia.ExtraType) {
    case efImage:
        view.showBackgroundPicture(extra, PIC_OPACITY / 100.0);
        break;
    case efText:
        view.openTextFile(extra);
        view.setTextPanelVisible(true);
        view.setReopenImageVisible(true);
        break;
    case efPdf:
        view.openPdf(extra);
        view.setTextPanelVisible(false);
        view.setReopenImageVisible(true);
        break;
    case efNone:
        if (BACK_STYLE == 7)
            view.showRandomBackgroundPicture(IMAGE_PERC);
        else if (BACK_STYLE == 6)
            view.showBackgroundPicture(IMAGE_PERC, PIC_OPACITY / 100.0);
        if (CurrentMedia.KarType == ktCDG)
            view.showBackgroundPicture(QString(), 1.0);
        break;
    }
}

void reportUnplayableFile(const SongStartContext &ctx, AudioHandle stream)
{
    if (stream || ctx.fileReported)
        return;
    SongFileVerdict verdict;
    verdict.problem = SongFileProblem::NotPlayable;
    verdict.errorCode = ctx.streamError ? ctx.streamError : audio::errorCode();
    ShowInfoMessage(SongFileProblemText(CurrentMedia.filename, verdict));
}

// The song's own settings (or, on a restart, the mixer's again), its volume, key and tempo.
void applySongSettings(const SongStartContext &ctx)
{
    if (ctx.restart) {
        if (CurrentMedia.tipo == mftMidi || CurrentMedia.tipo == mftVMK)
            ReapplyMixerSettingsNow();
    } else {
        LoadSongSettingsNow();
    }
    if (!ctx.fadeIn)
        SetSongVolume(static_cast<float>(SongVolume));
    DetectExtraFileType();
    applyOverrideKey();
    if (CurrentMedia.OvTempo > 0)
        TempoFactor = CurrentMedia.OvTempo / 100.0;
    SetSongKey(KeyShift);
    SetPlaybackSpeed(TempoFactor);
}

void startStream(const SongStartContext &ctx, AudioHandle stream, PlayerView &view)
{
    if (CurrentMedia.tipo == mftAudio) {
        if (ctx.fadeIn) {
            FadeInSongStream(stream);
            LogLine(QStringLiteral("Set fade attribute audio"));
        }
        StartAudioPlayback();
    } else if (CurrentMedia.tipo == mftVMK) {
        StartVmkPlayback();
    } else if (CurrentMedia.tipo == mftMidi) {
        StartMidiStream(ctx.fadeIn);
    }
    if (StartPaused) {
        RebuildSungText(0);
        view.setPlayButtonPlaying(false);
    }
}

// Chords worked out from the sound when the file brings too few (or always, when so set).
void detectMidiChords(PlayingSong &stage, AudioHandle stream)
{
    if (CHORDS_CALCULATION == 0 || (stage.lyrics().ChordMarkCount >= 3 && CHORDS_CALCULATION != 2) ||
        !g_chordDetector || !stream)
        return;
    LyricModel &lyrics = stage.editLyrics();
    const int count = g_chordDetector(stream, lyrics);
    lyrics.ChordMarkCount = count;
    if (count != 0) {
        CurrentMedia.HaveChords = true;
        NormalizeChordMarks(lyrics, count);
    }
    stage.resetCursor();
}

void openCdgBeside(const QString &playFile, PlayerView &view)
{
    view.setCdgImageVisible(true);
    CdgClose();
    QString cdgFile = FindFileBeside(playFile, QStringLiteral(".cdg"));
    if (cdgFile.isEmpty())
        cdgFile = playFile.left(playFile.size() - 3) + QStringLiteral("cdg");
    LogText(QStringLiteral("CDG file"), cdgFile);
    CdgOpen(cdgFile);
}

void showChordList(PlayingSong &stage, PlayerView &view)
{
    if (!CurrentMedia.HaveChords || EmbeddedMode) {
        view.setChordListVisible(false);
    } else {
        TransposeChordMarks(stage.editLyrics(), KeyShift);
        view.setChordListVisible(CHORD_BAR_SIZE != 0);
    }
}

// What MIDI, audio and multitrack songs share once their stream is open:
// settings, key, tempo, volume or fade-in, the start, the end and slide
// syncs, the history, the protected lyrics, chords and CD+G.
void startCommon(const SongStartContext &ctx)
{
    PlayerView &view = CurrentPlayerView();
    const AudioHandle stream = ActiveSongStream();
    reportUnplayableFile(ctx, stream);
    applySongSettings(ctx);
    if (stream)
        startStream(ctx, stream, view);
    showSideFile();
    ShowSongStartLabels(ctx);
    const qint64 length = audio::channelGetLength(stream, audio::PosByte);
    const double seconds = length > 0 ? audio::channelBytes2Seconds(stream, length) : 0.0;
    SongSeconds = seconds > 0 ? static_cast<quint32>(seconds) : 0;
    PrepareSongScreen();
    if (stream) {
        if (!LoopSong)
            SongSyncHandles[0] = audio::channelSetSync(stream, audio::SyncEnd, 0, &SongEndSync, nullptr);
        SongSyncHandles[1] = audio::channelSetSync(stream, audio::SyncSlide, 0, &SlideEndSync, nullptr);
    }
    announceIfNoPath(ctx);

    PlayingSong &stage = SongOnStage();
    if (CurrentMedia.tipo == mftMidi) {
        view.setTempoGapTimerEnabled(true);
        detectMidiChords(stage, stream);
    }
    if (CurrentMedia.KarType == ktNoKar)
        view.showEmptyLyricsScreens(static_cast<int>(KAR_MODE_LINES));
    else if (SONGBOOKMODE_MAINSCREEN && !stage.lyrics().AudioMarks.empty())
        view.loadSongBook();
    if (CurrentMedia.KarType == ktCDG)
        openCdgBeside(ctx.playFile, view);
    showChordList(stage, view);
    view.setMarkersButtonEnabled(MarkerCount != 0);
    if (stream) {
        AddCurrentSongToHistory();
        MarkSongPlayed();
        ++SongsPlayedCount;
    }
}

} // namespace

void SetSongSettingsLoader(SongSettingsLoader *loader)
{
    g_settings = loader;
}
void SetProtectedLyricsLoader(ProtectedLyricsLoader *loader)
{
    g_protected = loader;
}
ProtectedLyricsLoader *CurrentProtectedLyricsLoader()
{
    return g_protected;
}
void SetChordDetector(ChordDetector detector)
{
    g_chordDetector = std::move(detector);
}
bool SongStartRunning()
{
    return g_running;
}
void HoldSongStarts(bool held)
{
    g_startHolds = held ? g_startHolds + 1 : std::max(g_startHolds - 1, 0);
}
bool SongStartsHeld()
{
    return g_startHolds > 0;
}

void LoadSongSettingsNow()
{
    if (g_settings)
        g_settings->loadSongSettings();
}

void ReapplyMixerSettingsNow()
{
    if (g_settings)
        g_settings->reapplyMixerSettings();
}

void ShowSongStartLabels(const SongStartContext &ctx)
{
    PlayerView &view = CurrentPlayerView();
    if (ctx.noPath && ctx.mode == 0 && ctx.selectedInList) {
        const TVonliraListSong &entry = SongListSongs.at(ctx.selectedIndex);
        CurrentMedia.title = entry.Title;
        CurrentMedia.singer = entry.Singer;
        CurrentMedia.author = entry.Author;
        ShowCurrentSongCaption(entry.Title.trimmed());
        view.setSingerLabel(entry.Singer.trimmed());
    } else {
        ShowCurrentSongCaption(BareSongName(CurrentMedia.filename));
    }
}

void DetectExtraFileType()
{
    if (SongExtraFile.isEmpty())
        return;
    const bool found = QFileInfo::exists(SongExtraFile) ||
                       QFileInfo::exists(QDir(documentsFolder()).filePath(SongExtraFile)) ||
                       QFileInfo::exists(WSYNCROPATH + SongExtraFile);
    if (!found)
        return;
    LogLine(QStringLiteral("Exist ") + SongExtraFile);
    switch (GetMediaFileType(SongExtraFile)) {
    case mftImg:
        CurrentMedia.ExtraType = efImage;
        break;
    case mftTxt:
        CurrentMedia.ExtraType = efText;
        break;
    case mftPdf:
        CurrentMedia.ExtraType = efPdf;
        break;
    default:
        CurrentMedia.ExtraType = efNone;
        break;
    }
}

QString SongStartTarget(quint8 mode, const QString &path, TMediaFileType *kind)
{
    QString file;
    TMediaFileType type = mftnone;
    if (mode == 1) {
        file = CurrentMedia.filename;
        type = CurrentMedia.tipo;
    } else if (!path.isEmpty()) {
        file = path;
        type = GetMediaFileType(path);
    } else if (!SongListSongs.isEmpty()) {
        const int index = selectedSongIndex();
        if (index >= 0 && index < SongListSongs.size()) {
            file = NativePath(SongListSongs.at(index).Filename);
            type = GetMediaFileType(file);
        }
    }
    // Entries of the online-video catalogue name videos, not files.
    if (CurrentSongList == kCatalogueList)
        type = mftYTBC;
    if (kind)
        *kind = type;
    return file;
}

void OfferBuiltSong(std::unique_ptr<SongBuild> build)
{
    g_built = std::move(build);
}

int NextSongSlot()
{
    return 1 - (StageStreams().SongChannelIndex & 1);
}

void StartSongByPath(quint8 mode, const QString &path)
{
    START_SONG(mode, path, false, false);
}

namespace {

// The new song is built whole before anything of the song that plays is
// touched: a song that does not build leaves it playing as it was. With
// nothing playing the start goes on and shows what it can (the song's name,
// an empty screen). Either way the user gets one message. False when the
// start ends here.
bool buildBeforeTouching(SongStartContext &ctx, std::unique_ptr<SongBuild> built)
{
    TMediaFileType kind = mftnone;
    const QString target = SongStartTarget(ctx.mode, ctx.path, &kind);
    const int slot = NextSongSlot();
    if (built && built->request.file == target && built->request.slot == slot) {
        ctx.build = std::move(built);
    } else {
        const SongBuildRequest request = PlayBuildRequest(target, kind, slot);
        AnnounceSongBuild(request);
        ctx.build = BuildSong(request);
    }
    const SongBuild &song = *ctx.build;
    // With nothing playing, a file that is there but does not open is
    // reported where the start opens it (a zip or a package with its own
    // message); anything else is said here.
    const bool sounding = songIsSounding();
    if (song.ok() || (!sounding && InspectSongFileOnDisk(song.request).ok()))
        return true;
    LogText(QStringLiteral("Song file cannot be opened"), target);
    ShowInfoMessage(SongFileProblemText(target, song.verdict));
    if (sounding)
        return false;
    ctx.fileReported = true;
    // Zips and packages end their start there.
    return song.format != TVonliraSongFormatMime::ZIP && song.format != TVonliraSongFormatMime::VMK;
}

// A clean slate: the song state cleared, the old song's syncs removed and
// the other song slot made the active one.
void clearSlate()
{
    NearEndHandled = false;
    CurrentMedia.KarType = ktNoKar;
    CurrentMedia.HaveChords = false;
    CurrentMedia.ExtraType = efNone;
    CurrentPlayerView().closePdf();
    if (g_settings)
        g_settings->clearSongEvents();
    TempoGapSec = 0;
    SongOnStage().resetCursor();
    ClearMarkers();
    PendingMarkerJump = 0;
    // The song that played keeps only its end and slide syncs (a fade-out
    // still ends there); its MIDI event syncs would write the mixer's tables
    // of the new song.
    const AudioHandle previous = ActiveSongStream();
    for (size_t i = 2; i < SongSyncHandles.size(); ++i)
        if (SongSyncHandles[i])
            audio::channelRemoveSync(previous, SongSyncHandles[i]);
    if (TimeSignatureSyncHandle)
        audio::channelRemoveSync(previous, TimeSignatureSyncHandle);
    TimeSignatureSyncHandle = 0;
    if (const AudioHandle tick = MetronomeSyncHandle.exchange(0))
        audio::channelRemoveSync(previous, tick);

    SongStreams &streams = StageStreams();
    streams.SongChannelIndex = 1 - (streams.SongChannelIndex & 1);
    TicksPerBeat = 120;
    MainChannelState = 0;
    Mp3PlusLoaded = false;
    DropSecondTrackData();
    const AudioHandle replaced = ActiveSongStream();
    for (AudioHandle &sync : SongSyncHandles) {
        if (sync)
            audio::channelRemoveSync(replaced, sync);
        sync = 0;
    }
    PublishActiveStream();
}

// Which song: the path, CurrentMedia as it stands, or the selected entry of
// the song list. A restart plays at once; a new song waits when NO_AUTOSTART
// is set.
void pickSong(SongStartContext &ctx)
{
    PlayerView &view = CurrentPlayerView();
    if (ctx.restart) {
        StartPaused = false;
    } else {
        StartPaused = NO_AUTOSTART;
        SongExtraFile.clear();
    }
    if (ctx.mode == 0 && !ctx.noPath) {
        CurrentMedia.OvTone = 255;
        CurrentMedia.OvTempo = 0;
        CurrentMedia.OrigTempo = 0;
        CurrentMedia.filename = ctx.path;
    } else if (ctx.mode == 1) {
        ShowCurrentSongCaption(CurrentMedia.title.trimmed());
        view.setSingerLabel(CurrentMedia.singer);
    } else {
        CurrentMedia.OvTone = 255;
        CurrentMedia.OvTempo = 0;
        CurrentMedia.OrigTempo = 0;
        if (!SongListSongs.isEmpty()) {
            ctx.selectedIndex = selectedSongIndex();
            ctx.selectedInList = ctx.selectedIndex >= 0 && ctx.selectedIndex < SongListSongs.size();
            if (!ctx.selectedInList) {
                StopSong();
            } else {
                const TVonliraListSong &entry = SongListSongs.at(ctx.selectedIndex);
                CurrentMedia.filename = NativePath(entry.Filename);
                CurrentMedia.id = entry.ID;
                LogText(QStringLiteral("START_SONG file"), CurrentMedia.filename);
            }
        }
    }
    LoopSong = ListLoop.get(CurrentSongList);
    RandomNext = ListRandomNext.get(CurrentSongList);
    view.setLoopImageVisible(LoopSong);
    view.setMarkersButtonEnabled(false);
}

// Frees what the new slot still held: its old stream, the metronome, the
// second track, a package's other tracks and the lyrics shown.
void freeNewSlot()
{
    const AudioHandle old = ActiveSongStream();
    if (audio::channelIsActive(old) != audio::StateStopped)
        StopSong();
    audio::streamFree(old);
    ForgetFadingOut(old);
    SetActiveSongStream(0);
    audio::streamFree(MetronomeChannel);
    MetronomeChannel = 0;
    MetronomeStreamForCallbacks = 0;
    SongStreams &streams = StageStreams();
    audio::channelStop(streams.SecondTrackChannel);
    audio::streamFree(streams.SecondTrackChannel);
    streams.SecondTrackChannel = 0;
    ReleasePackageTracks();
    SongOnStage().clearLyrics();
}

// The branch of the song's format. False when the start ends there (a
// document, a picture, a video, or a song whose file did not open).
bool startByFormat(SongStartContext &ctx)
{
    using F = TVonliraSongFormatMime;
    switch (ctx.format) {
    case F::MID:
    case F::KAR:
        StartMidiBranch(ctx);
        return true;
    case F::MP3:
    case F::WAVE:
    case F::CDG:
    case F::ZIP:
    case F::VMK:
        return StartAudioBranch(ctx);
    case F::PDF:
        startPdf(ctx);
        return false;
    case F::TXT:
        startText(ctx);
        return false;
    case F::IMG:
        startPicture(ctx);
        return false;
    case F::YTB:
        startOnlineVideoFile(ctx);
        return false;
    case F::VID:
        startVideo(ctx);
        return false;
    default:
        return true;
    }
}

} // namespace

void START_SONG(quint8 mode, const QString &path, bool restart, bool fadeIn)
{
    std::unique_ptr<SongBuild> built = std::move(g_built);
    if (g_running) {
        LogLine(QStringLiteral("START_SONG ignored: a start is running"));
        return;
    }
    if (g_startHolds > 0) {
        LogLine(QStringLiteral("START_SONG ignored: song starts are held while a song is saved"));
        return;
    }
    StartGuard guard;
    InitPlayerEvents();

    SongStartContext ctx;
    ctx.mode = mode;
    ctx.path = path;
    ctx.restart = restart;
    ctx.fadeIn = fadeIn;
    ctx.noPath = path.isEmpty();
    // A restart plays the song that was loaded, built again below.
    if (!restart && !buildBeforeTouching(ctx, std::move(built)))
        return;
    built.reset();

    clearSlate();
    pickSong(ctx);
    loadEventsFile();
    if (CurrentMedia.tipo == mftVideo)
        if (VideoSongPlayer *video = CurrentVideoSongPlayer())
            video->stopSafely();
    if (CurrentMedia.filename.isEmpty() || !QFileInfo(CurrentMedia.filename).isFile()) {
        startMissingFile(ctx);
        return;
    }

    freeNewSlot();
    LogText(QStringLiteral("Startfile"), CurrentMedia.filename);
    ctx.format = GetSongFormatMime(CurrentMedia.filename);
    ctx.playFile = CurrentMedia.filename;
    if (!ctx.build) {
        const SongBuildRequest request =
            PlayBuildRequest(CurrentMedia.filename, CurrentMedia.tipo, StageStreams().SongChannelIndex);
        AnnounceSongBuild(request);
        ctx.build = BuildSong(request);
    }
    if (startByFormat(ctx))
        startCommon(ctx);
}
