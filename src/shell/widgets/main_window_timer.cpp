// The main window's timers: the 100 ms tick hands what MainTimerTick
// computed to the window's parts and slows down at rest (TickPace), and the
// 250 ms tempo-gap tick.

#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/cdg/cdg_graphics.h"
#include "engine/player/playing_song.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_editor.h"
#include "karaoke/widgets/karaoke_editor_opener.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "shell/mainwindow/editor_player_wiring.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/remote_link.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_keys.h"
#include "shell/widgets/main_window_mixer.h"
#include "shell/widgets/main_window_monitor.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/main_window_transport.h"

#include <algorithm>
#include <exception>

void TwMainW::TimerEventTimer()
{
    try {
        TimerWindowFlags f = controlFlags_;
        fnKeys_->addFlags(f);
        f.tabDown = keys_->tabDown();
        f.embedded = EmbeddedMode;
        f.captionPrefix = RemoteClientPrefix;
        f.karaokeMonitorVisible = KaraokeMonitorVisible;
        f.mixerVisible = mixer_->shown();
        f.cuePanelVisible = stage_->cuePanelShown();
        // The tempo keys held in the karaoke editor act as the window's own.
        f.tempoUpHeld = f.tempoUpHeld || EditorTempoHeld().up;
        f.tempoDownHeld = f.tempoDownHeld || EditorTempoHeld().down;
        // This tick takes the presses counted since the last one.
        for (int *presses : {&controlFlags_.seekForwardPresses, &controlFlags_.seekBackPresses,
                             &controlFlags_.tempoUpPresses, &controlFlags_.tempoDownPresses,
                             &controlFlags_.nextTempoUpPresses, &controlFlags_.nextTempoDownPresses})
            *presses = 0;
        const TimerViewState v = timer_->tick(f);
        applyTick(v);
        // Before the start-up finished the tick shows nothing and keeps its pace.
        const int interval = tickPace_.afterTick(!v.active || v.moving);
        if (TimerEvent.interval() != interval)
            TimerEvent.setInterval(interval);
    } catch (const std::exception &e) {
        LogText(QStringLiteral("TimerEvent"), QString::fromLocal8Bit(e.what()));
    }
}

void TwMainW::wakeTick()
{
    if (tickPace_.wake())
        TimerEvent.setInterval(tickPace_.intervalMs());
}

void TwMainW::TimerTempoGapTimer()
{
    timer_->tempoGapTick();
}

void TwMainW::applyTick(const TimerViewState &v)
{
    if (!v.active)
        return;
    status_->applyTick(v, controlFlags_.seekBarHover);
    overlays_->applyTick(v);
    if (v.drawLyrics && KaraokeScreen) {
        if (v.scrollLyrics) {
            KaraokeScreen->ScrollLines(KAR_SCROLL_TIME / 1000.0);
            KaraokeScreen->StretchLabels(static_cast<int>(KAR_MODE_LINES));
        }
        // Song-book mode: the song book follows the song in place of the
        // lyrics screen.
        if (!(v.songBookPosMs && SongBookView) && v.lyrics && v.cursor)
            KaraokeScreen->DrawKaraoke(*v.lyrics, *v.cursor);
    }
    if (v.songBookPosMs && SongBookView)
        SongBookView->SetCurrentPos(*v.songBookPosMs);
    // The karaoke editor mirrors the transport and follows the song.
    RecordEditorMirror(v);
    if (FormKaraokeEditor && FormKaraokeEditor->isVisible() && MainChannelState != 0)
        FormKaraokeEditor->SetCurrentPos(static_cast<quint32>(std::max(PlayPositionSec, 0.0) * 1000.0));
    monitor_->applyTick(v);
    applyTickPreview(v);
    if (v.renderCdg) {
        CdgRenderTo(PlayPositionMs);
        overlays_->drawCdg(PanelKaraoke->size());
    }
    if (v.caption)
        setWindowTitle(*v.caption);
    if (v.showKaraokePanel && PanelKaraoke->isHidden())
        PanelKaraoke->show();
    transport_->applyTick(v);
    songLists_->applyTick(v);
    stage_->applyTick(v);
    mixer_->applyTick();
    if (v.endOfSong)
        return;
    fnKeys_->applyTick(v);
    if (v.runSearch)
        songLists_->RunSearchCommand();
}
