// The stage's images and overlays, its mouse and drop events, the text zoom
// and the full-screen view.

#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/channel_switching.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/stage_controls.h"
#include "shell/mainwindow/warning_callout.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/startup.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_player_view.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/main_window_transport.h"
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
class MainWindowStage::StageFilter : public QObject {
public:
    explicit StageFilter(MainWindowStage &w) : w_(w) {}

protected:
    // A true from stageEvent stops the event before the watched widget sees it; otherwise the
    // widget handles it as usual. The filter holds only a reference, so it mustn't be used after
    // the stage is gone.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return w_.stageEvent(watched, event) || QObject::eventFilter(watched, event);
    }

private:
    MainWindowStage &w_;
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
    // Only the first URL counts: with several files dragged the rest are ignored, and a web
    // address in first place gives an empty string even if a local file follows.
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return QString();
    return urls.first().toLocalFile();
}

QString colourStyle(quint32 argb, int size)
{
    // For 0xFFF5F5F5 and 16 this gives "color: #fff5f5f5; font-size: 16px;", with the alpha first,
    // as Qt style sheets read it.
    return QStringLiteral("color: %1; font-size: %2px;")
        .arg(QColor::fromRgba(argb).name(QColor::HexArgb))
        .arg(size);
}

constexpr quint32 kNextFullScreenColour = 0xFF00BFFF;
constexpr quint32 kNextFullScreenPressed = 0xFFF0F8FF;

} // namespace

MainWindowStage::~MainWindowStage() = default;

// Runs from the constructor after buildNextBox, whose labels are put under the filter here. The
// filter is created first because each part below is given a plain pointer to it; they share the
// one object, and stageEvent tells them apart by address.
void MainWindowStage::buildStageImages()
{
    stageFilter_ = std::make_shared<StageFilter>(*this);

    // The row of small images at the stage's bottom right.
    stageImages_ = new QWidget(w_.PanelKaraoke);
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
    w_.PanelKaraoke->addOverlay(stageImages_, KaraokePanel::Place::BottomRight);

    // The text panel's tools: zoom and close.
    textTools_ = new QWidget(w_.PanelKaraoke);
    textTools_->setObjectName(QStringLiteral("TextTools"));
    auto *tools = new QHBoxLayout(textTools_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(4);
    LabelZoomM = smallImage(textTools_, "LabelZoomM", QStringLiteral("-"));
    LabelZoomText = smallImage(textTools_, "LabelZoomText", ZoomLabelText(TEXT_ZOOM));
    // This one only shows the zoom and has no branch in stageClick, so it loses the hand cursor.
    LabelZoomText->setCursor(Qt::ArrowCursor);
    LabelZoomP = smallImage(textTools_, "LabelZoomP", QStringLiteral("+"));
    ImageCloseText = smallImage(textTools_, "ImageCloseText", QStringLiteral("\u2715"));
    for (QLabel *l : {LabelZoomM, LabelZoomText, LabelZoomP, ImageCloseText}) {
        tools->addWidget(l);
        l->installEventFilter(stageFilter_.get());
    }
    textTools_->hide();
    w_.PanelKaraoke->addOverlay(textTools_, KaraokePanel::Place::TopRight);

    // The full-screen labels at the bottom left: song name, time and the
    // next song.
    fullScreenInfo_ = new QWidget(w_.PanelKaraoke);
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
    // setParent moves the status bar's label into the overlay; the explicit hide() keeps it from
    // appearing along with its new parent before SetKaraokeFullScreen asks for it.
    w_.status().LabelNextFullScreen->setParent(fullScreenInfo_);
    w_.status().LabelNextFullScreen->setStyleSheet(colourStyle(kNextFullScreenColour, 16));
    w_.status().LabelNextFullScreen->hide();
    info->addWidget(w_.status().LabelNextFullScreen);
    w_.PanelKaraoke->addOverlay(fullScreenInfo_, KaraokePanel::Place::BottomLeft);
    w_.status().LabelNextFullScreen->installEventFilter(stageFilter_.get());

    // The stage, the text panel and the song boxes.
    w_.PanelKaraoke->setAcceptDrops(true);
    w_.PanelKaraoke->installEventFilter(stageFilter_.get());
    // Memo1 is a scroll area, so two objects are watched: its Show and Hide arrive at the widget
    // itself, while mouse events arrive at its viewport.
    w_.overlays().Memo1->installEventFilter(stageFilter_.get());
    w_.overlays().Memo1->viewport()->installEventFilter(stageFilter_.get());
    for (QWidget *w :
         {static_cast<QWidget *>(w_.status().LabelNext), static_cast<QWidget *>(LabelNextSinger),
          static_cast<QWidget *>(LabelNextMime), static_cast<QWidget *>(LabelNextTitle),
          static_cast<QWidget *>(w_.status().LabelCurrent), static_cast<QWidget *>(LabelSinger),
          static_cast<QWidget *>(LabelCurrentMime), static_cast<QWidget *>(w_.status().LabelTime),
          static_cast<QWidget *>(w_.status().LabelTimeTitle)})
        if (w)
            w->installEventFilter(stageFilter_.get());

    // The table outlives the window: its entries check that it still exists.
    GlobalWindowCommands().browserDrawn = [w = QPointer<TwMainW>(&w_)] {
        // Keys keep reaching the window's key map after the browser drew.
        if (w && w->isActiveWindow())
            w->setFocus(Qt::OtherFocusReason);
    };
    GlobalWindowCommands().browserScreenshot = [w = QPointer<TwMainW>(&w_)](const QImage &picture) {
        if (w && w->controlFlags_.karaokeMonitorVisible && GlobalWindowCommands().showMonitorPicture)
            GlobalWindowCommands().showMonitorPicture(picture);
    };
}

bool MainWindowStage::isNextBoxPart(QObject *watched) const
{
    // The null check is needed because LabelNextTitle may itself be null, and a null `watched`
    // would then match it.
    return watched && (watched == w_.status().LabelNext || watched == LabelNextSinger ||
                       watched == LabelNextMime || watched == LabelNextTitle);
}

bool MainWindowStage::isCurrentBoxPart(QObject *watched) const
{
    return watched &&
           (watched == w_.status().LabelCurrent || watched == LabelSinger || watched == LabelCurrentMime);
}

bool MainWindowStage::stageClick(QObject *watched, QMouseEvent *e)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // The release must fall inside the part, so pressing and then sliding off it cancels the
    // click. position() is relative to the watched widget, as rect() is.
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
    else if (watched == w_.status().LabelTime || watched == w_.status().LabelTimeTitle ||
             watched == LabelFullScreenTime || watched == LabelFullScreenName)
        LabelTimeClick();
    else
        return false;
    return true;
}

// Serves both DragEnter and DragMove, since QDragEnterEvent derives from QDragMoveEvent. A refused
// drag also returns true, so the widget's own handler can't accept it after all. In embedded mode
// the next-song box still takes a song, while the stage and the current-song box refuse the same
// file.
bool MainWindowStage::stageDragMove(QObject *watched, QDragMoveEvent *e)
{
    const bool next = isNextBoxPart(watched);
    if (!next && watched != w_.PanelKaraoke && !isCurrentBoxPart(watched))
        return false;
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

// Repeats the checks of stageDragMove, and the two must stay in step, or the cursor would promise
// a drop that is then refused. A file on the next-song box goes to RectangleNextDragDrop; one on
// the stage or on the current-song box goes to PanelKaraokeDragDrop.
bool MainWindowStage::stageDrop(QObject *watched, QDropEvent *e)
{
    const bool next = isNextBoxPart(watched);
    if (!next && watched != w_.PanelKaraoke && !isCurrentBoxPart(watched))
        return false;
    const QString file = firstDroppedFile(e->mimeData());
    if ((!next && EmbeddedMode) || !IsDroppableSong(file)) {
        e->ignore();
        return true;
    }
    // Link tells the source that the file stays where it is; after a move the source might delete
    // it.
    e->setDropAction(Qt::LinkAction);
    e->accept();
    if (next)
        RectangleNextDragDrop(file);
    else
        PanelKaraokeDragDrop(file);
    return true;
}

// The stage's watched widgets all report here. Memo1 is dereferenced for each event, so the
// overlays must live as long as the filter is in use. Presses, resizes and visibility changes
// return false because the widgets still need them; only clicks, double clicks and drags that were
// handled are kept from them.
bool MainWindowStage::stageEvent(QObject *watched, QEvent *event)
{
    const bool stage = watched == w_.PanelKaraoke;
    const bool memo = watched == w_.overlays().Memo1->viewport();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (stage)
            PanelKaraokeMouseDown(e->button() == Qt::RightButton);
        else if (watched == w_.status().LabelNextFullScreen)
            w_.status().LabelNextFullScreen->setStyleSheet(colourStyle(kNextFullScreenPressed, 16));
        return false;
    }
    case QEvent::MouseButtonRelease:
        return stageClick(watched, static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        // Taking the event keeps the text panel from selecting the word under the pointer.
        if (stage || memo) {
            PanelKaraokeDblClick();
            return true;
        }
        if (watched == w_.status().LabelNextFullScreen) {
            LabelNextFullScreenDblClick();
            return true;
        }
        return false;
    case QEvent::Leave:
        if (watched == w_.status().LabelNextFullScreen)
            w_.status().LabelNextFullScreen->setStyleSheet(colourStyle(kNextFullScreenColour, 16));
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return stageDragMove(watched, static_cast<QDragMoveEvent *>(event));
    case QEvent::Drop:
        return stageDrop(watched, static_cast<QDropEvent *>(event));
    case QEvent::Resize:
        if (stage && StartupDone)
            ApplyTextZoom();
        return false;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == w_.overlays().Memo1) {
            textTools_->setVisible(event->type() == QEvent::Show);
            // isVisible stays false while a parent is hidden, even after setVisible(true), so it
            // is asked again instead of going by the event type.
            if (textTools_->isVisible())
                textTools_->raise();
        }
        return false;
    default:
        return false;
    }
}

// Either the grid or the lists panel counts as a shown list, and StagePressAction picks one action
// for the press. Ignore returns at once, so an ignored press also leaves the Fn panel open;
// closing the list or entering seek mode hides it.
void MainWindowStage::PanelKaraokeMouseDown(bool rightButton)
{
    const bool listShown = w_.StringGrid1->isVisible() || w_.songLists_->listsPanelShown();
    switch (StagePressAction(EmbeddedMode, rightButton, listShown)) {
    case StagePress::Ignore:
        return;
    case StagePress::CloseSongList:
        CLOSE_SONGLIST();
        break;
    case StagePress::SeekMode:
        w_.transport_->SetSeekMode(true);
        break;
    }
    if (w_.fnKeys().widget()->isVisible())
        w_.fnKeys().HideFnPanel();
}

void MainWindowStage::PanelKaraokeDblClick()
{
    if (EmbeddedMode)
        return;
    toggleKaraokeFullScreen();
}

// The current flag is passed as `restore`: in full screen it is true and brings the normal layout
// back, otherwise it is false and enters full screen. The mixer's hook is called first, before the
// layout under it changes.
void MainWindowStage::toggleKaraokeFullScreen()
{
    if (GlobalWindowCommands().hideMixer)
        GlobalWindowCommands().hideMixer();
    SetKaraokeFullScreen(w_.controlFlags_.karaokeFullScreen);
}

void MainWindowStage::LabelNextFullScreenDblClick()
{
    w_.transport_->StartSelectedSong();
}

void MainWindowStage::PanelKaraokeDragDrop(const QString &path)
{
    if (GlobalPlayerHooks().startDroppedSong)
        GlobalPlayerHooks().startDroppedSong(path);
}

void MainWindowStage::ImageLoopClick()
{
    // With a hook set, LoopSong is left to the hook; without one it is cleared here. The image is
    // hidden in both cases.
    if (GlobalPlayerHooks().endSongLoop)
        GlobalPlayerHooks().endSongLoop();
    else
        LoopSong = false;
    ImageLoop->hide();
}

void MainWindowStage::ImageMelodyClick()
{
    ImageMelody->setProperty("Tag", TR4_NUMT);
    ToggleChannelOnOff(TR4_NUMT);
}

// Brings back the current song's side file by its kind: a text panel is only made visible again,
// while a PDF is opened anew from SongExtraFile. Other kinds do nothing.
void MainWindowStage::ImageReopenClick()
{
    switch (CurrentMedia.ExtraType) {
    case efText:
        w_.playerView_->setTextPanelVisible(true);
        break;
    case efPdf:
        w_.playerView_->openPdf(SongExtraFile);
        break;
    default:
        break;
    }
}

// A text is only hidden, so ImageReopenClick can show it again. The early return leaves
// resetInterface to the other kinds of side file.
void MainWindowStage::ImageCloseTextClick()
{
    if (CurrentMedia.ExtraType == efText) {
        w_.playerView_->setTextPanelVisible(false);
        return;
    }
    if (GlobalPlayerHooks().resetInterface)
        GlobalPlayerHooks().resetInterface(false);
}

void MainWindowStage::ImageExtClick()
{
    ShowExtendedPanel(!w_.PanelExtended->isVisible());
    // The choice made by this click is remembered here. ShowExtendedPanel leaves the flag alone,
    // so hiding the panel for another layout doesn't lose the choice, which SetKaraokeFullScreen
    // passes to StageLayoutFor.
    ExtendedPanelShown = w_.PanelExtended->isVisible();
}

// dir is -1 from LabelZoomM and 1 from LabelZoomP; ZoomStep turns it into the next value. The
// options are saved on every click, before the zoom is applied.
void MainWindowStage::LabelZoomClick(int dir)
{
    TEXT_ZOOM = static_cast<float>(ZoomStep(TEXT_ZOOM, dir));
    SAVE_OPTIONS();
    ApplyTextZoom();
}

// Everything is derived anew from the options, so repeated calls, such as one per resize, give the
// same result instead of zooming further.
void MainWindowStage::ApplyTextZoom()
{
    QFont f = w_.overlays().Memo1->font();
    f.setPointSize(ZoomFontSize(TEXT_ZOOM));
    w_.overlays().Memo1->setFont(f);
    SetLabelText(LabelZoomText, ZoomLabelText(TEXT_ZOOM));
    const QString caption = NextModeCaption(PLAYNEXT_MODE);
    if (!caption.isEmpty() && ButtonModeNext->text() != caption)
        ButtonModeNext->setText(caption);
}

// Only flips the flag; no label is rewritten here, so the new form shows when the time text is
// next set.
void MainWindowStage::LabelTimeClick()
{
    w_.controlFlags_.showRemainingTime = !w_.controlFlags_.showRemainingTime;
}

// StageLayoutFor decides and this method applies the result. Its inputs are the direction, whether
// the song is a video, the two full-screen options and the remembered extended panel. In embedded
// mode `bars` then overrules four of the answers: the status bar, the top bar, the arrow and the
// extended panel stay hidden.
void MainWindowStage::SetKaraokeFullScreen(bool restore)
{
    const StageLayout l = StageLayoutFor(restore, CurrentMedia.tipo == mftVideo, SHOW_NEXTFLSCR,
                                         SHOW_TIMEFLSCR, ExtendedPanelShown);
    // A host's karaoke screen never shows the player's own controls: leaving
    // the full screen there (Esc, a double click) keeps the bars hidden.
    const bool bars = !EmbeddedMode;
    w_.status().StatusBar1->setVisible(l.statusBar && bars);
    w_.PanelTop->setVisible(l.panelTop && bars);
    w_.songLists_->SetListImagesVisible(l.fullScreenImages);
    ImageMelody->setVisible(l.fullScreenImages);
    w_.status().LabelNextFullScreen->setVisible(l.nextLabel);
    LabelFullScreenTime->setVisible(l.timeLabels);
    LabelFullScreenName->setVisible(l.timeLabels);
    // The hidden seek bar takes no input; it works again with the normal
    // layout.
    w_.status().ProgressSeek->setVisible(l.seekBar);
    w_.status().ProgressSeek->setEnabled(l.seekBar);
    ImageExt->setVisible(l.extendedArrow && bars);
    ShowExtendedPanel(l.extendedPanel && bars);
    // applyTick and toggleKaraokeFullScreen read this flag, so it has to match the layout just
    // applied.
    w_.controlFlags_.karaokeFullScreen = l.fullScreen;
    // Ticks skip this label while it is hidden, so it is filled from the normal one; otherwise it
    // would show an old time until the next tick.
    if (l.timeLabels)
        LabelFullScreenTime->setText(w_.status().LabelTime->text());
    // This comes last because showing and hiding parts changes the overlays' sizes and the room
    // they have; placed earlier, they could sit at outdated positions.
    w_.PanelKaraoke->placeOverlays();
}

void MainWindowStage::ShowExtendedPanel(bool visible)
{
    w_.PanelExtended->setVisible(visible);
    // The arrow points up while the panel is open, down while it is closed.
    ImageExt->setText(visible ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
}
