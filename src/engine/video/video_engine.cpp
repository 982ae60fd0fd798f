/*
 * Plays a video song as two halves kept in step: the picture through the FFEngine functions and
 * the sound through the program's song stream, or through hooks when they are set. Video_Load
 * opens both and succeeds if either opens, and Video_Play starts them. A 200 ms timer then
 * realigns the picture to the sound, follows the tempo and notices the end, where endOfVideo
 * loops, stops or hands over to the next song through the player's shared globals. The flags
 * pictureOk, soundOk and soundStarted record which halves are usable and choose the path taken.
 */
#include "engine/video/video_engine.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "engine/player/media_players.h"
#include "engine/player/next_song.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/transport.h"
#include "engine/video/ff_engine.h"
#include "engine/video/rest_timer.h"
#include "engine/video/video_file.h"
#include "engine/video/video_rules.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

bool VideoPlaying = false;
// 1 while the video plays, 2 when it is paused or stopped.
quint8 VideoState = 2;

namespace {

struct FrontState {
    VideoOutputsProvider outputs;
    VideoSoundHooks sound;
    std::unique_ptr<QTimer> videoTimer;
    bool ffReady = false;
    // Timer ticks with a picture since the last play, seek or change of legacy mode;
    // VideoReAlignFor is given this count.
    int tick = 0;
    // The loaded video: its file, whether its picture opened (at load) and
    // whether its sound did; the sound was started by a play.
    QString path;
    bool pictureOk = false;
    bool soundOk = false;
    // Tells a sound that has ended from one that was loaded but not yet played, since both can
    // read as stopped.
    bool soundStarted = false;
};

FrontState &front()
{
    static FrontState state;
    return state;
}

// Each hook is optional by itself: one that is not set falls back to the real player call, here
// and in the helpers below.
bool soundOpen(const QString &path)
{
    const VideoSoundHooks &h = front().sound;
    return h.open ? h.open(path) : Load_Audio_BASS(path, true);
}

// The commands used in this module are 0 to play, 1 to pause and 2 to stop.
void soundCommand(int command)
{
    const VideoSoundHooks &h = front().sound;
    if (h.command)
        h.command(command);
    else
        VideoSoundCommand(command);
}

void soundSeek(qint64 position)
{
    const VideoSoundHooks &h = front().sound;
    if (h.seek)
        h.seek(position);
    else
        SeekVideoSound(position);
}

double soundPositionSeconds()
{
    const VideoSoundHooks &h = front().sound;
    return h.positionSeconds ? h.positionSeconds() : ActivePositionSeconds();
}

bool soundEnded()
{
    const VideoSoundHooks &h = front().sound;
    if (h.ended)
        return h.ended();
    // No stream means not ended, so a missing sound cannot finish the song.
    const AudioHandle stream = ActiveSongStream();
    return stream != 0 && audio::channelIsActive(stream) == audio::StateStopped;
}

// Whole seconds of the song stream (the video's sound), 0 when unknown.
quint32 soundSeconds()
{
    const AudioHandle stream = ActiveSongStream();
    const qint64 length = stream ? audio::channelGetLength(stream, audio::PosByte) : -1;
    const double seconds = length > 0 ? audio::channelBytes2Seconds(stream, length) : 0.0;
    // The fraction is dropped: 215.9 gives 215. Infinity and NaN are ruled out first because
    // casting them to an integer is undefined.
    return seconds > 0 && std::isfinite(seconds) ? static_cast<quint32>(seconds) : 0;
}

// The picture shows: it opened at load and the renderer has not failed it since.
bool pictureShown()
{
    const FrontState &f = front();
    return f.ffReady && f.pictureOk && !FFEngineOpenFailed();
}

// Opens the picture once on this thread to learn whether it can be shown
// and how long it is, so nothing polls the renderer for it later.
bool probePicture(const QString &path, double *seconds)
{
    VideoFile probe;
    // On failure `seconds` keeps the caller's value, which is why Video_Load sets it to 0
    // beforehand.
    if (!probe.open(path, static_cast<int>(VIDEO_MAX_RESOLUTION), QSize()))
        return false;
    *seconds = probe.duration();
    probe.close();
    return true;
}

// A zero, negative, infinite or NaN tempo counts as normal speed.
double tempoForPicture()
{
    return std::isfinite(TempoFactor) && TempoFactor > 0 ? TempoFactor : 1.0;
}

// Acts on the decision in one of three ways: play again from the start, stop both halves, or make
// NextMedia current and raise EndOfSongPending. The last two first clear the playing flags and
// reset the interface.
void endOfVideo()
{
    FrontState &f = front();
    PlayerView &view = CurrentPlayerView();
    VideoEndInput in;
    in.loop = LoopSong;
    in.nextIsStop = NextIsStop;
    in.settingsOpen = view.songSettingsOpen();
    in.fadeStop = FadeStopActive;
    in.waitAlways = WAIT_ALWAYS;
    const VideoEndDecision d = VideoEndDecisionFor(in);
    if (d.restart) {
        // Video_Play moves the sound only when a picture shows, so a video with sound alone has to
        // be rewound here or it would start again at its end.
        if (!pictureShown())
            soundSeek(0);
        Video_Play();
        return;
    }
    // The end is handled once: the next song, or a stop, follows.
    VideoPlaying = false;
    // VideoTimerTick asks for VideoPlaying, and without a picture also for soundStarted, before it
    // calls this function, so clearing both prevents a second end.
    f.soundStarted = false;
    SongEnded = true;
    ResetInterface(d.resetStopped);
    if (EmbeddedMode)
        view.notifyHostSongFinished();
    if (!d.handOver) {
        soundCommand(2);
        FFEngineStop();
        FFEngineShowImages(false);
        VideoState = 2;
        return;
    }
    // The picture is not stopped on this path. If the next song is of another kind, the timer tick
    // that sees the new CurrentMedia takes the picture down.
    CurrentMedia = NextMedia;
    EndOfSongPending = true;
    LogLine(QStringLiteral("Ended Video"));
}

class EngineVideoSongPlayer : public VideoSongPlayer {
public:
    bool load(const QString &fileName) override { return Video_Load(fileName); }
    void play() override { Video_Play(); }
    void stop() override { StopVideo(); }
    void stopSafely() override { SafeStopVideo(); }
    void seekTo(qint64 position) override { SetVideoPosition(position); }
    void showVideoRectangles() override
    {
        if (pictureShown())
            FFEngineShowImages(true);
    }
    void setPlaying(bool playing) override { VideoPlaying = playing; }
};

// The video timer has work only while a video song is loaded: a load starts
// it and the first tick after another kind of song took over stops it.
void runVideoTimer(bool run)
{
    SetTimerRunning(front().videoTimer.get(), run);
}

} // namespace

void SetVideoOutputsProvider(VideoOutputsProvider provider)
{
    // Only stored here; InitVideoEngine calls the provider each time it runs to get the current
    // sinks.
    front().outputs = std::move(provider);
}

bool VideoOutputsProviderInstalled()
{
    return static_cast<bool>(front().outputs);
}

void SetVideoSoundHooks(VideoSoundHooks hooks)
{
    front().sound = std::move(hooks);
}

// May be called again at any time: it creates what is missing, then applies the outputs, frame
// rate and resolution anew. When the engine cannot start, the timer still exists and videos play
// as sound only.
void InitVideoEngine()
{
    VONLIRA_ASSERT_UI_THREAD();
    FrontState &f = front();
    if (!f.videoTimer) {
        // Also without pictures: the end of a video's sound still ends the song.
        f.videoTimer = std::make_unique<QTimer>();
        f.videoTimer->setInterval(200);
        QObject::connect(f.videoTimer.get(), &QTimer::timeout, [] { VideoTimerTick(); });
        // A restart of the engine keeps the video loaded before it.
        if (f.pictureOk || f.soundOk)
            f.videoTimer->start();
    }
    if (!f.ffReady) {
        if (!FFEngineInit()) {
            LogLine(QStringLiteral("FFEngine Init FAILED (vfflibs/dylib mancanti?)"));
            return;
        }
        f.ffReady = true;
        LogLine(QStringLiteral("FFEngine Init OK"));
    }
    FFEngineSetFrameSinks(f.outputs ? f.outputs() : QList<VideoFrameSink *>());
    FFEngineSetFrameRate(static_cast<int>(VIDEO_MAX_FPS));
    FFEngineSetResolution(static_cast<int>(VIDEO_MAX_RESOLUTION));
    // An output added while a video plays (the monitor opened) shows it at once.
    if (VideoPlaying && CurrentMedia.tipo == mftVideo && pictureShown() && FFEngineState() != psStopped)
        FFEngineShowImages(true);
}

void FreeVideoEngine()
{
    VONLIRA_ASSERT_UI_THREAD();
    FrontState &f = front();
    f.videoTimer.reset();
    if (f.ffReady) {
        FFEngineStop();
        // Has to come before the sink list is emptied, because only registered sinks are reached.
        // The path, pictureOk and soundOk are kept for a restart.
        FFEngineShowImages(false);
        FFEngineSetFrameSinks({});
        FFEngineFree();
        f.ffReady = false;
    }
}

void SetVideoLegacyMode(bool legacy)
{
    VONLIRA_ASSERT_UI_THREAD();
    if (legacy == VIDEO_LEGACY_MODE)
        return;
    FrontState &f = front();
    // The song on stage keeps its picture: it is loaded again where it was.
    const bool reload = f.ffReady && pictureShown() && VideoPlaying && CurrentMedia.tipo == mftVideo;
    // Read before FreeVideoEngine destroys the renderer; afterwards they would give psIdle and 0.
    const int state = FFEngineState();
    const double position = FFEnginePosition();
    FreeVideoEngine();
    VIDEO_LEGACY_MODE = legacy;
    InitVideoEngine();
    if (!reload || !f.ffReady) {
        f.pictureOk = f.pictureOk && f.ffReady;
        return;
    }
    FFEngineLoad(f.path, false);
    FFEngineSetSpeed(tempoForPicture());
    FFEngineSeek(position);
    // The load above does not start playback, so the earlier state is put back by hand: a paused
    // video is played and then paused again. The sound is not touched by the switch.
    if (state == psPlaying || state == psPaused) {
        FFEngineShowImages(true);
        FFEnginePlay();
        if (state == psPaused)
            FFEnginePause();
    }
    f.tick = 0;
}

// True when the picture or the sound opened, so either half can play without the other. A standard
// exception while the picture is being opened gives up the picture, stops the renderer and returns
// whether the sound is there.
bool Video_Load(const QString &path)
{
    VONLIRA_ASSERT_UI_THREAD();
    FrontState &f = front();
    f.path = path;
    f.pictureOk = false;
    f.soundStarted = false;
    runVideoTimer(true);
    // The video is loaded even when its sound cannot be opened.
    f.soundOk = soundOpen(path);
    SongSeconds = 0;
    try {
        double seconds = 0;
        if (f.ffReady) {
            FFEngineClearImages();
            // Brings outputs, frame rate and resolution up to the current options before the file
            // is loaded.
            InitVideoEngine();
            if (QFileInfo(path).isFile())
                LogLine(QStringLiteral("File exist"));
            // A failed probe stops the renderer instead, which may still be playing the previous
            // video.
            f.pictureOk = probePicture(path, &seconds);
            if (f.pictureOk)
                f.pictureOk = FFEngineLoad(path, false);
            else
                FFEngineStop();
        }
        // The picture's length wins, 200.7 seconds giving 200. Without a usable one the sound's
        // length is taken, and with neither SongSeconds stays 0.
        if (f.pictureOk && seconds > 0 && std::isfinite(seconds))
            SongSeconds = static_cast<quint32>(seconds);
        else if (f.soundOk)
            SongSeconds = soundSeconds();
        LogUnsigned(QStringLiteral("TOTAL_DURATION"), SongSeconds);
        if (!f.pictureOk && !f.soundOk) {
            LogLine(QStringLiteral("File not valid!"));
            VideoPlaying = false;
            ShowWarning(LngText("LngVideoFileNotValid", "File not valid!") + QStringLiteral("\r\n") + path);
            return false;
        }
        if (f.soundOk) {
            SetSongKey(KeyShift);
            SetSongVolume(static_cast<float>(SongVolume));
        }
        VideoPlaying = true;
        LogText(QStringLiteral("FFvideoload filename"), path);
        return true;
    } catch (const std::exception &e) {
        VideoPlaying = false;
        f.pictureOk = false;
        LogText(QStringLiteral("VideoLoad error:"), QString::fromLocal8Bit(e.what()));
        FFEngineStop();
        return f.soundOk;
    }
}

void Video_Play()
{
    VONLIRA_ASSERT_UI_THREAD();
    FrontState &f = front();
    if (!f.pictureOk && !f.soundOk)
        return;
    LogLine(QStringLiteral("VIDEO PLAY"));
    f.tick = 0;
    if (pictureShown()) {
        FFEngineShowImages(true);
        FFEnginePlay();
        FFEngineSetSpeed(tempoForPicture());
        // The picture starts first and the sound is then moved to the picture's position, adjusted
        // by the audio delay, before it is started below. Without a picture the sound goes on from
        // where it stands.
        soundSeek(VideoPlaySoundPosition(FFEnginePosition(), static_cast<int>(VIDEO_AUDIODELAY)));
        LogInt(QStringLiteral("video play FF"),
               static_cast<qint32>(std::llround(FFEnginePosition() * 1000.0)));
    }
    soundCommand(0);
    f.soundStarted = f.soundOk;
    VideoPlaying = true;
}

// VideoPlaying stays true during a pause; VideoState turns to 2 at the next timer tick, once the
// picture or the sound no longer reads as playing.
void PauseVideo()
{
    VONLIRA_ASSERT_UI_THREAD();
    FFEnginePause();
    soundCommand(1);
}

// Clearing VideoPlaying and soundStarted keeps the timer from taking the stopped sound for the end
// of the song. pictureOk and soundOk stay set, so Video_Play can start the video again without a
// load.
void StopVideo()
{
    VONLIRA_ASSERT_UI_THREAD();
    LogLine(QStringLiteral("video stop"));
    // With a fade the fade routine ends the sound.
    if (PLAYNEXT_MODE == 0)
        soundCommand(2);
    FFEngineStop();
    FFEngineClearImages();
    FFEngineShowImages(false);
    LogLine(QStringLiteral("video stopped FF"));
    VideoState = 2;
    VideoPlaying = false;
    front().soundStarted = false;
}

// The picture decides while one shows; the song stream is asked only without it.
void UpdateVideoState()
{
    if (pictureShown()) {
        VideoState = FFEngineState() == psPlaying ? 1 : 2;
        return;
    }
    const AudioHandle stream = ActiveSongStream();
    VideoState = front().soundOk && audio::channelIsActive(stream) == audio::StatePlaying ? 1 : 2;
}

void SetVideoPosition(qint64 position)
{
    VONLIRA_ASSERT_UI_THREAD();
    FrontState &f = front();
    f.tick = 0;
    // One requested position becomes two targets, since the audio delay sets picture and sound
    // apart. The sound is moved even when no picture shows.
    const VideoSeekTargets t = VideoSeekTargetsFor(position, static_cast<int>(VIDEO_AUDIODELAY));
    if (pictureShown())
        FFEngineSeek(t.pictureSeconds);
    soundSeek(t.soundPosition);
}

void SafeStopVideo()
{
    VONLIRA_ASSERT_UI_THREAD();
    const FrontState &f = front();
    // With neither an engine nor a video sound this returns early, so StopVideo's stop command
    // does not reach the song stream.
    if (!f.ffReady && !f.soundOk)
        return;
    LogLine(QStringLiteral("safe video timing"));
    StopVideo();
    VideoPlaying = false;
}

// Runs every 200 ms while a video is loaded. It first checks that the current song is still a
// video, then updates VideoState, and with a picture corrects speed and position before looking
// for the end.
void VideoTimerTick()
{
    VONLIRA_ASSERT_UI_THREAD();
    FrontState &f = front();
    if (CurrentMedia.tipo != mftVideo) {
        // Another kind of song took over without stopping the video: its
        // picture goes; the song stream is the new song's and stays.
        if (f.pictureOk || f.soundOk) {
            FFEngineStop();
            FFEngineShowImages(false);
            f.pictureOk = false;
            f.soundOk = false;
            f.soundStarted = false;
            VideoPlaying = false;
            VideoState = 2;
        }
        // The next Video_Load starts the timer again.
        runVideoTimer(false);
        return;
    }
    UpdateVideoState();
    if (pictureShown()) {
        const double speed = tempoForPicture();
        // The tempo is compared as limited to the renderer's range. Compared raw, a tempo outside
        // that range would differ at each tick and be set again five times a second.
        if (std::abs(FFEngineSpeed() -
                     std::clamp(speed, TVideoRenderer::kMinSpeed, TVideoRenderer::kMaxSpeed)) > 1e-6)
            FFEngineSetSpeed(speed);
        VideoReAlignInput in;
        in.tick = ++f.tick;
        in.picturePlaying = FFEngineState() == psPlaying;
        in.fading = FadeStopActive;
        in.picturePositionSeconds = FFEnginePosition();
        // Rounded to whole milliseconds: 12.3456 seconds gives 12346.
        in.soundPositionMs = std::llround(soundPositionSeconds() * 1000.0);
        in.songSeconds = SongSeconds;
        in.audioDelayMs = static_cast<int>(VIDEO_AUDIODELAY);
        in.speed = FFEngineSpeed();
        const VideoReAlign r = VideoReAlignFor(in);
        if (r.due)
            FFEngineReAlign(r.shiftMs);
        // While a picture shows, its end counts and not the sound's. It is acknowledged before
        // endOfVideo, because a loop starts playing in there and the next tick must not see the
        // old end.
        if (VideoPlaying && FFEngineReachedEOF()) {
            FFEngineAckEOF();
            endOfVideo();
        }
        return;
    }
    // A video without a picture ends with its sound.
    if (VideoPlaying && f.soundStarted && soundEnded())
        endOfVideo();
}

bool VideoTimerRunning()
{
    const QTimer *timer = front().videoTimer.get();
    return timer && timer->isActive();
}

void InstallVideoSongPlayer()
{
    // Static because SetVideoSongPlayer is given its address, which has to stay valid after this
    // function returns.
    static EngineVideoSongPlayer player;
    SetVideoSongPlayer(&player);
}
