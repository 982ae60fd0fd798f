#include "shell/widgets/main_window_player_view.h"

#include "common/log.h"
#include "common/options.h"
#include "engine/player/playing_song.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "library/browser/browser_purpose.h"
#include "library/song_settings_form.h"
#include "shell/mainwindow/remote_link.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_pdf.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/song_grid_view.h"

#include <QLabel>
#include <QPushButton>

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
    w_.setLabelText(w_.stage_->LabelSinger, text);
}

void MainWindowPlayerView::setFullScreenName(const QString &text)
{
    w_.setLabelText(w_.stage_->LabelFullScreenName, text);
}

void MainWindowPlayerView::setNextSongLabel(const QString &text)
{
    w_.stage_->setNextSongText(text);
}

void MainWindowPlayerView::setNextSingerLabel(const QString &text)
{
    w_.setLabelText(w_.stage_->LabelNextSinger, text.isEmpty() ? QStringLiteral("-") : text);
}

void MainWindowPlayerView::setFullScreenNextLabel(const QString &text)
{
    w_.setLabelText(w_.LabelNextFullScreen, text);
}

void MainWindowPlayerView::showSongKinds(const MEDIA_FILE &current, const MEDIA_FILE &next)
{
    w_.stage_->showSongKinds(current, next);
}

void MainWindowPlayerView::setPlayButtonPlaying(bool playing)
{
    w_.setPlayButtonPlaying(playing);
}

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

void MainWindowPlayerView::closePreListenPanel()
{
    if (w_.stage_->cuePanelShown())
        w_.stage_->ButtonPreClick();
}

void MainWindowPlayerView::setChordListVisible(bool visible)
{
    w_.setChordListVisible(visible);
}

void MainWindowPlayerView::setTextPanelVisible(bool visible)
{
    w_.setTextPanelVisible(visible);
}

void MainWindowPlayerView::setReopenImageVisible(bool visible)
{
    w_.stage_->ImageReopen->setVisible(visible);
}

void MainWindowPlayerView::setCdgImageVisible(bool visible)
{
    w_.setCdgImageVisible(visible);
}

void MainWindowPlayerView::openTextFile(const QString &fileName)
{
    w_.OpenTxt(fileName);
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
    w_.ShowBackgroundPicture(fileName, opacity);
}

void MainWindowPlayerView::showRandomBackgroundPicture(const QString &folder)
{
    w_.ShowRandomBackgroundPicture(folder);
}

void MainWindowPlayerView::resetView(bool keep)
{
    w_.resetView(keep);
}

void MainWindowPlayerView::prepareSongScreen()
{
    w_.mainTimer().songStarted();
    w_.prepareSongScreen();
}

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

void MainWindowPlayerView::loadSongBook()
{
    if (SongBookView)
        LoadSongBookFromLyricModel(*SongBookView, SongOnStage().lyrics());
}

void MainWindowPlayerView::setTempoGapTimerEnabled(bool enabled)
{
    w_.setTempoGapTimerEnabled(enabled);
}

void MainWindowPlayerView::refreshTransportLabels()
{
    w_.refreshTransportLabels();
}

bool MainWindowPlayerView::songGridShown() const
{
    return w_.songGrid()->isVisible();
}

int MainWindowPlayerView::songGridRowCount() const
{
    return w_.songGrid()->gridState().gridRowCount();
}

SongGridCell MainWindowPlayerView::songGridCell() const
{
    const SongGridModelState &g = w_.songGrid()->gridState();
    return SongGridCell{g.current().row, g.current().column, g.firstColumn()};
}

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
