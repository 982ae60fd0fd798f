// The main window's timers: the 100 ms tick applies what MainTimerTick
// computed, the 250 ms tempo-gap tick, the progress bars, the chord list,
// the CD+G picture and the function-key panel.

#include "chords/chord_marks.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/widgets/stepped_bar_animation.h"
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
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_keys.h"
#include "shell/widgets/main_window_mixer.h"
#include "shell/widgets/main_window_monitor.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_transport.h"
#include "shell/widgets/song_grid_view.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPropertyAnimation>

#include <algorithm>
#include <exception>

void TwMainW::setLabelText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void TwMainW::TimerEventTimer()
{
    try {
        TimerWindowFlags f = controlFlags_;
        f.fnPanelVisible = PanelGridFn->isVisible();
        f.fnPanelHover = PanelGridFn->hovered();
        f.fnPanelAutoHide = fnPanel_->autoHide();
        f.fnPanelMode = fnPanel_->mode();
        f.fnPanelBlink = fnPanel_->blink();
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
        applyTick(timer_->tick(f));
    } catch (const std::exception &e) {
        LogText(QStringLiteral("TimerEvent"), QString::fromLocal8Bit(e.what()));
    }
}

void TwMainW::TimerTempoGapTimer()
{
    timer_->tempoGapTick();
}

void TwMainW::applyTick(const TimerViewState &v)
{
    if (!v.active)
        return;
    setLabelText(LabelTempo, v.tempo);
    setLabelText(LabelTone, v.tone);
    setLabelText(LabelTimeSig, v.timeSig);
    setLabelText(LabelMet, v.met);
    setLabelText(LabelToneNext, v.toneNext);
    setLabelText(LabelTempoNext, v.tempoNext);
    if (v.timeShown) {
        setLabelText(LabelTimeTitle, v.timeTitle);
        setLabelText(LabelTime, v.timeText);
        setLabelText(LabelDuration, v.lengthText);
    }
    if (v.seekPercent)
        ProgressSeek->setValue(static_cast<int>(*v.seekPercent * 10.0));
    // An online video keeps its own clock: its player's time and position
    // replace what the song stream would show.
    if (CurrentSongIsOnlineVideo()) {
        const WindowCommands &cmd = GlobalWindowCommands();
        const QString onlineTime = cmd.onlineVideoTimeText ? cmd.onlineVideoTimeText() : QString();
        if (!onlineTime.isEmpty())
            setLabelText(LabelTime, onlineTime);
        const double onlinePercent = cmd.onlineVideoSeekPercent ? cmd.onlineVideoSeekPercent() : -1.0;
        if (onlinePercent >= 0 && !controlFlags_.seekBarHover)
            ProgressSeek->setValue(static_cast<int>(onlinePercent * 10.0));
    }
    if (v.melodyProgress)
        setProgressMelody(*v.melodyProgress);
    if (v.chordProgress)
        setProgressChord(*v.chordProgress);
    if (v.chordsChanged) {
        ListChords->show();
        UpdateChordLabels(v.chords);
    }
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
        DRAWCDG();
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
    if (v.currentMarker)
        fnPanel_->showCurrentMarker(*v.currentMarker);
    if (v.fnBlinkToggle)
        fnPanel_->toggleBlink(v.fnBlinkModeKey);
    if (v.hideFnPanel)
        HideFnPanel();
    if (v.runSearch)
        songLists_->RunSearchCommand();
}

void TwMainW::setProgressMelody(quint32 ms)
{
    if (!FMelodyAnim) {
        FMelodyAnim = new SteppedBarAnimation(ProgressMelody, "value", this);
        FMelodyAnim->setStartValue(100);
        FMelodyAnim->setEndValue(0);
        connect(FMelodyAnim, &QPropertyAnimation::finished, ProgressMelody, &QWidget::hide);
    }
    FMelodyAnim->stop();
    if (ms > 0) {
        ProgressMelody->show();
        ProgressMelody->setValue(100);
        FMelodyAnim->setDuration(static_cast<int>(ms));
        FMelodyAnim->start();
    } else {
        ProgressMelody->hide();
    }
}

void TwMainW::setProgressChord(quint32 ms)
{
    if (!Panimationchord) {
        Panimationchord = new SteppedBarAnimation(Progresschord, "value", this);
        Panimationchord->setStartValue(0);
        Panimationchord->setEndValue(100);
    }
    if (ms > 0) {
        Progresschord->show();
        Panimationchord->stop();
        Panimationchord->setDuration(static_cast<int>(ms));
        Panimationchord->start();
    } else {
        Progresschord->hide();
        Panimationchord->setDuration(1000);
        Panimationchord->stop();
    }
}

void TwMainW::UpdateChordLabels(const std::array<QString, 9> &chords)
{
    for (size_t i = 0; i < chords.size(); ++i) {
        QString text = chords[i];
        const int notation = SongOnStage().lyrics().ChordNotationMode;
        if (CHANGE_CHORD_NOTATION == -1 && notation == 1)
            text = ChordToLetters(text);
        else if (CHANGE_CHORD_NOTATION == 1 && notation == -1)
            text = ChordToSolfege(text);
        setLabelText(chordLabels_[i], text);
    }
}

void TwMainW::DRAWCDG()
{
    constexpr int kWidth = 300, kHeight = 216;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    CdgGraphics().copyShownArgb(reinterpret_cast<quint32 *>(image.bits()),
                                static_cast<int>(image.bytesPerLine() / 4));
    ImageCDG->setPixmap(QPixmap::fromImage(image).scaled(PanelKaraoke->size(), Qt::KeepAspectRatio));
    ImageCDG->show();
    // The monitor stretches the unscaled picture over its own panel.
    if (KaraokeMonitorVisible && FormKaraokeMonitor)
        FormKaraokeMonitor->setCdgPicture(image);
}

bool TwMainW::waitPanelShown() const
{
    return PanelWait->isVisible();
}

QString TwMainW::waitPanelText() const
{
    return PanelWait->text();
}

void TwMainW::ShowFnPanel(int mode, bool pinned)
{
    fnPanel_->setMode(mode);
    fnPanel_->build(pinned);
    PanelGridFn->adjustSize();
    PanelGridFn->show();
    PanelGridFn->raise();
}

void TwMainW::HideFnPanel()
{
    PanelGridFn->hide();
}
