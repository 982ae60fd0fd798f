// The stage's song boxes, its buttons on the top bar and the warning callout.

#include "shell/widgets/main_window_stage.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/main_window_helpers.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/mainwindow/stage_controls.h"
#include "shell/mainwindow/warning_callout.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/song_grid_view.h"

#include "common/helpers.h"
#include "common/paths.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOption>

#include <QColor>
#include <QFileInfo>

#include <array>
#include <functional>
#include <utility>

namespace {

QString backSongsName()
{
    return LngText("LngBackSongs", "Back Songs");
}

QString headphoneCueName()
{
    return LngText("LngHeadphoneCue", "Headphone Cue");
}

// The background-songs button draws its caption itself (its colour blinks
// while a background song plays) and reports right clicks.
class BackSongsButton : public QPushButton {
public:
    // Both callables are kept for the button's lifetime, and `look` is called for each paint and
    // size query, so whatever they capture must outlive the button.
    BackSongsButton(std::function<BackSongsButtonLook()> look, std::function<void()> rightClick,
                    QWidget *parent)
        : QPushButton(parent), look_(std::move(look)), rightClick_(std::move(rightClick))
    {
        setMinimumWidth(120);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        const BackSongsButtonLook look = look_();
        QPainter p(this);
        QFont f = font();
        f.setPointSize(12);
        p.setFont(f);
        p.setPen(QColor::fromRgba(look.colour));
        p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, look.caption);
    }
    // A right press is taken here and doesn't reach QPushButton, so it can't also push the button
    // down; the left button goes the usual way to clicked().
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton) {
            rightClick_();
            event->accept();
            return;
        }
        QPushButton::mousePressEvent(event);
    }
    QSize sizeHint() const override
    {
        const QSize base = QPushButton::sizeHint();
        // The caption isn't the button's own text, so the base hint doesn't know its width. With a
        // caption 140 pixels wide the hint is at least 164. A changed caption needs
        // updateGeometry() before the layout asks again.
        const int w = fontMetrics().horizontalAdvance(look_().caption) + 24;
        return QSize(std::max(base.width(), w), base.height());
    }

private:
    std::function<BackSongsButtonLook()> look_;
    std::function<void()> rightClick_;
};

// The cue button, covered in translucent red while its panel is open.
class CueButton : public QPushButton {
public:
    CueButton(std::function<bool()> panelShown, QWidget *parent)
        : QPushButton(parent), panelShown_(std::move(panelShown))
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The red goes over the finished button, so its text still shows through. The panel's
        // state is read at paint time, so whoever opens or closes the panel must also call
        // update(), as ButtonPreClick does.
        QPushButton::paintEvent(event);
        if (!panelShown_())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(0.4);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(path, QColor::fromRgba(0xFFFF0000));
    }

private:
    std::function<bool()> panelShown_;
};

QLabel *stageLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// The order matters: buildNextBox makes the singer and kind labels that buildStageImages later
// puts under the event filter. The window's top panel and its layout, the status bar, the overlays
// and the karaoke panel must already exist when this runs.
MainWindowStage::MainWindowStage(TwMainW &window) : w_(window)
{
    buildNextBox();

    ButtonModeNext = new QPushButton(NextModeCaption(PLAYNEXT_MODE), w_.PanelTop);
    ButtonModeNext->setObjectName(QStringLiteral("ButtonModeNext"));
    QObject::connect(ButtonModeNext, &QPushButton::clicked, &w_, [this] { ButtonModeNextClick(); });
    ButtonPre = new CueButton([this] { return cuePanelShown(); }, w_.PanelTop);
    ButtonPre->setObjectName(QStringLiteral("ButtonPre"));
    ButtonPre->setText(LngText("LngCueButton", "Cue"));
    ButtonPre->setToolTip(CueButtonHint(false, headphoneCueName()));
    QObject::connect(ButtonPre, &QPushButton::clicked, &w_, [this] { ButtonPreClick(); });
    // The look comes from the on/off flag, the song now playing and the timer's tag, so the
    // window's timer must exist whenever the button is drawn or measured.
    ButtonBackGround = new BackSongsButton(
        [this] {
            return BackSongsButtonLookFor(BackSongsEnabled, BackSongNowPlaying, w_.timer_->tag(),
                                          backSongsName());
        },
        [this] { ButtonBackGroundRightClick(); }, w_.PanelTop);
    ButtonBackGround->setObjectName(QStringLiteral("ButtonBackGround"));
    // Dark, so that its gold, light red and white captions read.
    ButtonBackGround->setStyleSheet(
        QStringLiteral("#ButtonBackGround { background-color: #303030; border: 1px solid #606060;"
                       " border-radius: 3px; padding: 2px 8px; }"));
    QObject::connect(ButtonBackGround, &QPushButton::clicked, &w_, [this] { ButtonBackGroundClick(); });
    w_.panelTopLayout_->addWidget(ButtonModeNext);
    w_.panelTopLayout_->addWidget(ButtonPre);
    w_.panelTopLayout_->addWidget(ButtonBackGround);

    buildStageImages();

    // The callout floats over the window's content below the top bar.
    PanelWarning = stageLabel(w_.centralWidget(), "PanelWarning");
    PanelWarning->setStyleSheet(QStringLiteral(
        "background-color: rgba(255,215,0,230); color: black; font-size: 16px; padding: 8px 16px;"
        " border-radius: 6px;"));
    PanelWarning->setAlignment(Qt::AlignCenter);
    PanelWarning->hide();
    // Tied to the window: singleShot drops the step if w_ is destroyed before the time is up, so a
    // late hide can't touch a deleted label.
    warningScheduler_ = [this](int ms, std::function<void()> step) {
        QTimer::singleShot(ms, &w_, std::move(step));
    };
    // The third callable goes through warningScheduler_ at each call instead of copying it, so a
    // scheduler set later with setWarningScheduler also serves this callout.
    warning_ = std::make_shared<WarningCallout>(
        [this](const QString &text) {
            PanelWarning->setText(text);
            // adjustSize comes before placeWarning because centring uses the label's new width;
            // raise then lifts it over its sibling widgets.
            PanelWarning->adjustSize();
            placeWarning();
            PanelWarning->show();
            PanelWarning->raise();
        },
        [this] { PanelWarning->hide(); },
        [this](int ms, std::function<void()> step) { warningScheduler_(ms, std::move(step)); });
}

void MainWindowStage::buildNextBox()
{
    // The current-song box: the song, its singer and its kind.
    LabelSinger = stageLabel(w_.status().StatusBar1, "LabelSinger");
    LabelCurrentMime = stageLabel(w_.status().StatusBar1, "LabelCurrentMime");
    const int current = w_.status().row1->indexOf(w_.status().LabelCurrent);
    // Positions are relative to the title label: with LabelCurrent at index 1 the singer goes in
    // at 2 and the kind at 3. The stretch of 1 lets the singer take spare width.
    w_.status().row1->insertWidget(current + 1, LabelSinger, 1);
    w_.status().row1->insertWidget(current + 2, LabelCurrentMime);
    // The next-song box: ">>", the song, its singer and its kind.
    LabelNextTitle = w_.status().StatusBar1->findChild<QLabel *>(QStringLiteral("LabelNextTitle"));
    LabelNextSinger = stageLabel(w_.status().StatusBar1, "LabelNextSinger", QStringLiteral("-"));
    LabelNextMime = stageLabel(w_.status().StatusBar1, "LabelNextMime");
    const int next = w_.status().row2->indexOf(w_.status().LabelNext);
    w_.status().row2->insertWidget(next + 1, LabelNextSinger, 1);
    w_.status().row2->insertWidget(next + 2, LabelNextMime);
    for (QWidget *w : {static_cast<QWidget *>(w_.status().LabelNext), static_cast<QWidget *>(LabelNextSinger),
                       static_cast<QWidget *>(LabelNextMime), static_cast<QWidget *>(LabelNextTitle)}) {
        // findChild gives null when the bar has no LabelNextTitle, so the list may hold a null
        // pointer.
        if (!w)
            continue;
        w->setAcceptDrops(true);
        w->setCursor(Qt::PointingHandCursor);
    }
    for (QWidget *w : {static_cast<QWidget *>(w_.status().LabelCurrent), static_cast<QWidget *>(LabelSinger),
                       static_cast<QWidget *>(LabelCurrentMime)})
        w->setAcceptDrops(true);
}

// Runs on each tick, so captions, styles and the enabled state are compared first and written only
// on a change; setting the same style sheet again would restyle the label each time.
void MainWindowStage::applyTick(const TimerViewState &v)
{
    if (ButtonModeNext->isEnabled() != v.modeNextEnabled)
        ButtonModeNext->setEnabled(v.modeNextEnabled);
    // The mode may also change through the options and the keys.
    const QString caption = NextModeCaption(PLAYNEXT_MODE);
    if (!caption.isEmpty() && ButtonModeNext->text() != caption)
        ButtonModeNext->setText(caption);
    if (v.repaintBackSongsButton)
        ButtonBackGround->update();
    // The opacity is optional; a value of 0.5 gives an alpha of 127 out of 255. Outside the full
    // screen a value alone shows nothing, and hideMelodyIndicator is still honoured through the
    // else branch.
    if (v.melodyIndicatorOpacity && w_.controlFlags_.karaokeFullScreen) {
        // Faint while the melody channel is off.
        const QString style = QStringLiteral("color: rgba(255,255,255,%1); font-size: 20px;"
                                             " background-color: rgba(0,0,0,90); border-radius: 4px;"
                                             " padding: 2px 6px;")
                                  .arg(static_cast<int>(*v.melodyIndicatorOpacity * 255));
        if (ImageMelody->styleSheet() != style)
            ImageMelody->setStyleSheet(style);
        if (ImageMelody->isHidden())
            ImageMelody->show();
    } else if (v.hideMelodyIndicator) {
        ImageMelody->hide();
    }
    // While the label is hidden its text goes stale; SetKaraokeFullScreen copies the current time
    // when it shows the label.
    if (v.timeShown && LabelFullScreenTime->isVisible())
        SetLabelText(LabelFullScreenTime, v.timeText);
}

// The stop text appears in the normal box but leaves the full-screen label empty; a caption "Song
// A" reads ">>NEXT: Song A" there.
void MainWindowStage::setNextSongText(const QString &caption)
{
    SetLabelText(w_.status().LabelNext, caption);
    w_.status().LabelNextFullScreen->setText(
        caption != QLatin1String(kStopText) ? QStringLiteral(">>NEXT: ") + caption : QString());
}

void MainWindowStage::setCurrentSongText(const QString &caption)
{
    SetLabelText(w_.status().LabelCurrent, caption);
}

void MainWindowStage::SetSongLabelColors()
{
    showSongKinds(CurrentMedia, NextMedia);
}

void MainWindowStage::showSongKinds(const MEDIA_FILE &current, const MEDIA_FILE &next)
{
    // HexArgb keeps the alpha: 0xFFFF0000 becomes "#ffff0000". The string replaces the label's
    // whole own style sheet, so no other styling can be kept in it.
    const auto colour = [](QLabel *l, quint32 argb) {
        const QString style = QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name(QColor::HexArgb));
        if (l->styleSheet() != style)
            l->setStyleSheet(style);
    };
    colour(w_.status().LabelCurrent, SongKindColour(current));
    colour(w_.status().LabelNext, SongKindColour(next));
    SetLabelText(LabelCurrentMime, SongKindCaption(current.tipo));
    SetLabelText(LabelNextMime, SongKindCaption(next.tipo));
}

// The hook runs before SetSongLabelColors, which reads NextMedia, so a change the hook makes to it
// shows at once in the label's colour and kind.
void MainWindowStage::RectangleNextClick()
{
    if (GlobalPlayerHooks().clearNextSong)
        GlobalPlayerHooks().clearNextSong();
    SetLabelText(LabelNextSinger, QStringLiteral("-"));
    w_.status().LabelNextFullScreen->clear();
    SetSongLabelColors();
}

// The hook takes the path and returns the caption for the box. Without a hook the drop changes
// nothing.
void MainWindowStage::RectangleNextDragDrop(const QString &path)
{
    if (!GlobalPlayerHooks().setNextSongPath)
        return;
    setNextSongText(GlobalPlayerHooks().setNextSongPath(path));
}

void MainWindowStage::ButtonModeNextClick()
{
    CycleMixTypes(-1);
}

// Does nothing while FadeStopActive is set. NextMixMode's result is clamped to 0..255 so that it
// can't wrap in the quint8 option: 300 would be stored as 255, not as 44.
void MainWindowStage::CycleMixTypes(int fixedType)
{
    if (FadeStopActive)
        return;
    PLAYNEXT_MODE = static_cast<quint8>(std::clamp(NextMixMode(PLAYNEXT_MODE, fixedType), 0, 255));
    const QString caption = NextModeCaption(PLAYNEXT_MODE);
    if (!caption.isEmpty())
        ButtonModeNext->setText(caption);
}

// With the grid visible `show` is false whatever the panel's state, so a press can only close the
// panel; otherwise it toggles. The hint uses the state asked again after the hook, because without
// a hook nothing has changed.
void MainWindowStage::ButtonPreClick()
{
    // Never shown over the song-list grid.
    const bool show = !w_.StringGrid1->isVisible() && !cuePanelShown();
    if (GlobalWindowCommands().showCuePanel)
        GlobalWindowCommands().showCuePanel(show);
    ButtonPre->setToolTip(CueButtonHint(cuePanelShown(), headphoneCueName()));
    ButtonPre->update();
}

bool MainWindowStage::cuePanelShown() const
{
    return GlobalWindowCommands().cuePanelShown && GlobalWindowCommands().cuePanelShown();
}

// The flag is flipped before the stop hook runs, so code reached from the hook already sees
// background songs as off. Switching on calls no hook.
void MainWindowStage::ButtonBackGroundClick()
{
    const bool wasOn = BackSongsEnabled;
    BackSongsEnabled = !wasOn;
    if (wasOn && GlobalWindowCommands().stopBackSongs)
        GlobalWindowCommands().stopBackSongs();
    ButtonBackGround->updateGeometry();
    ButtonBackGround->update();
}

// Unlike the left click this doesn't toggle: the flag ends up on, even if it was on before.
void MainWindowStage::ButtonBackGroundRightClick()
{
    if (GlobalWindowCommands().showBackSongsWindow)
        GlobalWindowCommands().showBackSongsWindow();
    BackSongsEnabled = true;
    ButtonBackGround->updateGeometry();
    ButtonBackGround->update();
}

void MainWindowStage::Warning(const QString &text)
{
    warning_->warn(text);
}

bool MainWindowStage::warningShown() const
{
    return PanelWarning->isVisible();
}

QString MainWindowStage::warningText() const
{
    return PanelWarning->text();
}

// The position is in the central widget's coordinates. Visible bars add up: a top bar of 60 and an
// open extended panel of 40 give y = 100. A callout 300 wide in a width of 1000 starts at x = 350.
void MainWindowStage::placeWarning()
{
    int y = w_.PanelTop->isVisible() ? w_.PanelTop->height() : 0;
    if (w_.PanelExtended->isVisible())
        y += w_.PanelExtended->height();
    PanelWarning->move((w_.centralWidget()->width() - PanelWarning->width()) / 2, y);
}
