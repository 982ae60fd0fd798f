// The main window's whole-look routines (visual options, texts, chord bar,
// zoom and start captions, controls scale, the empty song) and the window
// registry.

#include "shell/widgets/main_window_helpers.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "engine/instruments/instrument_names.h"
#include "engine/player/player_core.h"
#include "engine/routing/audio_routing.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "shell/mainwindow/main_window_helpers.h"
#include "shell/mainwindow/mixer_controller.h"
#include "shell/mainwindow/stage_controls.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_mixer.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_song_lists.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/mixer_panel.h"
#include "shell/widgets/song_grid_view.h"
#include "shell/widgets/song_list_panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QInputDevice>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <map>

// ---- touch screen and the window registry

bool IsTouchScreen()
{
    const auto devices = QInputDevice::devices();
    // With no devices reported, any_of gives false.
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice *d) {
        return d->type() == QInputDevice::DeviceType::TouchScreen;
    });
}

namespace {

std::map<AppForm, QPointer<QWidget>> &forms()
{
    // Built on first use, so registration does not depend on the order in which sources initialise
    // their statics. A QPointer turns null when its widget is destroyed, so a key can outlive its
    // window without leaving a dangling pointer.
    static std::map<AppForm, QPointer<QWidget>> registry;
    return registry;
}

void setFontPointSize(QWidget *w, double size)
{
    QFont f = w->font();
    // A font set in pixels reports a point size of -1, so it takes the new size here. A size of
    // zero or less leaves the font alone, and an equal size skips setFont() and the font-change
    // event it would send.
    if (size > 0 && f.pointSizeF() != size) {
        f.setPointSizeF(size);
        w->setFont(f);
    }
}

void setFontPixelSize(QWidget *w, int size)
{
    QFont f = w->font();
    // The mirror case: a font set in points reports a pixel size of -1 and so is changed.
    if (size > 0 && f.pixelSize() != size) {
        f.setPixelSize(size);
        w->setFont(f);
    }
}

// The controls' base font size, scaled by CONTROLS_SIZE.
constexpr double kControlsBasePointSize = 10.0;

} // namespace

void RegisterForm(AppForm form, QWidget *widget)
{
    // Registering a second widget under the same key replaces the first.
    if (widget)
        forms()[form] = widget;
    else
        forms().erase(form);
}

QWidget *FormFor(AppForm form)
{
    const auto it = forms().find(form);
    // Null covers both a key without an entry and an entry whose widget has been destroyed.
    return it == forms().end() ? nullptr : it->second.data();
}

bool ActivateForm(AppForm form)
{
    QWidget *w = FormFor(form);
    // A hidden window is left hidden and reported as false; ShowForm() is the call that makes it
    // visible.
    if (!w || !w->isVisible())
        return false;
    w->raise();
    w->activateWindow();
    return true;
}

bool ShowForm(AppForm form, bool visible)
{
    QWidget *w = FormFor(form);
    if (!w)
        return false;
    w->setVisible(visible);
    // True means that the window exists, not that its visibility changed.
    return true;
}

// ---- the window's whole look

MixerPanel *TwMainW::mixerPanel() const
{
    return mixer_ ? mixer_->panel() : nullptr;
}

void TwMainW::SetControlsRef()
{
    // The function keys read "1" to "18" until the panel is first filled.
    for (int i = 0; i < kFnKeyCount; ++i) {
        QLabel *l = fnKeys_->widget()->keyLabel(i);
        // The tag is the index plus one, so label 0 carries 1 and label 17 carries 18.
        l->setProperty("Tag", i + 1);
        l->setText(QString::number(i + 1));
    }
    RegisterForm(AppForm::MainWindow, this);
}

// Passes the window's part of the reset to the global ClearCurrentSong() as a callback. The
// leading :: is needed: without it the name would resolve to this member, which takes no argument.
void TwMainW::ClearCurrentSong()
{
    ::ClearCurrentSong([this] {
        SetLabelText(status_->LabelCurrent, QString::fromLatin1(kNoSongText));
        mixer_->panel()->have2ndLabel()->hide();
        stage_->SetSongLabelColors();
    });
}

void TwMainW::ApplyMainWindowTexts()
{
    for (const auto &[name, text] : MainWindowTexts()) {
        // Widgets are matched by object name. A name without a widget gives null, which fails all
        // three casts, so that text is skipped.
        QObject *o = findChild<QObject *>(name);
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            b->setText(text);
        else if (auto *l = qobject_cast<QLabel *>(o))
            l->setText(text);
        else if (auto *e = qobject_cast<QLineEdit *>(o))
            e->setPlaceholderText(text);
    }
    // The search box stands where the search label stood.
    status_->EditSearch->setPlaceholderText(
        LngText("LngTypeTitleArtistSearch", "Type title or artist to search a file over the web"));
}

void TwMainW::ApplyTextZoomAndStart()
{
    // The melody bar is centred by the karaoke panel's layout.
    const auto [startPlay, statusStart] = StartButtonCaptions(NO_AUTOSTART);
    // A button that is not in the window is skipped, and its caption with it.
    if (auto *b = findChild<QPushButton *>(QStringLiteral("ButtonStartPlay")))
        b->setText(startPlay);
    if (auto *b = findChild<QPushButton *>(QStringLiteral("ButtonStatusStart")))
        b->setText(statusStart);
    // The text zoom, its label and the next-song mode's caption.
    stage_->ApplyTextZoom();
}

void TwMainW::ApplyControlsScale()
{
    const std::optional<ControlsScale> s = ControlsScaleFor(CONTROLS_SIZE);
    if (!s)
        return;
    // A scale of 1.5, for example, gives 15 points. The size is worked out from the constant and
    // not from the current font, so repeated calls do not add up.
    const double size = kControlsBasePointSize * s->scale;
    for (QWidget *w :
         {PanelTop, songLists_->lettersPanel(), static_cast<QWidget *>(mixer_->panel()),
          songLists_->searchBar(), songLists_->statusBar(), songLists_->quickListBar(), status_->StatusBar1,
          songLists_->returnVideoButton(), static_cast<QWidget *>(overlays_->ProgressMelody), PanelExtended})
        if (w)
            setFontPointSize(w, size);
    // These two labels take a pixel size of their own from the scale entry, not the scaled point
    // size.
    setFontPixelSize(stage_->LabelFullScreenTime, s->fullScreenLabelSize);
    setFontPixelSize(status_->LabelNextFullScreen, s->fullScreenLabelSize);
}

// Brings the window in line with the current options and can be run again after they change. The
// mixer, song lists, overlays, stage and status parts must exist, as they are used without a
// check; the karaoke screen, song book and monitor may be absent.
void TwMainW::APPLY_VISUAL_OPTION(bool keepStopped)
{
    // Only the slider is capped: a MAIN_VOLUME of 150 shows as 100 and the option keeps its value.
    mixer_->panel()->setMainVolumeSlider(static_cast<int>(std::min<quint32>(MAIN_VOLUME, 100)));
    if (!mixer_->panel()->fillsParent())
        mixer_->panel()->setFixedWidth(kMixerStripWidth);
    mixer_->panel()->hideDetail();
    ApplyControlsScale();
    PanelKaraoke->applyLookOptions();

    // The lyrics screens start again only under a song that plays or is
    // paused; without one they would draw the last song's lines again. A
    // stopped song's screen stays as it is when asked, else it is cleared.
    const int state = audio::channelIsActive(ActiveSongStream());
    const bool start = state == audio::StatePlaying || state == audio::StatePaused;
    if (KaraokeScreen) {
        ApplyKaraokeScreenOptions(*KaraokeScreen, start);
        if (!start && !keepStopped)
            KaraokeScreen->ClearScreen();
    }
    if (SongBookView)
        ApplySongBookOptions(*SongBookView);
    // The monitor does not look at keepStopped: with a stopped song its screen is cleared even
    // when the main lyrics screen is kept.
    if (KaraokeMonitorVisible && FormKaraokeMonitor) {
        FormKaraokeMonitor->Apply_Visual_Option();
        if (!start)
            FormKaraokeMonitor->MonitorKaraokeScreen().ClearScreen();
    }

    songLists_->ApplySongListSize();
    overlays_->applyChordBarLayout();
    ApplyTextZoomAndStart();
    // The floor at 0 comes before the cast, since -1 would turn into 4294967295 as an unsigned
    // buffer value.
    SetOutputBuffer(static_cast<quint32>(std::max<qint32>(MAIN_BUFFER, 0)));

    // The names are initialised before the instrument lists are filled below. With USE_VSE this
    // step is skipped, but the lists are filled all the same.
    if (!USE_VSE) {
        InitInstrumentNames();
        LogLine(QStringLiteral("fine leggi banco suoni"));
    }
    mixer_->panel()->fillInstrumentLists();
    LogLine(QStringLiteral("fine riempi combobox strumenti e drums"));

    songLists_->applySearchOptions();
}
