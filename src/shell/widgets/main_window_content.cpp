// The main window's content: layout of the grid, the karaoke panel, its
// overlays, the bars and the status bar; the song-list view; the widget halves of the view reset
// and of the song start; background pictures and the text panel.

#include "chords/chord_marks.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "common/widgets/flat_progress_bar.h"
#include "karaoke/lyric_model.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/sidedata/text_file_reader.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_keys.h"
#include "shell/widgets/main_window_mixer.h"
#include "shell/widgets/main_window_monitor.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/main_window_transport.h"
#include "shell/widgets/song_grid_view.h"
#include "shell/widgets/window_placer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

// Builds the window's widgets, timers and parts in one pass that the constructor runs before
// FormCreate, whose start-up steps already use the status bar, the song lists, the monitor and the
// mixer. The bars and layouts come first, because the parts made at the end receive the window
// itself and, as its friends, can reach them. In between, the window hooks itself into the
// program: it filters the application's events and registers as song-list host and player view.
// The timers only get their intervals and connections here; FormCreate starts the main one after
// InitializeAll.
void TwMainW::buildContent()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelBackGround"));
    mainLayout_ = new QVBoxLayout(central);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(2);
    topLayout_ = new QHBoxLayout;
    topLayout_->setSpacing(2);
    // Only this row has a stretch factor, so it takes the spare height while the bars around it
    // keep the height they ask for.
    mainLayout_->addLayout(topLayout_, 1);

    StringGrid1 = new SongGridView(central);
    StringGrid1->hide();
    connect(StringGrid1, &SongGridView::songActivated, this, &TwMainW::StringGrid1CellDblClick);

    PanelKaraoke = new KaraokePanel(central);
    karaokeLayout_ = new QVBoxLayout(PanelKaraoke);
    karaokeLayout_->setContentsMargins(0, 0, 0, 0);
    topLayout_->addWidget(PanelKaraoke, 1);

    // Chord list and progress bars above the lyrics, the overlays and the
    // function-key panel over them.
    overlays_ = std::make_unique<MainWindowOverlays>(PanelKaraoke, karaokeLayout_, this);
    fnKeys_ = std::make_unique<MainWindowFnKeys>(*this, PanelKaraoke);

    // Top bar and the extended panel below it.
    PanelTop = new QWidget(central);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    panelTopLayout_ = new BarFlowLayout(PanelTop);
    panelTopLayout_->setContentsMargins(4, 2, 4, 2);
    // The stage row is already in the layout, so the bars are inserted by index: top bar 0,
    // extended panel 1, which pushes the stage row to 2. The status bar is then appended as 3.
    mainLayout_->insertWidget(0, PanelTop);
    PanelExtended = new QWidget(central);
    PanelExtended->setObjectName(QStringLiteral("PanelExtended"));
    extendedLayout_ = new BarFlowLayout(PanelExtended);
    extendedLayout_->setContentsMargins(4, 2, 4, 2);
    PanelExtended->hide();
    mainLayout_->insertWidget(1, PanelExtended);

    // Status bar: current song, time, transport labels, next song.
    status_ = std::make_unique<MainWindowStatusBar>(central);
    mainLayout_->addWidget(status_->StatusBar1);
    // Has to come before buildPreviewPanel, which gets its parent from centralWidget().
    setCentralWidget(central);

    // Declared ahead of timer_ in the class, so it is destroyed after the timer that is handed a
    // reference to it.
    timerHost_ = std::make_unique<TimerHost>(*this);
    scheduler_ = [this](int ms, std::function<void()> step) {
        // With the window as context object, Qt drops a pending step once the window is destroyed.
        QTimer::singleShot(ms, this, std::move(step));
    };
    // The lambda looks up scheduler_ at each call instead of copying it, so a scheduler set later
    // through setCountdownScheduler is used by this same timer.
    timer_ = std::make_unique<MainTimerTick>(
        *timerHost_, [this](int ms, std::function<void()> step) { scheduler_(ms, std::move(step)); });
    TimerEvent.setInterval(100);
    TimerTempoGap.setInterval(250);
    connect(&TimerEvent, &QTimer::timeout, this, &TwMainW::TimerEventTimer);
    connect(&TimerTempoGap, &QTimer::timeout, this, &TwMainW::TimerTempoGapTimer);
    keys_ = std::make_unique<MainWindowKeys>(*this);
    // From here on eventFilter runs for the whole application while transport_ is still null,
    // hence its null test there.
    qApp->installEventFilter(this);
    // Qt calls the filter installed last first, so the placer sees each event before the window
    // does.
    qApp->installEventFilter(new WindowPlacer(this, status_->StatusBar1));
    SetSongListHost(this);
    playerView_ = std::make_unique<MainWindowPlayerView>(*this);
    // The pointer is registered without ownership; the destructor withdraws it if it is still the
    // current view.
    SetPlayerView(playerView_.get());

    transport_ = std::make_unique<MainWindowTransport>(*this);
    songLists_ = std::make_unique<MainWindowSongLists>(*this);
    stage_ = std::make_unique<MainWindowStage>(*this);
    // Needs transport_ for the cue time label and the status bar's place in mainLayout_, above
    // which the panel goes.
    buildPreviewPanel();
    monitor_ = std::make_unique<MainWindowMonitor>(*this);
    mixer_ = std::make_unique<MainWindowMixer>(*this);
}
