/*
 * Connects the video engine to the windows that show its picture and to the player's hooks.
 * WireVideoEngine stores a getter for the main window and installs currentOutputs as the provider
 * of frame sinks; RefreshVideoOutputs hands the same list to a ready engine when a surface
 * appears. CreateVideoWindow adds the separate window, and UnwireVideoEngine undoes the engine,
 * the provider and the getter. The shared state is one static struct, used on the UI thread.
 */
#include "shell/widgets/form_video_wiring.h"

#include "audio/audio_api.h"
#include "common/player_state.h"
#include "common/ui_thread.h"
#include "engine/player/player_core.h"
#include "engine/player/transport.h"
#include "engine/video/ff_engine.h"
#include "engine/video/video_engine.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/startup.h"
#include "shell/widgets/form_video.h"
#include "shell/widgets/form_video_surface.h"
#include "shell/widgets/main_window.h"

#include <QPointer>

namespace {

// The surfaces belong to their parent widgets. QPointer turns null when one is deleted, so
// currentOutputs leaves it out or makes a new one.
struct VideoOutputs {
    std::function<TwMainW *()> mainWindow;
    QPointer<VideoSurfaceWidget> mainSurface;
    QPointer<VideoSurfaceWidget> monitorSurface;
    QPointer<TFormVideo> videoWindow;
};

VideoOutputs &outputs()
{
    static VideoOutputs o;
    return o;
}

bool videoSong()
{
    return CurrentMedia.tipo == mftVideo;
}

// The surfaces that exist now, made on first use: the main window's under
// the lyrics of its karaoke panel, the monitor's in its video rectangle.
QList<VideoFrameSink *> currentOutputs()
{
    VideoOutputs &o = outputs();
    QList<VideoFrameSink *> list;
    TwMainW *w = o.mainWindow ? o.mainWindow() : nullptr;
    if (w && !o.mainSurface && w->karaokePanel()) {
        o.mainSurface = new VideoSurfaceWidget(w->karaokePanel(), true);
        o.mainSurface->setObjectName(QStringLiteral("RectangleVideo"));
        // Starts hidden; showOutput(true) makes it visible.
        o.mainSurface->hide();
    }
    if (o.mainSurface)
        list << o.mainSurface.data();
    TFormKaraokeMonitor *monitor = w ? w->karaokeMonitor() : nullptr;
    // Also true when the monitor has a different rectangle from the one the surface sits in, so a
    // rebuilt monitor gets a surface of its own.
    if (monitor && monitor->rectangleVideo() &&
        (!o.monitorSurface || o.monitorSurface->parentWidget() != monitor->rectangleVideo())) {
        QWidget *rectangle = monitor->rectangleVideo();
        auto *surface = new VideoSurfaceWidget(rectangle, true);
        // Both widgets must change together, since a child cannot be seen inside a hidden
        // rectangle. The surface is the rectangle's child, so both pointers stay valid while it
        // exists.
        surface->setShowHandler([surface, rectangle](bool shown) {
            rectangle->setVisible(shown);
            surface->setVisible(shown);
        });
        o.monitorSurface = surface;
    }
    if (o.monitorSurface)
        list << o.monitorSurface.data();
    if (o.videoWindow && o.videoWindow->surface())
        list << o.videoWindow->surface();
    return list;
}

} // namespace

// Tests in order: playing, engine paused, then the song's audio stream paused. Anything else
// counts as stopped, even a stream that is still active while VideoState is not 1.
int VideoChannelState()
{
    UpdateVideoState();
    if (VideoState == 1)
        return audio::StatePlaying;
    if (FFEngineState() == psPaused)
        return audio::StatePaused;
    const AudioHandle stream = ActiveSongStream();
    return stream && audio::channelIsActive(stream) == audio::StatePaused ? audio::StatePaused
                                                                          : audio::StateStopped;
}

void RefreshVideoOutputs()
{
    VONLIRA_ASSERT_UI_THREAD();
    if (FFEngineReady())
        FFEngineSetFrameSinks(currentOutputs());
}

QWidget *CreateVideoWindow()
{
    VONLIRA_ASSERT_UI_THREAD();
    // The window has no parent and is not deleted here. Its surface is still null, so the refresh
    // below cannot include it; ensureWidgets refreshes again on first show.
    auto *form = new TFormVideo;
    outputs().videoWindow = form;
    TFormVideo::Hooks hooks;
    // The hooks look up the main window at each call instead of keeping a pointer, so they do
    // nothing once the getter is cleared.
    hooks.showMainWindow = [] {
        if (TwMainW *w = outputs().mainWindow ? outputs().mainWindow() : nullptr)
            w->show();
    };
    hooks.hideMainWindow = [] {
        if (TwMainW *w = outputs().mainWindow ? outputs().mainWindow() : nullptr)
            w->hide();
    };
    hooks.pressStart = [] {
        if (TwMainW *w = outputs().mainWindow ? outputs().mainWindow() : nullptr)
            w->ButtonStartPlayClick();
    };
    hooks.clearNextSong = [] {
        if (GlobalPlayerHooks().clearNextSong)
            GlobalPlayerHooks().clearNextSong();
    };
    hooks.showSongSettings = [] {
        if (GlobalWindowCommands().showSongSettings)
            GlobalWindowCommands().showSongSettings();
    };
    form->setHooks(std::move(hooks));
    RefreshVideoOutputs();
    return form;
}

void UnwireVideoEngine()
{
    VONLIRA_ASSERT_UI_THREAD();
    // The engine is freed while the provider and the getter are still in place; they are dropped
    // afterwards.
    FreeVideoEngine();
    SetVideoOutputsProvider(nullptr);
    outputs().mainWindow = nullptr;
}

void WireVideoEngine(std::function<TwMainW *()> mainWindow)
{
    VONLIRA_ASSERT_UI_THREAD();
    outputs().mainWindow = std::move(mainWindow);
    SetVideoOutputsProvider([] { return currentOutputs(); });
    InstallVideoSongPlayer();
    GlobalStartupHooks().initVideoEngine = [] { InitVideoEngine(); };
    GlobalWindowCommands().reinitVideoOutputs = [] { InitVideoEngine(); };

    // A video song's state and position come from the video engine; other
    // songs keep the song stream's.
    MainWindowPlayerHooks &h = GlobalPlayerHooks();
    // The capture copies the earlier hook before the assignment replaces it, so other songs still
    // reach it. With no earlier hook the state is 0.
    h.channelState = [stream = h.channelState] {
        if (videoSong())
            return VideoChannelState();
        return stream ? stream() : 0;
    };
    h.positionSeconds = [stream = h.positionSeconds] {
        // The engine's position is used only when the video song has no active stream; with one,
        // the earlier hook answers.
        if (videoSong() && ActiveSongStream() == 0)
            return FFEnginePosition();
        return stream ? stream() : 0.0;
    };
    h.videoLoaded = [] { return videoSong() && VideoPlaying; };
    h.pauseVideo = [] { PauseVideo(); };
    h.resumeVideo = [] { Video_Play(); };
}
