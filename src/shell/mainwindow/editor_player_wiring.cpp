/*
 * Carries the karaoke editor's transport calls to the player and gives it the texts and positions
 * it shows. ShellEditorPlayer has no data of its own: it looks up the hook tables on each call, so
 * handlers may be set or replaced after the port has been handed out. An unset handler makes the
 * call do nothing. What flows the other way is kept in two static objects: the mirror, written by
 * RecordEditorMirror on each timer tick, and the held tempo keys, read through EditorTempoHeld.
 */
#include "shell/mainwindow/editor_player_wiring.h"

#include "common/hook_check.h"
#include "common/player_state.h"
#include "engine/multitrack/vmk_lyrics_packer.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/player_hooks.h"

#include <algorithm>
#include <cmath>

namespace {

// The last values seen by RecordEditorMirror; the defaults are what the editor shows before the
// first active tick.
struct Mirror {
    QString timeText = QStringLiteral("00:00");
    QString barBeatText = QStringLiteral("0:0");
    double seekPercent = 0.0;
};

Mirror &mirror()
{
    static Mirror m;
    return m;
}

EditorHeldTempo &heldTempo()
{
    static EditorHeldTempo held;
    return held;
}

class ShellEditorPlayer final : public EditorPlayerPort {
public:
    int channelState() const override
    {
        // Without a hook the state comes from the global MainChannelState, so the play button
        // still has a value to follow.
        const MainWindowPlayerHooks &h = GlobalPlayerHooks();
        return h.channelState ? h.channelState() : static_cast<int>(MainChannelState);
    }
    void playPause(bool justPlay) override
    {
        if (const auto &call = GlobalEditorWindowCalls().playPause)
            call(justPlay);
    }
    void stop() override
    {
        if (const auto &call = GlobalEditorWindowCalls().stop)
            call();
    }
    void seekToMs(qint64 ms) override
    {
        // Positions before the start become 0, so the editor may subtract a step from its position
        // without checking.
        if (const auto &call = GlobalPlayerHooks().seekToMs)
            call(std::max<qint64>(ms, 0));
    }
    void seekPercent(double percent) override
    {
        if (const auto &call = GlobalPlayerHooks().seekPercent)
            call(std::clamp(percent, 0.0, 100.0));
    }
    void seekRelative(double seconds) override
    {
        if (const auto &call = GlobalPlayerHooks().seekRelative)
            call(seconds);
    }
    void setPlaybackSpeed(double factor) override
    {
        if (const auto &call = GlobalPlayerHooks().setPlaybackSpeed)
            call(factor);
    }
    // Only stores the flags and changes no tempo itself; the keys count as held until a call
    // clears them.
    void setTempoHeld(bool up, bool down) override
    {
        heldTempo().up = up;
        heldTempo().down = down;
    }
    void setSongKey(int semitones) override
    {
        if (const auto &call = GlobalPlayerHooks().setSongKey)
            call(semitones);
    }
    void clearNextSong() override
    {
        if (const auto &call = GlobalEditorWindowCalls().clearNextSong)
            call();
    }
    QString timeText() const override { return mirror().timeText; }
    QString barBeatText() const override { return mirror().barBeatText; }
    // The main window shows pause while the song plays, play otherwise.
    bool playButtonPlaying() const override { return channelState() == 1; }
    double seekBarPercent() const override { return mirror().seekPercent; }
    qint64 positionMs() const override
    {
        const auto &position = GlobalPlayerHooks().positionSeconds;
        // Rounds to the nearest millisecond, so 1.2346 s gives 1235. A negative position, like an
        // unset hook, gives 0.
        return position ? std::max<qint64>(std::llround(position() * 1000.0), 0) : 0;
    }
    std::unique_ptr<TLyricsPackagePort> makeLyricsPacker(const std::atomic<bool> *cancel) override
    {
        return std::make_unique<VmkLyricsPacker>(cancel);
    }
    void holdSongStarts(bool held) override { HoldSongStarts(held); }
    const LyricModel &lyrics() const override { return SongOnStage().lyrics(); }
    // `fill` edits the lyrics of the song on stage in place and must not be empty. The cursor is
    // reset afterwards because its old place belonged to the replaced text.
    void replaceLyrics(const std::function<void(LyricModel &)> &fill) override
    {
        fill(SongOnStage().editLyrics());
        SongOnStage().resetCursor();
    }
    QString loadedPackageFolder() const override { return LoadedVmkFolder(); }
};

} // namespace

EditorWindowCalls &GlobalEditorWindowCalls()
{
    static EditorWindowCalls calls;
    return calls;
}

const EditorHeldTempo &EditorTempoHeld()
{
    return heldTempo();
}

void RecordEditorMirror(const TimerViewState &v)
{
    // An inactive tick changes nothing, so the editor keeps showing the last active values.
    if (!v.active)
        return;
    Mirror &m = mirror();
    if (v.timeShown)
        m.timeText = v.timeText;
    // Unlike the time and the seek bar, this text has no unset state and is taken from every
    // active tick.
    m.barBeatText = v.met;
    if (v.seekPercent)
        m.seekPercent = *v.seekPercent;
}

EditorPlayerPort &ShellEditorPlayerPort()
{
    static ShellEditorPlayer port;
    return port;
}

// Assigns fresh values to the existing objects, so references handed out earlier stay valid. The
// port needs no reset, and GlobalPlayerHooks is left as it is.
void ResetEditorPlayerWiring()
{
    mirror() = Mirror();
    heldTempo() = EditorHeldTempo();
    GlobalEditorWindowCalls() = EditorWindowCalls();
}

QStringList EditorWindowCalls::missingHooks() const
{
    // A new handler in the struct needs both this count and the list below changed.
    static_assert(HoldsHooks<EditorWindowCalls>(3), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(playPause), VONLIRA_HOOK(stop), VONLIRA_HOOK(clearNextSong)});
}
