// The main window's pre-listening panel (PanelPreascolto): built above the
// status bar, wired to the window-command table that the cue button, the
// cue keys and the cue-point buttons call, and fed by the main timer.

#include "common/player_state.h"
#include "engine/player/preview_player.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/main_window_transport.h"
#include "shell/widgets/preview_panel.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

void TwMainW::buildPreviewPanel()
{
    QWidget *central = centralWidget();
    PanelPreascolto = new PreviewPanel(
        [this](const QString &caption) {
            if (QLabel *label = transport_->cueTimeLabel())
                label->setText(caption);
        },
        central);
    // Between the stage and the status bar: the stage gives up the panel's
    // height while it is shown.
    mainLayout_->insertWidget(mainLayout_->indexOf(status_->StatusBar1), PanelPreascolto);
    if (QLabel *label = transport_->cueTimeLabel())
        label->setText(QString::fromLatin1(kNoCueText));

    WindowCommands &cmd = GlobalWindowCommands();
    const QPointer<TwMainW> self(this);
    const auto panel = [self]() -> PreviewPanel * { return self ? self->PanelPreascolto : nullptr; };
    cmd.cuePanelShown = [panel] { return panel() && panel()->isOpen(); };
    cmd.showCuePanel = [panel](bool show) {
        if (PreviewPanel *p = panel()) {
            if (show)
                p->open();
            else
                p->close();
        }
    };
    cmd.moveCuePoint = [panel](int deltaMs) {
        PreviewPanel *p = panel();
        return p ? p->moveCue(deltaMs) : QString::fromLatin1(kNoCueText);
    };
    cmd.cueSetPoint = [panel] {
        if (PreviewPanel *p = panel())
            p->ButtonPreSetClick();
    };
    // Enter: the cue point is set and the panel closes through its button.
    cmd.cueSetPointAndClose = [self, panel] {
        if (PreviewPanel *p = panel())
            p->ButtonPreSetClick();
        if (self && self->stage().cuePanelShown())
            self->stage().ButtonPreClick();
    };
    cmd.cueClose = [self] {
        if (self && self->stage().cuePanelShown())
            self->stage().ButtonPreClick();
    };
    cmd.cuePause = [panel] {
        if (PreviewPanel *p = panel())
            p->ButtonPrePauseClick();
    };
    cmd.cueForward = [panel] {
        if (PreviewPanel *p = panel())
            p->ButtonPreFWClick();
    };
    cmd.cueRewind = [panel] {
        if (PreviewPanel *p = panel())
            p->ButtonPreRWClick();
    };
    cmd.cueTest = [panel] {
        if (PreviewPanel *p = panel())
            p->ButtonPreTestClick();
    };
    cmd.cuePlay = [panel] {
        if (PreviewPanel *p = panel())
            p->ButtonPrePlayClick();
    };
}

void TwMainW::applyTickPreview(const TimerViewState &v)
{
    if (v.preListenTime && PanelPreascolto)
        PanelPreascolto->showPreTime(*v.preListenTime);
}

bool TwMainW::idleLogoShown() const
{
    return overlays_->ImageLogo && !overlays_->ImageLogo->isHidden();
}
