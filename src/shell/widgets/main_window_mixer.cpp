/*
 * Places the mixer panel and its button in the main window and keeps the two in step. The button,
 * the panel's own hook and the window commands all open or close the panel through
 * ButtonMixerClick. Whether the mixer is open is read from the panel's visibility, and the
 * button's check mark follows it. The window's top bar, layouts and status row must exist before
 * the constructor runs, since it adds widgets to them.
 */
#include "shell/widgets/main_window_mixer.h"

#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "engine/player/player_core.h"
#include "shell/mainwindow/mixer_controller.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/main_window_transport.h"
#include "shell/widgets/mixer_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

MainWindowMixer::MainWindowMixer(TwMainW &window) : w_(window)
{
    PanelMixer = new MixerPanel(w_.centralWidget() ? w_.centralWidget() : &w_);
    w_.topLayout_->addWidget(PanelMixer);
    PanelMixer->hide();
    MixerPanel::Hooks hooks;
    hooks.toggleMixer = [this] { ButtonMixerClick(); };
    hooks.focusBack = [this] { w_.songLists().focusListsButton(); };
    PanelMixer->setHooks(std::move(hooks));

    ButtonMixer = new QPushButton(LngText("LngMixerButton", "Mixer / Edit [X]"), w_.PanelTop);
    ButtonMixer->setObjectName(QStringLiteral("ButtonMixer"));
    ButtonMixer->setCheckable(true);
    ButtonMixer->setFocusPolicy(Qt::NoFocus);
    QObject::connect(ButtonMixer, &QPushButton::clicked, &w_, [this] { ButtonMixerClick(); });
    w_.panelTopLayout_->addWidget(ButtonMixer);
    // The label comes from the panel but sits in the status row, so prepareSong can show it while
    // the mixer is closed.
    w_.status().row1->insertWidget(1, PanelMixer->have2ndLabel());
    installCommands();
}

void MainWindowMixer::installCommands()
{
    // The table outlives the window: every entry checks it is still there.
    WindowCommands &cmd = GlobalWindowCommands();
    const QPointer<TwMainW> w(&w_);
    cmd.toggleMixer = [w] {
        if (w)
            w->mixer().ButtonMixerClick();
    };
    cmd.toggleMixerInstruments = [w] {
        if (!w)
            return;
        // The click ends by clearing FMixerInstrumentMode, so the flag has to be set after it, not
        // before.
        w->mixer().ButtonMixerClick();
        w->mixer().FMixerInstrumentMode = true;
    };
    cmd.mixerShown = [w] { return w && w->mixer().shown(); };
    cmd.mixerInstrumentMode = [w] { return w && w->mixer().FMixerInstrumentMode; };
    cmd.hideMixer = [w] {
        if (w && w->mixer().shown())
            w->mixer().ButtonMixerClick();
    };
    cmd.toggleSecondTrackVolume = [w] {
        if (!w)
            return;
        // Any volume other than 0 mutes: 40 becomes 0, and the next call gives 100, not 40.
        const int volume = SecondTrackVolume == 0 ? 100 : 0;
        MixerSetSecondTrackVolume(volume);
        w->mixer().panel()->setSongVolumeSliders(SongVolume, volume);
    };
}

bool MainWindowMixer::shown() const
{
    return PanelMixer && PanelMixer->isVisible();
}

void MainWindowMixer::ButtonMixerClick()
{
    // Read before anything changes: the bars and the panel below are both set from this old state.
    const bool wasVisible = PanelMixer->isVisible();
    if (FULLSCREEN_MIXER) {
        // The panel covers the window; the bars come back when it closes.
        w_.topLayout_->removeWidget(PanelMixer);
        PanelMixer->setFillParent(true);
        w_.PanelTop->setVisible(wasVisible);
        w_.status().StatusBar1->setVisible(wasVisible);
    } else {
        // FULLSCREEN_MIXER may have been on at the last click, which took the panel out of the
        // layout; it has to go back in.
        if (PanelMixer->fillsParent()) {
            PanelMixer->setFillParent(false);
            w_.topLayout_->addWidget(PanelMixer);
        }
        // In karaoke full screen the bars are left as they are.
        if (!w_.karaokeFullScreen()) {
            w_.PanelTop->show();
            w_.status().StatusBar1->show();
        }
    }
    PanelMixer->setVisible(!wasVisible);
    if (!wasVisible) {
        PanelMixer->raise();
        PanelMixer->refresh(FMixerInstrumentMode);
    }
    if (CurrentMedia.tipo == mftMidi)
        PanelMixer->updateMetronomeButton();
    w_.transport().endStartPointEdit();
    FMixerInstrumentMode = false;
    // A mouse click has already flipped the checkable button but a key has not, so the mark is set
    // from the panel itself.
    ButtonMixer->setChecked(PanelMixer->isVisible());
}

void MainWindowMixer::applyTick()
{
    if (PanelMixer->isVisible())
        PanelMixer->refresh(FMixerInstrumentMode);
    // Catches visibility changes that did not come through ButtonMixerClick.
    if (ButtonMixer->isChecked() != PanelMixer->isVisible())
        ButtonMixer->setChecked(PanelMixer->isVisible());
}

void MainWindowMixer::resetView()
{
    PanelMixer->setSongVolumeSliders(100, 100);
    PanelMixer->clearStripLabels();
    if (!MIXER_ANIMATION)
        PanelMixer->hideDetail();
}

void MainWindowMixer::prepareSong()
{
    if (MIXER_ANIMATION)
        PanelMixer->MixerAnimation(true);
    PanelMixer->have2ndLabel()->setVisible(Mp3PlusLoaded.load());
    PanelMixer->paintHave2nd();
}

void MainWindowMixer::showOutputDevices(const QStringList &outputs)
{
    PanelMixer->setOutputDevices(outputs);
}
