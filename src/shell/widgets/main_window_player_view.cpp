/*
 * Carries out the player's display requests on the main window's widgets, mostly by passing them
 * to the stage, status bar, transport, mixer, overlays and song book. The larger routines bracket
 * a song: prepareSongScreen readies the screens for a start, and resetView returns them to the
 * idle look. Where the karaoke monitor shows the same thing, it is updated in the same call,
 * provided its window has been made. The song's state is read from shared player globals, so those
 * must be up to date before a call here.
 */
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/main_window_overlays.h"

#include "common/helpers.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/sidedata/text_file_reader.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "library/browser/browser_purpose.h"
#include "library/song_settings_form.h"
#include "shell/mainwindow/remote_link.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_mixer.h"
#include "shell/widgets/main_window_monitor.h"
#include "shell/widgets/main_window_pdf.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/main_window_transport.h"
#include "shell/widgets/song_grid_view.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>

MainWindowPlayerView::MainWindowPlayerView(TwMainW &window) : w_(window)
{
    InstallPdfWindowCommands();
}

void MainWindowPlayerView::setCurrentSongLabel(const QString &text)
{
    w_.stage_->setCurrentSongText(text);
}

void MainWindowPlayerView::setSingerLabel(const QString &text)
{
    SetLabelText(w_.stage_->LabelSinger, text);
}

void MainWindowPlayerView::setFullScreenName(const QString &text)
{
    SetLabelText(w_.stage_->LabelFullScreenName, text);
}

void MainWindowPlayerView::setNextSongLabel(const QString &text)
{
    w_.stage_->setNextSongText(text);
}

void MainWindowPlayerView::setNextSingerLabel(const QString &text)
{
    SetLabelText(w_.stage_->LabelNextSinger, text.isEmpty() ? QStringLiteral("-") : text);
}

void MainWindowPlayerView::setFullScreenNextLabel(const QString &text)
{
    SetLabelText(w_.status().LabelNextFullScreen, text);
}

void MainWindowPlayerView::showSongKinds(const MEDIA_FILE &current, const MEDIA_FILE &next)
{
    w_.stage_->showSongKinds(current, next);
}

void MainWindowPlayerView::setPlayButtonPlaying(bool playing)
{
    w_.transport_->setPlayButtonPlaying(playing);
}

// This window has nothing that depends on the presence of events, so the value is dropped.
void MainWindowPlayerView::setEventsPresent(bool) {}

void MainWindowPlayerView::setLoopImageVisible(bool visible)
{
    w_.stage_->ImageLoop->setVisible(visible);
}

void MainWindowPlayerView::setMarkersButtonEnabled(bool) {}

void MainWindowPlayerView::setPreListenButtonEnabled(bool enabled)
{
    w_.stage_->ButtonPre->setEnabled(enabled);
}

// Closing goes through the button's own click handler. The check makes a call with the panel
// already closed do nothing.
void MainWindowPlayerView::closePreListenPanel()
{
    if (w_.stage_->cuePanelShown())
        w_.stage_->ButtonPreClick();
}

void MainWindowPlayerView::setChordListVisible(bool visible)
{
    w_.overlays().ListChords->setVisible(visible);
}

void MainWindowPlayerView::setTextPanelVisible(bool visible)
{
    w_.overlays().Memo1->setVisible(visible);
}

void MainWindowPlayerView::setReopenImageVisible(bool visible)
{
    w_.stage_->ImageReopen->setVisible(visible);
}

void MainWindowPlayerView::setCdgImageVisible(bool visible)
{
    w_.overlays().ImageCDG->setVisible(visible);
    if (TFormKaraokeMonitor *monitor = w_.karaokeMonitor())
        monitor->setCdgVisible(visible);
}

// Loads the text without showing the panel, which is left to setTextPanelVisible. Updates are held
// back during the change so that the old and new contents are not painted in between.
void MainWindowPlayerView::openTextFile(const QString &fileName)
{
    LogLine(QStringLiteral("open Txt start"));
    const QString text = ReadTextFileAutoEncoding(fileName);
    w_.overlays().Memo1->setUpdatesEnabled(false);
    w_.overlays().Memo1->setPlainText(text);
    w_.overlays().Memo1->setUpdatesEnabled(true);
    LogLine(QStringLiteral("open Txt end"));
}

void MainWindowPlayerView::openPdf(const QString &fileName)
{
    OpenPdf(w_, fileName);
}

void MainWindowPlayerView::closePdf()
{
    ClosePdf();
}

void MainWindowPlayerView::gotoPdfPage(int page)
{
    GotoPdfPage(page);
}

void MainWindowPlayerView::showBackgroundPicture(const QString &fileName, double opacity)
{
    w_.PanelKaraoke->setBackgroundPicture(fileName, opacity);
    // The monitor shows the same picture (a random pick included).
    if (TFormKaraokeMonitor *monitor = w_.karaokeMonitor())
        monitor->ShowBackgroundPicture(fileName, opacity);
}

void MainWindowPlayerView::showRandomBackgroundPicture(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        // Upper-casing makes the extension test ignore case, so photo.Jpg is accepted. A name can
        // end in just one of the listed extensions, so no file is added twice.
        const QString up = name.toUpper();
        for (const char *ext : {".JPG", ".JPEG", ".GIF", ".BMP", ".PNG"})
            if (up.endsWith(QLatin1String(ext)))
                files << dir.filePath(name);
    }
    // With no picture found, the empty name goes through showBackgroundPicture, so the monitor is
    // told as well. The return also keeps an empty list away from the random pick below.
    if (files.isEmpty()) {
        showBackgroundPicture(QString(), 1.0);
        return;
    }
    // bounded(n) gives 0 to n - 1, so with 5 files the pick is an index from 0 to 4.
    const int pick =
        static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(files.size())));
    // The option is a percentage: 40 becomes an opacity of 0.4.
    showBackgroundPicture(files[pick], PIC_OPACITY / 100.0);
}

// Puts the window and an existing monitor back to the state without a running song. The logo is
// decided before the monitor part, which copies the result.
void MainWindowPlayerView::resetView(bool keep)
{
    Q_UNUSED(keep);
    w_.mixer_->resetView();
    w_.overlays().Memo1->hide();
    // The logo is left as it is only when the song has ended and neither NextIsStop nor
    // WAIT_ALWAYS is set. With SongEnded and WAIT_ALWAYS both true, for example, it is shown.
    if (!(SongEnded && !NextIsStop && !WAIT_ALWAYS))
        w_.overlays().ImageLogo->show();
    setPlayButtonPlaying(false);
    if (KaraokeScreen)
        KaraokeScreen->ClearScreen();
    if (SongBookView)
        SongBookView->Clear();
    w_.monitor_->showSongBookMode();
    if (TFormKaraokeMonitor *monitor = w_.karaokeMonitor()) {
        monitor->MonitorKaraokeScreen().ClearScreen();
        monitor->setProgressMelody(0);
        // isHidden tells the logo's own state, whereas isVisible would also be false while the
        // main window is hidden and would wrongly take the logo off the monitor.
        monitor->setLogoVisible(!w_.overlays().ImageLogo->isHidden());
        monitor->setCdgVisible(false);
        monitor->imageYtb()->hide();
        monitor->rectangleVideo()->hide();
    }
    w_.overlays().ListChords->hide();
    // The last CD+G picture goes with the song, whatever song the record
    // names by now.
    w_.overlays().ImageCDG->hide();
    w_.status().ProgressSeek->setValue(0);
    w_.overlays().setProgressMelody(0);
    w_.overlays().setProgressChord(0);
    // A stopped or ended song reads 00:00 of its own length.
    SetLabelText(w_.status().LabelTime, QStringLiteral("00:00"));
    SetLabelText(w_.status().LabelDuration, FormatMinSec(SongSeconds));
    // No chord counts as shown any more, so the index cannot match one left over from the previous
    // song.
    ShownChordIndex = -1;
}

// Readies the window for a song that starts: the tick is woken, the logo goes, the lyrics screens
// start and the time labels are reset. SongSeconds must already hold the new length, because the
// duration label is written from it here.
void MainWindowPlayerView::prepareSongScreen()
{
    w_.mainTimer().songStarted();
    w_.wakeTick();
    // A song that starts ends any countdown still running.
    w_.timer_->countdown().cancel();
    w_.fnKeys().HideFnPanel();
    // The song labels take the new song's kind: colours and captions.
    w_.stage_->SetSongLabelColors();
    w_.mixer_->prepareSong();
    w_.overlays().ImageLogo->hide();
    // Song-book mode shows the song book in place of the lyrics screen.
    if (KaraokeScreen && !SONGBOOKMODE_MAINSCREEN)
        KaraokeScreen->StartScreen();
    w_.monitor_->showSongBookMode();
    if (TFormKaraokeMonitor *monitor = w_.karaokeMonitor()) {
        monitor->setLogoVisible(false);
        // A hidden monitor starts its screen when it is shown again.
        if (KaraokeMonitorVisible)
            monitor->MonitorKaraokeScreen().StartScreen();
    }
    SetLabelText(w_.status().LabelTime, QStringLiteral("00:00"));
    SetLabelText(w_.status().LabelDuration, FormatMinSec(SongSeconds));
    w_.PanelKaraoke->show();
}

// The main screen takes the number of lines passed in, while the monitor uses its own option. A
// hidden monitor is left alone. The labels are stretched before the screen is cleared.
void MainWindowPlayerView::showEmptyLyricsScreens(int lines)
{
    if (KaraokeScreen) {
        KaraokeScreen->StretchLabels(lines);
        KaraokeScreen->ClearScreen();
    }
    if (KaraokeMonitorVisible && FormKaraokeMonitor) {
        TKaraokeScreen &screen = FormKaraokeMonitor->MonitorKaraokeScreen();
        screen.StretchLabels(static_cast<int>(KARMONITOR_MODE_LINES));
        screen.ClearScreen();
    }
}

// Fills the book from the lyrics the song on stage holds at this moment, so those must be loaded
// first. Without a song book this does nothing.
void MainWindowPlayerView::loadSongBook()
{
    if (SongBookView)
        LoadSongBookFromLyricModel(*SongBookView, SongOnStage().lyrics());
}

void MainWindowPlayerView::setTempoGapTimerEnabled(bool enabled)
{
    // Positions are song time at any tempo, so the gap stays 0: one tick
    // sets it, and no 250 ms timer wakes the program for nothing.
    w_.TimerTempoGap.stop();
    if (enabled)
        w_.TimerTempoGapTimer();
}

// The time signature and the metronome position are shown for MIDI songs, bar 12 and beat 3 as
// 12:3. Other kinds get dashes, which also wipes what a previous MIDI song left there.
void MainWindowPlayerView::refreshTransportLabels()
{
    SetLabelText(w_.status().LabelTempo, TempoLabelText(CurrentMedia, CurrentTempoBpm, TempoFactor));
    SetLabelText(w_.status().LabelTone, ToneLabelText(KeyShift));
    if (CurrentMedia.tipo == mftMidi) {
        SetLabelText(w_.status().LabelTimeSig, TimeSignatureText);
        SetLabelText(w_.status().LabelMet,
                     QString::number(MetronomeBar) + QLatin1Char(':') + QString::number(MetronomeBeat));
    } else {
        SetLabelText(w_.status().LabelTimeSig, QStringLiteral("-"));
        SetLabelText(w_.status().LabelMet, QStringLiteral("-"));
    }
}

bool MainWindowPlayerView::songGridShown() const
{
    return w_.songGrid()->isVisible();
}

int MainWindowPlayerView::songGridRowCount() const
{
    return w_.songGrid()->gridState().gridRowCount();
}

// The row comes first here, while GridCell in setSongGridCell takes the column first.
SongGridCell MainWindowPlayerView::songGridCell() const
{
    const SongGridModelState &g = w_.songGrid()->gridState();
    return SongGridCell{g.current().row, g.current().column, g.firstColumn()};
}

// The first column is restored before the cell is selected, so the selection works on the restored
// scroll position. Row 5, column 2 is passed on as GridCell{2, 5}. The repaint flag is not used.
void MainWindowPlayerView::setSongGridCell(const SongGridCell &cell, bool)
{
    SongGridModelState &g = w_.songGrid()->gridState();
    g.setFirstColumn(cell.firstColumn);
    w_.songGrid()->selectGridCell(GridCell{cell.column, cell.row});
}

void MainWindowPlayerView::notifyHostSongFinished()
{
    SendRemoteFinish();
}

bool MainWindowPlayerView::songSettingsOpen() const
{
    return SaveFormOpen;
}

bool MainWindowPlayerView::browserIsMainView() const
{
    // While the file browser is shown, nothing follows the song on its own.
    return BrowserIosMode;
}
