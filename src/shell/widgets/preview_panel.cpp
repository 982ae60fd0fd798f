/*
 * Builds the headphone-cue bar and turns its buttons into calls on the preview player. The engine
 * keeps the stream and the cue point; the bar holds only widgets and the caption callback. open()
 * makes sure a cue exists before it starts the stream there, and close() frees the stream and
 * hides the bar. Every player call goes through guarded(), so a failing device ends in the log and
 * not in the event loop. Cue captions come back from the engine as text and are shown here and,
 * through showCaption, in the main window.
 */
#include "shell/widgets/preview_panel.h"

#include "common/log.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "engine/player/preview_player.h"
#include "shell/widgets/bar_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <exception>
#include <utility>

namespace {

// Runs f and logs a std::exception under the name `what`; the caller then goes on with its next
// line. Steps inside f after the throw are skipped, so work that must happen regardless stands
// outside the lambda. Other exception types pass through.
template <typename F> void guarded(const char *what, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        LogText(QString::fromLatin1(what), QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

PreviewPanel::PreviewPanel(std::function<void(const QString &)> showCueCaption, QWidget *parent)
    : QFrame(parent), showCueCaption_(std::move(showCueCaption))
{
    setObjectName(QStringLiteral("PanelPreascolto"));
    setStyleSheet(
        QStringLiteral("#PanelPreascolto { background-color: #3a1010; border-top: 2px solid #b03030; }"
                       " QLabel { color: #f5f5f5; font-size: 16px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    auto *title = new QLabel(LngText("LngHeadphoneCue", "Headphone Cue"), this);
    title->setObjectName(QStringLiteral("LabelPreTitle"));
    ButtonPrePlay = barButton(this, "ButtonPrePlay", QString());
    ButtonPrePlay->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ButtonPrePause = barButton(this, "ButtonPrePause", QString());
    ButtonPreRW = barButton(this, "ButtonPreRW", QString());
    ButtonPreRW->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    ButtonPreFW = barButton(this, "ButtonPreFW", QString());
    ButtonPreFW->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    ButtonPreSet = barButton(this, "ButtonPreSet", LngText("LngCueSetJ", "Set (J)"));
    ButtonPreSet->setToolTip(LngText("LngCueSetHint", "Set cue point [J]"));
    ButtonPreTest = barButton(this, "ButtonPreTest", LngText("LngCueTestH", "Test (H)"));
    ButtonPreTest->setToolTip(LngText("LngCueTestHint", "Test cue point [H]"));
    LabelPreTime = new QLabel(QStringLiteral("00:00:000"), this);
    LabelPreTime->setObjectName(QStringLiteral("LabelPreTime"));
    LabelPanelCue = new QLabel(QString::fromLatin1(kNoCueText), this);
    LabelPanelCue->setObjectName(QStringLiteral("LabelPanelCue"));
    LabelPanelCue->setStyleSheet(QStringLiteral("color: #ffd700;"));
    // Needs ButtonPrePause, so it comes after the buttons are made.
    setPauseImage(1);
    row->addWidget(title);
    for (QPushButton *b : {ButtonPrePlay, ButtonPrePause, ButtonPreRW, ButtonPreFW})
        row->addWidget(b);
    row->addWidget(LabelPreTime);
    row->addStretch(1);
    row->addWidget(new QLabel(LngText("LngCueButton", "Cue") + QLatin1Char(':'), this));
    row->addWidget(LabelPanelCue);
    row->addWidget(ButtonPreSet);
    row->addWidget(ButtonPreTest);

    connect(ButtonPrePlay, &QPushButton::clicked, this, &PreviewPanel::ButtonPrePlayClick);
    connect(ButtonPrePause, &QPushButton::clicked, this, &PreviewPanel::ButtonPrePauseClick);
    connect(ButtonPreRW, &QPushButton::clicked, this, &PreviewPanel::ButtonPreRWClick);
    connect(ButtonPreFW, &QPushButton::clicked, this, &PreviewPanel::ButtonPreFWClick);
    connect(ButtonPreSet, &QPushButton::clicked, this, &PreviewPanel::ButtonPreSetClick);
    connect(ButtonPreTest, &QPushButton::clicked, this, &PreviewPanel::ButtonPreTestClick);
    // An explicit hide keeps the bar closed when the parent is shown, and isOpen() reads this same
    // flag.
    hide();
}

void PreviewPanel::showCaption(const QString &caption)
{
    LabelPanelCue->setText(caption);
    if (showCueCaption_)
        showCueCaption_(caption);
}

void PreviewPanel::setPauseImage(int image)
{
    ButtonPrePause->setIcon(style()->standardIcon(image == 1 ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    ButtonPrePause->setProperty("image", image);
}

void PreviewPanel::open()
{
    guarded("PreviewPanel::open", [this] {
        // A CueStartMs of 0 counts as no cue. The fresh cue is set first because the stream below
        // opens at CueStartMs.
        if (CueStartMs == 0) {
            QString caption;
            SetCueFromPreview(true, caption);
            showCaption(caption);
        }
        show();
        OpenPreviewStream(CueStartMs);
        setPauseImage(1);
    });
}

void PreviewPanel::close()
{
    // Only the freeing is guarded; the bar hides and the time resets even when it throws.
    guarded("PreviewPanel::close", [] { FreePreviewStream(); });
    hide();
    LabelPreTime->setText(QStringLiteral("00:00:000"));
}

void PreviewPanel::ButtonPrePlayClick()
{
    // Restarts from the beginning of the song, not from the cue point.
    guarded("ButtonPrePlay", [] { OpenPreviewStream(0); });
    setPauseImage(1);
}

void PreviewPanel::ButtonPrePauseClick()
{
    int state = 0;
    guarded("ButtonPrePause", [&state] { state = TogglePreviewPlayPause(); });
    // Only state 3 shows the play icon. A failed toggle leaves state at 0 and so shows pause.
    setPauseImage(state == 3 ? 0 : 1);
}

void PreviewPanel::ButtonPreRWClick()
{
    guarded("ButtonPreRW", [] { SeekPreview(-3); });
}

void PreviewPanel::ButtonPreFWClick()
{
    guarded("ButtonPreFW", [] { SeekPreview(3); });
}

void PreviewPanel::ButtonPreSetClick()
{
    QString caption;
    guarded("ButtonPreSet", [&caption] { SetCueFromPreview(false, caption); });
    showCaption(caption);
}

void PreviewPanel::ButtonPreTestClick()
{
    guarded("ButtonPreTest", [] { PlayPreviewFromCue(); });
    setPauseImage(1);
}

// Unlike ButtonPreSetClick, this updates only the bar's own label and returns the caption, so the
// caller has to show it elsewhere. The caption starts as kNoCueText in case MoveCue throws before
// writing one.
QString PreviewPanel::moveCue(int stepMs)
{
    QString caption = QString::fromLatin1(kNoCueText);
    guarded("moveCue", [&caption, stepMs] { MoveCue(stepMs, caption); });
    LabelPanelCue->setText(caption);
    return caption;
}

void PreviewPanel::showPreTime(const QString &text)
{
    // Called from a timer, so an unchanged text is not set again.
    if (LabelPreTime->text() != text)
        LabelPreTime->setText(text);
}
