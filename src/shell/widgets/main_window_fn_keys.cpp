/*
 * Ties the function-key logic in FnPanel to the widget that shows it. A click goes from the
 * widget's keyClicked signal to FnPanel::click(), and the logic acts on the player, search box,
 * song grid and status bar through Host. New labels come back the same way and are pushed into the
 * widget. The main tick reads the panel's state with addFlags() and hands its decisions back
 * through applyTick().
 */
#include "shell/widgets/main_window_fn_keys.h"

#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/song_grid_view.h"

#include <QLineEdit>

// What the function-key panel reaches: engine calls go through
// GlobalPlayerHooks, the rest are the window's widgets.
class MainWindowFnKeys::Host : public FnPanelHost {
public:
    Host(TwMainW &w, MainWindowFnKeys &keys) : w_(w), keys_(keys) {}
    std::array<AUDIO_MARK, 16> markerSlots() override
    {
        // An unset hook gives sixteen value-initialised marks, so the caller gets a full array
        // either way.
        return h().markerSlots ? h().markerSlots() : std::array<AUDIO_MARK, 16>{};
    }
    bool markerJumpOnBar() override { return h().markerJumpOnBar && h().markerJumpOnBar(); }
    void setMarkerJumpOnBar(bool onBar) override
    {
        if (h().setMarkerJumpOnBar)
            h().setMarkerJumpOnBar(onBar);
    }
    void seekToMs(qint64 ms) override
    {
        if (h().seekToMs)
            h().seekToMs(ms);
    }
    void setPendingMarkerJump(int slot) override
    {
        if (h().setPendingMarkerJump)
            h().setPendingMarkerJump(slot);
    }
    void clearSearchAndGrid() override
    {
        w_.status().EditSearch->clear();
        w_.songGrid()->selectGridCell(GridCell{0, -1});
        w_.songGrid()->scrollToTop();
    }
    bool songGridVisible() override { return w_.songGrid()->isVisible(); }
    void setStatusBarVisible(bool visible) override { w_.status().StatusBar1->setVisible(visible); }
    void hidePanel() override { keys_.HideFnPanel(); }
    // Reads panel_, which is still null while the FnPanel constructor runs, so that constructor
    // must not report label changes.
    void labelsChanged() override { keys_.widget_->showLabels(keys_.panel_->labels()); }

private:
    static const MainWindowPlayerHooks &h() { return GlobalPlayerHooks(); }
    TwMainW &w_;
    MainWindowFnKeys &keys_;
};

MainWindowFnKeys::MainWindowFnKeys(TwMainW &w, KaraokePanel *panel)
{
    widget_ = new FnPanelWidget(panel);
    widget_->hide();
    panel->addOverlay(widget_, KaraokePanel::Place::Bottom);
    // The host is made first because FnPanel takes it by reference. The members are declared in
    // the same order, so the panel is destroyed before the host.
    host_ = std::make_unique<Host>(w, *this);
    panel_ = std::make_unique<FnPanel>(*host_);
    QObject::connect(widget_, &FnPanelWidget::keyClicked, widget_, [this](int tag) { panel_->click(tag); });
}

// Defined here because unique_ptr needs the complete Host to delete it, and the header only
// declares it.
MainWindowFnKeys::~MainWindowFnKeys() = default;

void MainWindowFnKeys::ShowFnPanel(int mode, bool pinned)
{
    // The mode is set before build(), and the size is taken after the rebuild. raise() then puts
    // the panel above its sibling widgets.
    panel_->setMode(mode);
    panel_->build(pinned);
    widget_->adjustSize();
    widget_->show();
    widget_->raise();
}

void MainWindowFnKeys::HideFnPanel()
{
    widget_->hide();
}

bool MainWindowFnKeys::shown() const
{
    return widget_->isVisible();
}

void MainWindowFnKeys::addFlags(TimerWindowFlags &f) const
{
    f.fnPanelVisible = widget_->isVisible();
    f.fnPanelHover = widget_->hovered();
    f.fnPanelAutoHide = panel_->autoHide();
    f.fnPanelMode = panel_->mode();
    f.fnPanelBlink = panel_->blink();
}

void MainWindowFnKeys::applyTick(const TimerViewState &v)
{
    if (v.currentMarker)
        panel_->showCurrentMarker(*v.currentMarker);
    if (v.fnBlinkToggle)
        panel_->toggleBlink(v.fnBlinkModeKey);
    if (v.hideFnPanel)
        HideFnPanel();
}
