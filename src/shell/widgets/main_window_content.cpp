// The main window's content: layout of the grid, the karaoke panel and the
// status labels; the song-list view; the widget halves of the view reset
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
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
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

namespace {

QLabel *statusLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

void TwMainW::buildContent()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelBackGround"));
    mainLayout_ = new QVBoxLayout(central);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(2);
    topLayout_ = new QHBoxLayout;
    topLayout_->setSpacing(2);
    mainLayout_->addLayout(topLayout_, 1);

    StringGrid1 = new SongGridView(central);
    StringGrid1->hide();
    connect(StringGrid1, &SongGridView::songActivated, this, &TwMainW::StringGrid1CellDblClick);

    PanelKaraoke = new KaraokePanel(central);
    karaokeLayout_ = new QVBoxLayout(PanelKaraoke);
    karaokeLayout_->setContentsMargins(0, 0, 0, 0);
    topLayout_->addWidget(PanelKaraoke, 1);

    // Chord list and progress bars above the lyrics.
    ListChords = new QWidget(PanelKaraoke);
    ListChords->setObjectName(QStringLiteral("ListChords"));
    auto *chords = new QHBoxLayout(ListChords);
    chords->setContentsMargins(8, 4, 8, 0);
    for (int i = 0; i < 9; ++i) {
        auto *l = new QLabel(ListChords);
        l->setObjectName(QStringLiteral("LabelChord%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(i == 1 ? QStringLiteral("color: #ffd700; font-size: 22px; font-weight: bold;")
                                : QStringLiteral("color: #c0c0c0; font-size: 18px;"));
        chords->addWidget(l);
        chordLabels_[static_cast<size_t>(i)] = l;
    }
    ListChords->setFixedHeight(40);
    ListChords->hide();
    karaokeLayout_->addWidget(ListChords);
    ProgressMelody = new FlatProgressBar(PanelKaraoke);
    ProgressMelody->setObjectName(QStringLiteral("ProgressMelody"));
    ProgressMelody->setRange(0, 100);
    ProgressMelody->setTextVisible(false);
    ProgressMelody->setMaximumHeight(6);
    ProgressMelody->hide();
    karaokeLayout_->addWidget(ProgressMelody);
    Progresschord = new FlatProgressBar(PanelKaraoke);
    Progresschord->setObjectName(QStringLiteral("Progresschord"));
    Progresschord->setRange(0, 100);
    Progresschord->setTextVisible(false);
    Progresschord->setMaximumHeight(4);
    Progresschord->hide();
    karaokeLayout_->addWidget(Progresschord);

    // Overlays of the karaoke panel.
    ImageLogo = statusLabel(PanelKaraoke, "ImageLogo", QStringLiteral("Vonlira Gold"));
    ImageLogo->setStyleSheet(
        QStringLiteral("color: rgba(255,215,0,150); font-size: 48px; font-weight: bold;"));
    PanelKaraoke->addOverlay(ImageLogo, KaraokePanel::Place::Centre);
    ImageLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImageCDG = statusLabel(PanelKaraoke, "ImageCDG");
    ImageCDG->setAlignment(Qt::AlignCenter);
    ImageCDG->setScaledContents(false);
    ImageCDG->hide();
    PanelKaraoke->addOverlay(ImageCDG, KaraokePanel::Place::Fill);
    Memo1 = new QPlainTextEdit(PanelKaraoke);
    Memo1->setObjectName(QStringLiteral("PanelTEXT"));
    Memo1->setReadOnly(true);
    Memo1->hide();
    PanelKaraoke->addOverlay(Memo1, KaraokePanel::Place::Fill);
    PanelWait = statusLabel(PanelKaraoke, "PanelWait");
    PanelWait->setAlignment(Qt::AlignCenter);
    PanelWait->setStyleSheet(
        QStringLiteral("background-color: rgba(0,0,0,200); color: white; font-size: 28px; padding: 16px;"));
    PanelWait->hide();
    PanelKaraoke->addOverlay(PanelWait, KaraokePanel::Place::Centre);
    PanelGridFn = new FnPanelWidget(PanelKaraoke);
    PanelGridFn->hide();
    PanelKaraoke->addOverlay(PanelGridFn, KaraokePanel::Place::Bottom);
    connect(PanelGridFn, &FnPanelWidget::keyClicked, this, [this](int tag) { fnPanel_->click(tag); });

    // Top bar and the extended panel below it.
    PanelTop = new QWidget(central);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    panelTopLayout_ = new BarFlowLayout(PanelTop);
    panelTopLayout_->setContentsMargins(4, 2, 4, 2);
    mainLayout_->insertWidget(0, PanelTop);
    PanelExtended = new QWidget(central);
    PanelExtended->setObjectName(QStringLiteral("PanelExtended"));
    extendedLayout_ = new BarFlowLayout(PanelExtended);
    extendedLayout_->setContentsMargins(4, 2, 4, 2);
    PanelExtended->hide();
    mainLayout_->insertWidget(1, PanelExtended);

    // Status bar: current song, time, transport labels, next song.
    StatusBar1 = new QWidget(central);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setStyleSheet(
        QStringLiteral("#StatusBar1 { background-color: #202020; } QLabel { color: white; }"));
    auto *status = new QVBoxLayout(StatusBar1);
    status->setContentsMargins(4, 2, 4, 2);
    statusRow1_ = new QHBoxLayout;
    statusRow2_ = new QHBoxLayout;
    status->addLayout(statusRow1_);
    status->addLayout(statusRow2_);
    LabelCurrent = statusLabel(StatusBar1, "LabelCurrent", QString::fromLatin1(kNoSongText));
    LabelTimeTitle = statusLabel(StatusBar1, "LabelTimeTitle", QStringLiteral("Current"));
    LabelTime = statusLabel(StatusBar1, "LabelTime", QStringLiteral("00:00"));
    LabelDuration = statusLabel(StatusBar1, "LabelDuration", QStringLiteral("00:00"));
    LabelTempo = statusLabel(StatusBar1, "LabelTempo", QStringLiteral("T:"));
    LabelTone = statusLabel(StatusBar1, "LabelTone", QStringLiteral("Key 0"));
    LabelTimeSig = statusLabel(StatusBar1, "LabelTimeSig", QStringLiteral("-"));
    LabelMet = statusLabel(StatusBar1, "LabelMet", QStringLiteral("-"));
    ProgressSeek = new FlatProgressBar(StatusBar1);
    ProgressSeek->setObjectName(QStringLiteral("ProgressSeek"));
    ProgressSeek->setRange(0, 1000);
    ProgressSeek->setTextVisible(false);
    ProgressSeek->setMaximumHeight(10);
    statusRow1_->addWidget(LabelCurrent, 3);
    statusRow1_->addWidget(LabelTimeTitle);
    statusRow1_->addWidget(LabelTime);
    statusRow1_->addWidget(statusLabel(StatusBar1, "LabelSlash", QStringLiteral("/")));
    statusRow1_->addWidget(LabelDuration);
    statusRow1_->addWidget(ProgressSeek, 2);
    statusRow1_->addWidget(LabelTempo);
    statusRow1_->addWidget(LabelTone);
    statusRow1_->addWidget(LabelTimeSig);
    statusRow1_->addWidget(LabelMet);

    LabelNext = statusLabel(StatusBar1, "LabelNext", QString::fromLatin1(kStopText));
    LabelNextFullScreen = statusLabel(StatusBar1, "LabelNextFullScreen");
    LabelNextFullScreen->hide();
    LabelToneNext = statusLabel(StatusBar1, "LabelToneNext", QStringLiteral("Key -"));
    LabelTempoNext = statusLabel(StatusBar1, "LabelTempoNext", QStringLiteral("T: -"));
    LabelSonglistName = statusLabel(StatusBar1, "LabelSonglistName");
    EditSearch = new QLineEdit(StatusBar1);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setPlaceholderText(LngText("LngTypeTitleArtistSearch", "Type title or artist to search"));
    statusRow2_->addWidget(statusLabel(StatusBar1, "LabelNextTitle", QStringLiteral(">>")));
    statusRow2_->addWidget(LabelNext, 3);
    statusRow2_->addWidget(LabelToneNext);
    statusRow2_->addWidget(LabelTempoNext);
    // The list's name and count take their whole text; the next song's
    // title gives up room first.
    statusRow2_->addWidget(LabelSonglistName);
    statusRow2_->addWidget(EditSearch, 1);
    mainLayout_->addWidget(StatusBar1);

    Label9 = statusLabel(central, "Label9");
    Label10 = statusLabel(central, "Label10");
    Label9->hide();
    Label10->hide();
    setCentralWidget(central);

    timerHost_ = std::make_unique<TimerHost>(*this);
    panelHost_ = std::make_unique<PanelHost>(*this);
    scheduler_ = [this](int ms, std::function<void()> step) {
        QTimer::singleShot(ms, this, std::move(step));
    };
    timer_ = std::make_unique<MainTimerTick>(
        *timerHost_, [this](int ms, std::function<void()> step) { scheduler_(ms, std::move(step)); });
    fnPanel_ = std::make_unique<FnPanel>(*panelHost_);
    TimerEvent.setInterval(100);
    TimerTempoGap.setInterval(250);
    connect(&TimerEvent, &QTimer::timeout, this, &TwMainW::TimerEventTimer);
    connect(&TimerTempoGap, &QTimer::timeout, this, &TwMainW::TimerTempoGapTimer);
    keys_ = std::make_unique<MainWindowKeys>(*this);
    qApp->installEventFilter(this);
    qApp->installEventFilter(new WindowPlacer(this, StatusBar1));
    SetSongListHost(this);
    playerView_ = std::make_unique<MainWindowPlayerView>(*this);
    SetPlayerView(playerView_.get());

    transport_ = std::make_unique<MainWindowTransport>(*this);
    songLists_ = std::make_unique<MainWindowSongLists>(*this);
    stage_ = std::make_unique<MainWindowStage>(*this);
    buildPreviewPanel();
    monitor_ = std::make_unique<MainWindowMonitor>(*this);
    mixer_ = std::make_unique<MainWindowMixer>(*this);
}
