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
#include "karaoke/lyric_model.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/sidedata/text_file_reader.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/song_grid_view.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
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
    ProgressMelody = new QProgressBar(PanelKaraoke);
    ProgressMelody->setObjectName(QStringLiteral("ProgressMelody"));
    ProgressMelody->setRange(0, 100);
    ProgressMelody->setTextVisible(false);
    ProgressMelody->setMaximumHeight(6);
    ProgressMelody->hide();
    karaokeLayout_->addWidget(ProgressMelody);
    Progresschord = new QProgressBar(PanelKaraoke);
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

    // Status bar: current song, time, transport labels, next song.
    StatusBar1 = new QWidget(central);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setStyleSheet(
        QStringLiteral("#StatusBar1 { background-color: #202020; } QLabel { color: white; }"));
    auto *status = new QVBoxLayout(StatusBar1);
    status->setContentsMargins(4, 2, 4, 2);
    auto *row1 = new QHBoxLayout;
    auto *row2 = new QHBoxLayout;
    status->addLayout(row1);
    status->addLayout(row2);
    LabelCurrent = statusLabel(StatusBar1, "LabelCurrent", QString::fromLatin1(kNoSongText));
    LabelTimeTitle = statusLabel(StatusBar1, "LabelTimeTitle", QStringLiteral("Current"));
    LabelTime = statusLabel(StatusBar1, "LabelTime", QStringLiteral("00:00"));
    LabelDuration = statusLabel(StatusBar1, "LabelDuration", QStringLiteral("00:00"));
    LabelTempo = statusLabel(StatusBar1, "LabelTempo", QStringLiteral("T:"));
    LabelTone = statusLabel(StatusBar1, "LabelTone", QStringLiteral("Key 0"));
    LabelTimeSig = statusLabel(StatusBar1, "LabelTimeSig", QStringLiteral("-"));
    LabelMet = statusLabel(StatusBar1, "LabelMet", QStringLiteral("-"));
    ProgressSeek = new QProgressBar(StatusBar1);
    ProgressSeek->setObjectName(QStringLiteral("ProgressSeek"));
    ProgressSeek->setRange(0, 1000);
    ProgressSeek->setTextVisible(false);
    ProgressSeek->setMaximumHeight(10);
    ButtonPlay = new QPushButton(StatusBar1);
    ButtonPlay->setObjectName(QStringLiteral("ButtonPlay"));
    setPlayButtonImage(0);
    auto *start = new QPushButton(QStringLiteral("START / NEXT"), StatusBar1);
    start->setObjectName(QStringLiteral("ButtonStartPlay"));
    auto *stop = new QPushButton(QStringLiteral("STOP"), StatusBar1);
    stop->setObjectName(QStringLiteral("ButtonStop"));
    auto *book = new QPushButton(LngText("LngBook", "BOOK"), StatusBar1);
    book->setObjectName(QStringLiteral("ButtonBook"));
    connect(ButtonPlay, &QPushButton::clicked, this, &TwMainW::ButtonPlayClick);
    connect(start, &QPushButton::clicked, this, &TwMainW::ButtonStartPlayClick);
    connect(stop, &QPushButton::clicked, this, &TwMainW::ButtonStopClick);
    connect(book, &QPushButton::clicked, this, &TwMainW::ButtonBookClick);
    row1->addWidget(LabelCurrent, 3);
    row1->addWidget(LabelTimeTitle);
    row1->addWidget(LabelTime);
    row1->addWidget(statusLabel(StatusBar1, "LabelSlash", QStringLiteral("/")));
    row1->addWidget(LabelDuration);
    row1->addWidget(ProgressSeek, 2);
    row1->addWidget(LabelTempo);
    row1->addWidget(LabelTone);
    row1->addWidget(LabelTimeSig);
    row1->addWidget(LabelMet);
    row1->addWidget(ButtonPlay);
    row1->addWidget(start);
    row1->addWidget(stop);

    LabelNext = statusLabel(StatusBar1, "LabelNext", QString::fromLatin1(kStopText));
    LabelNextFullScreen = statusLabel(StatusBar1, "LabelNextFullScreen");
    LabelNextFullScreen->hide();
    LabelToneNext = statusLabel(StatusBar1, "LabelToneNext", QStringLiteral("Key -"));
    LabelTempoNext = statusLabel(StatusBar1, "LabelTempoNext", QStringLiteral("T: -"));
    LabelSonglistName = statusLabel(StatusBar1, "LabelSonglistName");
    EditSearch = new QLineEdit(StatusBar1);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setPlaceholderText(LngText("LngTypeTitleArtistSearch", "Type title or artist to search"));
    connect(EditSearch, &QLineEdit::returnPressed, this, &TwMainW::RunSearchCommand);
    connect(EditSearch, &QLineEdit::textChanged, this,
            [this](const QString &t) { StringGrid1->setSearchText(t); });
    row2->addWidget(statusLabel(StatusBar1, "LabelNextTitle", QStringLiteral(">>")));
    row2->addWidget(LabelNext, 3);
    row2->addWidget(LabelToneNext);
    row2->addWidget(LabelTempoNext);
    row2->addWidget(LabelSonglistName, 1);
    row2->addWidget(EditSearch, 1);
    row2->addWidget(book);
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
    qApp->installEventFilter(this);
    SetSongListHost(this);
    playerView_ = std::make_unique<MainWindowPlayerView>(*this);
    SetPlayerView(playerView_.get());
}

// ---- song-list view

void TwMainW::SetSongListPosition()
{
    topLayout_->removeWidget(StringGrid1);
    mainLayout_->removeWidget(StringGrid1);
    if (SONGLIST_BOTTOM) {
        mainLayout_->insertWidget(1, StringGrid1);
        StringGrid1->setMinimumWidth(0);
        StringGrid1->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        topLayout_->insertWidget(0, StringGrid1);
    }
    ApplySongListSize();
}

void TwMainW::ApplySongListSize()
{
    static const int heights[] = {20, 30, 40, 60, 80};
    static const int fonts[] = {10, 12, 16, 20, 24};
    static const int widths[] = {180, 220, 280, 330, 380};
    if (SONGLIST_SIZE > 4)
        return;
    StringGrid1->setSongListSize(heights[SONGLIST_SIZE], fonts[SONGLIST_SIZE]);
    if (!SONGLIST_BOTTOM)
        StringGrid1->setFixedWidth(widths[SONGLIST_SIZE] + 120);
}

void TwMainW::showSongList(const SongListViewInfo &info)
{
    if (info.listChanged)
        StringGrid1->buildGrid(0, 0, 0);
    else
        StringGrid1->buildGrid(SongGridRemembered.column, SongGridRemembered.row,
                               SongGridRemembered.column - SongGridRemembered.firstColumn);
    StringGrid1->setTilePanelWidth(centralWidget()->width());
    setLabelText(LabelSonglistName, info.label);
    StringGrid1->show();
    StringGrid1->setFocus();
}

void TwMainW::closeSongList()
{
    const SongGridModelState &g = StringGrid1->gridState();
    SongGridRemembered = SongGridSelection{g.selCol(), g.selRow(), g.firstColumn()};
    StringGrid1->hide();
    PanelKaraoke->setFocus();
}

void TwMainW::clearSearchBox()
{
    EditSearch->clear();
}

void TwMainW::showImportBrowser()
{
    // The file browser window plugs in here once it exists.
    LogLine(QStringLiteral("import browser requested"));
}

void TwMainW::StringGrid1CellDblClick()
{
    StringGrid1->endDrag();
    if (StringGrid1->selectedSongIndex() >= SongListSongs.size())
        return;
    // The engine's list start: the selected song is checked before the
    // playing one is stopped.
    StartSelectedSong();
}

void TwMainW::StartSelectedSong()
{
    if (GlobalPlayerHooks().startSelectedSong)
        GlobalPlayerHooks().startSelectedSong();
}

void TwMainW::ButtonStartPlayClick()
{
    if (PLAYNEXT_MODE == 0 || NO_AUTOSTART) {
        StartSelectedSong();
        return;
    }
    if (GlobalPlayerHooks().nextSongWithFade)
        GlobalPlayerHooks().nextSongWithFade();
}

void TwMainW::ButtonPlayClick()
{
    // Videos, online videos and documents get their own play handling with
    // their players; the kinds below play on the song streams.
    const TMediaFileType kind = CurrentMedia.tipo;
    if (kind != mftMidi && kind != mftAudio && kind != mftVMK)
        return;
    if (!GlobalPlayerHooks().togglePlayPause)
        return;
    const int state = GlobalPlayerHooks().togglePlayPause();
    if (state == 0 || state == 1)
        setPlayButtonImage(1);
    else if (state == 3)
        setPlayButtonImage(0);
}

void TwMainW::ButtonStopClick()
{
    timer_->countdown().cancel();
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    if (h.stopSong)
        h.stopSong();
    if (h.resetInterface)
        h.resetInterface(true);
}

void TwMainW::ButtonBookClick()
{
    if (!GlobalPlayerHooks().selectNextSong)
        return;
    setNextSongText(GlobalPlayerHooks().selectNextSong(StringGrid1->selectedSongIndex()));
}

void TwMainW::setNextSongText(const QString &caption)
{
    setLabelText(LabelNext, caption);
    LabelNextFullScreen->setText(caption != QLatin1String(kStopText) ? QStringLiteral(">>NEXT: ") + caption
                                                                     : QString());
}

void TwMainW::setCurrentSongText(const QString &caption)
{
    setLabelText(LabelCurrent, caption);
}

void TwMainW::RunSearchCommand()
{
    const QString text = EditSearch->text().trimmed();
    if (text.isEmpty())
        return;
    if (text == QLatin1String("metronome")) {
        // The metronome window plugs in here once it exists.
        LogLine(QStringLiteral("metronome requested"));
        return;
    }
    const SongTitleFinder &find = GlobalSongTitleFinder();
    const int index = find ? find(text, StringGrid1->selectedSongIndex()) : -1;
    if (index < 0)
        return;
    StringGrid1->setFocus();
    StringGrid1->gridState().showIndex(index);
    StringGrid1->selectGridCell(StringGrid1->gridState().current());
}

void TwMainW::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (StringGrid1->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            StringGrid1->endDrag();
            StartSelectedSong();
            return;
        case Qt::Key_Space:
            if (mods == Qt::NoModifier) {
                ButtonBookClick();
                return;
            }
            break;
        case Qt::Key_Escape:
            CLOSE_SONGLIST();
            return;
        default:
            break;
        }
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        StartSelectedSong();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TwMainW::eventFilter(QObject *watched, QEvent *event)
{
    // Tab is the search command while it is held in this window.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat())
                tabDown_ = event->type() == QEvent::KeyPress;
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- player view

void TwMainW::resetView(bool keep)
{
    Q_UNUSED(keep);
    Memo1->hide();
    if (!(SongEnded && !NextIsStop && !WAIT_ALWAYS))
        ImageLogo->show();
    setPlayButtonImage(0);
    if (KaraokeScreen)
        KaraokeScreen->ClearScreen();
    ListChords->hide();
    if (CurrentMedia.KarType == ktCDG)
        ImageCDG->hide();
    ProgressSeek->setValue(0);
    setProgressMelody(0);
    setProgressChord(0);
    // A stopped or ended song reads 00:00 of its own length.
    setLabelText(LabelTime, QStringLiteral("00:00"));
    setLabelText(LabelDuration, FormatMinSec(SongSeconds));
    ShownChordIndex = -1;
}

void TwMainW::prepareSongScreen()
{
    // A song that starts ends any countdown still running.
    timer_->countdown().cancel();
    HideFnPanel();
    ImageLogo->hide();
    if (KaraokeScreen)
        KaraokeScreen->StartScreen();
    setLabelText(LabelTime, QStringLiteral("00:00"));
    setLabelText(LabelDuration, FormatMinSec(SongSeconds));
    PanelKaraoke->show();
}

void TwMainW::ShowBackgroundPicture(const QString &fileName, double opacity)
{
    PanelKaraoke->setBackgroundPicture(fileName, opacity);
}

void TwMainW::ShowRandomBackgroundPicture(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const QString up = name.toUpper();
        for (const char *ext : {".JPG", ".JPEG", ".GIF", ".BMP", ".PNG"})
            if (up.endsWith(QLatin1String(ext)))
                files << dir.filePath(name);
    }
    if (files.isEmpty()) {
        ShowBackgroundPicture(QString(), 1.0);
        return;
    }
    const int pick =
        static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(files.size())));
    ShowBackgroundPicture(files[pick], PIC_OPACITY / 100.0);
}

void TwMainW::OpenTxt(const QString &fileName)
{
    LogLine(QStringLiteral("open Txt start"));
    const QString text = ReadTextFileAutoEncoding(fileName);
    Memo1->setUpdatesEnabled(false);
    Memo1->setPlainText(text);
    Memo1->setUpdatesEnabled(true);
    LogLine(QStringLiteral("open Txt end"));
}

void TwMainW::setTextPanelVisible(bool visible)
{
    Memo1->setVisible(visible);
}

void TwMainW::setCdgImageVisible(bool visible)
{
    ImageCDG->setVisible(visible);
}

void TwMainW::setChordListVisible(bool visible)
{
    ListChords->setVisible(visible);
}

void TwMainW::setPlayButtonImage(int image)
{
    ButtonPlay->setText(image == 1 ? QStringLiteral("||") : QStringLiteral(">"));
}

void TwMainW::setTempoGapTimerEnabled(bool enabled)
{
    if (enabled)
        TimerTempoGap.start();
    else
        TimerTempoGap.stop();
}

void TwMainW::refreshTransportLabels()
{
    setLabelText(LabelTempo, TempoLabelText(CurrentMedia, CurrentTempoBpm, TempoFactor));
    setLabelText(LabelTone, ToneLabelText(KeyShift));
    if (CurrentMedia.tipo == mftMidi) {
        setLabelText(LabelTimeSig, TimeSignatureText);
        setLabelText(LabelMet,
                     QString::number(MetronomeBar) + QLatin1Char(':') + QString::number(MetronomeBeat));
    } else {
        setLabelText(LabelTimeSig, QStringLiteral("-"));
        setLabelText(LabelMet, QStringLiteral("-"));
    }
}

namespace {

quint32 songKindColour(const MEDIA_FILE &m)
{
    switch (m.tipo) {
    case mftMidi:
        return 0xFFFFFFFF;
    case mftAudio: {
        if (m.filename.toUpper().endsWith(QLatin1String("ZIP")))
            return 0xFF1EB9FF;
        const QFileInfo f(m.filename);
        if (!FindFileInFolder(f.absolutePath(), f.completeBaseName() + QStringLiteral(".cdg")).isEmpty())
            return 0xFF1ED0FF;
        return 0xFFFE6A6A;
    }
    case mftPdf:
        return 0xFFFFD700;
    case mftTxt:
        return 0xFFDEB887;
    case mftImg:
        return 0xFFE9967A;
    case mftVideo:
        return 0xFF00FF00;
    case mftYTB:
    case mftYTBS:
    case mftYTBC:
        return 0xFF48D1CC;
    case mftVMK:
        return 0xFFFF4500;
    default:
        return 0xFFA9A9A9;
    }
}

} // namespace

void TwMainW::SetSongLabelColors()
{
    const auto colour = [](QLabel *l, quint32 argb) {
        const QString style = QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name(QColor::HexArgb));
        if (l->styleSheet() != style)
            l->setStyleSheet(style);
    };
    colour(LabelCurrent, songKindColour(CurrentMedia));
    colour(LabelNext, songKindColour(NextMedia));
}
