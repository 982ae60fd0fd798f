// The main window's stage: presses, double clicks and drops on the karaoke
// panel and the song boxes, the small images (full screen, extended panel,
// loop, melody, reopen and close of side files), the text zoom, the time
// toggle and the full-screen view.

#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/channel_switching.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/stage_controls.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/startup.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/song_grid_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// Hands the events of the stage's widgets to the window.
class TwMainW::StageFilter : public QObject {
public:
    explicit StageFilter(TwMainW &w) : w_(w) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return w_.stageEvent(watched, event) || QObject::eventFilter(watched, event);
    }

private:
    TwMainW &w_;
};

namespace {

QLabel *smallImage(QWidget *parent, const char *name, const QString &glyph, const QString &hint = QString())
{
    auto *l = new QLabel(glyph, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumSize(28, 28);
    l->setStyleSheet(QStringLiteral("color: white; font-size: 20px; background-color: rgba(0,0,0,90);"
                                    " border-radius: 4px; padding: 2px 6px;"));
    l->setCursor(Qt::PointingHandCursor);
    if (!hint.isEmpty())
        l->setToolTip(hint);
    return l;
}

// The first local file of a drag, or empty.
QString firstDroppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return QString();
    return urls.first().toLocalFile();
}

QString colourStyle(quint32 argb, int size)
{
    return QStringLiteral("color: %1; font-size: %2px;")
        .arg(QColor::fromRgba(argb).name(QColor::HexArgb))
        .arg(size);
}

constexpr quint32 kNextFullScreenColour = 0xFF00BFFF;
constexpr quint32 kNextFullScreenPressed = 0xFFF0F8FF;

} // namespace

void TwMainW::buildStageImages()
{
    stageFilter_ = std::make_shared<StageFilter>(*this);

    // The row of small images at the stage's bottom right.
    stageImages_ = new QWidget(PanelKaraoke);
    stageImages_->setObjectName(QStringLiteral("StageImages"));
    auto *row = new QHBoxLayout(stageImages_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    ImageMelody = smallImage(stageImages_, "ImageMelody", QStringLiteral("\u266A"));
    ImageLoop = smallImage(stageImages_, "ImageLoop", QStringLiteral("\u21BB"));
    ImageReopen = smallImage(stageImages_, "ImageReopen", QStringLiteral("\u25A4"));
    ImageExt = smallImage(stageImages_, "ImageExt", QStringLiteral("\u25BC"));
    ImageFullscr = smallImage(stageImages_, "ImageFullscr", QStringLiteral("\u25A3"));
    for (QLabel *l : {ImageMelody, ImageLoop, ImageReopen, ImageExt, ImageFullscr}) {
        row->addWidget(l);
        l->installEventFilter(stageFilter_.get());
    }
    for (QLabel *l : {ImageMelody, ImageLoop, ImageReopen})
        l->hide();
    PanelKaraoke->addOverlay(stageImages_, KaraokePanel::Place::BottomRight);

    // The text panel's tools: zoom and close.
    textTools_ = new QWidget(PanelKaraoke);
    textTools_->setObjectName(QStringLiteral("TextTools"));
    auto *tools = new QHBoxLayout(textTools_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(4);
    LabelZoomM = smallImage(textTools_, "LabelZoomM", QStringLiteral("-"));
    LabelZoomText = smallImage(textTools_, "LabelZoomText", ZoomLabelText(TEXT_ZOOM));
    LabelZoomText->setCursor(Qt::ArrowCursor);
    LabelZoomP = smallImage(textTools_, "LabelZoomP", QStringLiteral("+"));
    ImageCloseText = smallImage(textTools_, "ImageCloseText", QStringLiteral("\u2715"));
    for (QLabel *l : {LabelZoomM, LabelZoomText, LabelZoomP, ImageCloseText}) {
        tools->addWidget(l);
        l->installEventFilter(stageFilter_.get());
    }
    textTools_->hide();
    PanelKaraoke->addOverlay(textTools_, KaraokePanel::Place::TopRight);

    // The full-screen labels at the bottom left: song name, time and the
    // next song.
    fullScreenInfo_ = new QWidget(PanelKaraoke);
    fullScreenInfo_->setObjectName(QStringLiteral("FullScreenInfo"));
    auto *info = new QVBoxLayout(fullScreenInfo_);
    info->setContentsMargins(0, 0, 0, 0);
    LabelFullScreenName = new QLabel(fullScreenInfo_);
    LabelFullScreenName->setObjectName(QStringLiteral("LabelFullScreenName"));
    LabelFullScreenTime = new QLabel(fullScreenInfo_);
    LabelFullScreenTime->setObjectName(QStringLiteral("LabelFullScreenTime"));
    for (QLabel *l : {LabelFullScreenName, LabelFullScreenTime}) {
        l->setStyleSheet(colourStyle(0xFFF5F5F5, 16));
        l->hide();
        info->addWidget(l);
        l->installEventFilter(stageFilter_.get());
    }
    LabelNextFullScreen->setParent(fullScreenInfo_);
    LabelNextFullScreen->setStyleSheet(colourStyle(kNextFullScreenColour, 16));
    LabelNextFullScreen->hide();
    info->addWidget(LabelNextFullScreen);
    PanelKaraoke->addOverlay(fullScreenInfo_, KaraokePanel::Place::BottomLeft);
    LabelNextFullScreen->installEventFilter(stageFilter_.get());

    // The stage, the text panel and the song boxes.
    PanelKaraoke->setAcceptDrops(true);
    PanelKaraoke->installEventFilter(stageFilter_.get());
    Memo1->installEventFilter(stageFilter_.get());
    Memo1->viewport()->installEventFilter(stageFilter_.get());
    for (QWidget *w : {static_cast<QWidget *>(LabelNext), static_cast<QWidget *>(LabelNextSinger),
                       static_cast<QWidget *>(LabelNextMime), static_cast<QWidget *>(LabelNextTitle),
                       static_cast<QWidget *>(LabelCurrent), static_cast<QWidget *>(LabelSinger),
                       static_cast<QWidget *>(LabelCurrentMime), static_cast<QWidget *>(LabelTime),
                       static_cast<QWidget *>(LabelTimeTitle)})
        if (w)
            w->installEventFilter(stageFilter_.get());

    // The table outlives the window: its entries check that it still exists.
    GlobalWindowCommands().browserDrawn = [w = QPointer<TwMainW>(this)] {
        // Keys keep reaching the window's key map after the browser drew.
        if (w && w->isActiveWindow())
            w->setFocus(Qt::OtherFocusReason);
    };
    GlobalWindowCommands().browserScreenshot = [w = QPointer<TwMainW>(this)](const QImage &picture) {
        if (w && w->controlFlags_.karaokeMonitorVisible && GlobalWindowCommands().showMonitorPicture)
            GlobalWindowCommands().showMonitorPicture(picture);
    };
}

bool TwMainW::isNextBoxPart(QObject *watched) const
{
    return watched && (watched == LabelNext || watched == LabelNextSinger || watched == LabelNextMime ||
                       watched == LabelNextTitle);
}

bool TwMainW::isCurrentBoxPart(QObject *watched) const
{
    return watched && (watched == LabelCurrent || watched == LabelSinger || watched == LabelCurrentMime);
}

bool TwMainW::stageEvent(QObject *watched, QEvent *event)
{
    const bool stage = watched == PanelKaraoke;
    const bool memo = watched == Memo1->viewport();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (stage)
            PanelKaraokeMouseDown(e->button() == Qt::RightButton);
        else if (watched == LabelNextFullScreen)
            LabelNextFullScreen->setStyleSheet(colourStyle(kNextFullScreenPressed, 16));
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        if (e->button() != Qt::LeftButton || !w || !w->rect().contains(e->position().toPoint()))
            return false;
        if (isNextBoxPart(watched))
            RectangleNextClick();
        else if (watched == ImageLoop)
            ImageLoopClick();
        else if (watched == ImageMelody)
            ImageMelodyClick();
        else if (watched == ImageReopen)
            ImageReopenClick();
        else if (watched == ImageCloseText)
            ImageCloseTextClick();
        else if (watched == ImageExt)
            ImageExtClick();
        else if (watched == ImageFullscr)
            toggleKaraokeFullScreen();
        else if (watched == LabelZoomM)
            LabelZoomClick(-1);
        else if (watched == LabelZoomP)
            LabelZoomClick(1);
        else if (watched == LabelTime || watched == LabelTimeTitle || watched == LabelFullScreenTime ||
                 watched == LabelFullScreenName)
            LabelTimeClick();
        else
            return false;
        return true;
    }
    case QEvent::MouseButtonDblClick:
        if (stage || memo) {
            PanelKaraokeDblClick();
            return true;
        }
        if (watched == LabelNextFullScreen) {
            LabelNextFullScreenDblClick();
            return true;
        }
        return false;
    case QEvent::Leave:
        if (watched == LabelNextFullScreen)
            LabelNextFullScreen->setStyleSheet(colourStyle(kNextFullScreenColour, 16));
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        const bool next = isNextBoxPart(watched);
        if (!next && !stage && !isCurrentBoxPart(watched))
            return false;
        auto *e = static_cast<QDragMoveEvent *>(event);
        // Nothing can be dropped on the stage of the embedded mode.
        const bool accept = (next || !EmbeddedMode) && IsDroppableSong(firstDroppedFile(e->mimeData()));
        if (accept) {
            e->setDropAction(Qt::LinkAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        const bool next = isNextBoxPart(watched);
        if (!next && !stage && !isCurrentBoxPart(watched))
            return false;
        auto *e = static_cast<QDropEvent *>(event);
        const QString file = firstDroppedFile(e->mimeData());
        if ((!next && EmbeddedMode) || !IsDroppableSong(file)) {
            e->ignore();
            return true;
        }
        e->setDropAction(Qt::LinkAction);
        e->accept();
        if (next)
            RectangleNextDragDrop(file);
        else
            PanelKaraokeDragDrop(file);
        return true;
    }
    case QEvent::Resize:
        if (stage && StartupDone)
            ApplyTextZoom();
        return false;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == Memo1) {
            textTools_->setVisible(event->type() == QEvent::Show);
            if (textTools_->isVisible())
                textTools_->raise();
        }
        return false;
    default:
        return false;
    }
}

void TwMainW::PanelKaraokeMouseDown(bool rightButton)
{
    const bool listShown = StringGrid1->isVisible() || songLists_->listsPanelShown();
    switch (StagePressAction(EmbeddedMode, rightButton, listShown)) {
    case StagePress::Ignore:
        return;
    case StagePress::CloseSongList:
        CLOSE_SONGLIST();
        break;
    case StagePress::SeekMode:
        SetSeekMode(true);
        break;
    }
    if (PanelGridFn->isVisible())
        HideFnPanel();
}

void TwMainW::PanelKaraokeDblClick()
{
    if (EmbeddedMode)
        return;
    toggleKaraokeFullScreen();
}

void TwMainW::toggleKaraokeFullScreen()
{
    if (GlobalWindowCommands().hideMixer)
        GlobalWindowCommands().hideMixer();
    SetKaraokeFullScreen(controlFlags_.karaokeFullScreen);
}

void TwMainW::LabelNextFullScreenDblClick()
{
    StartSelectedSong();
}

void TwMainW::PanelKaraokeDragDrop(const QString &path)
{
    if (GlobalPlayerHooks().startDroppedSong)
        GlobalPlayerHooks().startDroppedSong(path);
}

void TwMainW::ImageLoopClick()
{
    if (GlobalPlayerHooks().endSongLoop)
        GlobalPlayerHooks().endSongLoop();
    else
        LoopSong = false;
    ImageLoop->hide();
}

void TwMainW::ImageMelodyClick()
{
    ImageMelody->setProperty("Tag", TR4_NUMT);
    ToggleChannelOnOff(TR4_NUMT);
}

void TwMainW::ImageReopenClick()
{
    switch (CurrentMedia.ExtraType) {
    case efText:
        setTextPanelVisible(true);
        break;
    case efPdf:
        playerView_->openPdf(SongExtraFile);
        break;
    default:
        break;
    }
}

void TwMainW::ImageCloseTextClick()
{
    if (CurrentMedia.ExtraType == efText) {
        setTextPanelVisible(false);
        return;
    }
    if (GlobalPlayerHooks().resetInterface)
        GlobalPlayerHooks().resetInterface(false);
}

void TwMainW::ImageExtClick()
{
    ShowExtendedPanel(!PanelExtended->isVisible());
    ExtendedPanelShown = PanelExtended->isVisible();
}

void TwMainW::LabelZoomClick(int dir)
{
    TEXT_ZOOM = static_cast<float>(ZoomStep(TEXT_ZOOM, dir));
    SAVE_OPTIONS();
    ApplyTextZoom();
}

void TwMainW::ApplyTextZoom()
{
    QFont f = Memo1->font();
    f.setPointSize(ZoomFontSize(TEXT_ZOOM));
    Memo1->setFont(f);
    setLabelText(LabelZoomText, ZoomLabelText(TEXT_ZOOM));
    const QString caption = NextModeCaption(PLAYNEXT_MODE);
    if (!caption.isEmpty() && ButtonModeNext->text() != caption)
        ButtonModeNext->setText(caption);
}

void TwMainW::LabelTimeClick()
{
    controlFlags_.showRemainingTime = !controlFlags_.showRemainingTime;
}

void TwMainW::SetKaraokeFullScreen(bool restore)
{
    const StageLayout l = StageLayoutFor(restore, CurrentMedia.tipo == mftVideo, SHOW_NEXTFLSCR,
                                         SHOW_TIMEFLSCR, ExtendedPanelShown);
    // A host's karaoke screen never shows the player's own controls: leaving
    // the full screen there (Esc, a double click) keeps the bars hidden.
    const bool bars = !EmbeddedMode;
    StatusBar1->setVisible(l.statusBar && bars);
    PanelTop->setVisible(l.panelTop && bars);
    songLists_->SetListImagesVisible(l.fullScreenImages);
    ImageMelody->setVisible(l.fullScreenImages);
    LabelNextFullScreen->setVisible(l.nextLabel);
    LabelFullScreenTime->setVisible(l.timeLabels);
    LabelFullScreenName->setVisible(l.timeLabels);
    // The hidden seek bar takes no input; it works again with the normal
    // layout.
    ProgressSeek->setVisible(l.seekBar);
    ProgressSeek->setEnabled(l.seekBar);
    ImageExt->setVisible(l.extendedArrow && bars);
    ShowExtendedPanel(l.extendedPanel && bars);
    controlFlags_.karaokeFullScreen = l.fullScreen;
    if (l.timeLabels)
        LabelFullScreenTime->setText(LabelTime->text());
    PanelKaraoke->placeOverlays();
}

void TwMainW::ShowExtendedPanel(bool visible)
{
    PanelExtended->setVisible(visible);
    // The arrow points up while the panel is open, down while it is closed.
    ImageExt->setText(visible ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
}
