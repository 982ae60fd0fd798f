// The song book's place, the monitor's button and its part of the ticks.

#include "shell/widgets/main_window_monitor.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "engine/player/playing_song.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_overlays.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MainWindowMonitor::MainWindowMonitor(TwMainW &window) : w_(window)
{
    // The song book's container; the book itself is made by the start-up.
    LayoutSongBook = new QWidget(w_.PanelKaraoke);
    LayoutSongBook->setObjectName(QStringLiteral("LayoutSongBook"));
    auto *bookLayout = new QVBoxLayout(LayoutSongBook);
    bookLayout->setContentsMargins(0, 0, 0, 0);
    LayoutSongBook->hide();
    w_.karaokeLayout_->addWidget(LayoutSongBook, 1);

    karMon_ = std::make_unique<KaraokeMonitorController>([this] { w_.activateWindow(); });
    karMon_->setHooks(KaraokeMonitorHooks{
        [] {
            if (GlobalWindowCommands().reinitVideoOutputs)
                GlobalWindowCommands().reinitVideoOutputs();
        },
        // The online-video window pushes its pictures on each poll, so the
        // monitor only needs to know that one plays.
        [] {
            const auto &active = GlobalWindowCommands().onlineVideoActive;
            return active && active();
        },
        {},
        [] { return &SongOnStage().lyrics(); },
        [this] { return &w_.mainTimer().lyricCursor(); },
    });

    ButtonKarMon = new QPushButton(LngText("LngKaraokeMonitor", "Karaoke Monitor"), w_.PanelTop);
    ButtonKarMon->setObjectName(QStringLiteral("ButtonKarMon"));
    ButtonKarMon->setFocusPolicy(Qt::NoFocus);
    // Checked while the monitor is shown.
    ButtonKarMon->setCheckable(true);
    QObject::connect(ButtonKarMon, &QPushButton::clicked, &w_, [this] { ButtonKarMonClick(); });
    w_.panelTopLayout_->addWidget(ButtonKarMon);
    // The lyrics and chords editor of the loaded song.
    auto *buttonKarEditor = new QPushButton(LngText("LngKarEdButton", "Lyrics Editor"), w_.PanelTop);
    buttonKarEditor->setObjectName(QStringLiteral("ButtonKarEditor"));
    buttonKarEditor->setFocusPolicy(Qt::NoFocus);
    buttonKarEditor->setToolTip(LngText("LngLyricsChordsEditor", "Lyrics and Chords Editor"));
    QObject::connect(buttonKarEditor, &QPushButton::clicked, &w_, [] {
        if (const auto &show = GlobalWindowCommands().showKaraokeEditor)
            show();
    });
    w_.panelTopLayout_->addWidget(buttonKarEditor);

    // The table outlives the window: its entries check that it still exists.
    GlobalWindowCommands().toggleKaraokeMonitor = [w = QPointer<TwMainW>(&w_)] {
        if (w)
            w->monitor().ButtonKarMonClick();
    };
    GlobalWindowCommands().showMonitorPicture = [w = QPointer<TwMainW>(&w_)](const QImage &picture) {
        if (w && FormKaraokeMonitor)
            FormKaraokeMonitor->setYtbPicture(picture);
    };
}

void MainWindowMonitor::ButtonKarMonClick()
{
    karMon_->ButtonKarMonClick(!w_.overlays().ImageLogo->isHidden(), !w_.overlays().ImageCDG->isHidden());
    w_.controlFlags_.karaokeMonitorVisible = KaraokeMonitorVisible;
    ButtonKarMon->setChecked(KaraokeMonitorVisible);
}

MainWindowMonitor::~MainWindowMonitor() = default;

TFormKaraokeMonitor *MainWindowMonitor::karaokeMonitor() const
{
    return karMon_ ? karMon_->monitor() : nullptr;
}

void MainWindowMonitor::showSongBookMode()
{
    const bool book = SONGBOOKMODE_MAINSCREEN && SongBookView;
    if (w_.karaokeScreen_)
        w_.karaokeScreen_->setVisible(!book);
    LayoutSongBook->setVisible(book);
}

void MainWindowMonitor::applyTick(const TimerViewState &v)
{
    // The monitor can be closed by its own window's close box.
    w_.controlFlags_.karaokeMonitorVisible = KaraokeMonitorVisible;
    if (ButtonKarMon->isChecked() != KaraokeMonitorVisible)
        ButtonKarMon->setChecked(KaraokeMonitorVisible);
    if (KaraokeMonitorVisible && FormKaraokeMonitor)
        FormKaraokeMonitor->applyTick({v.melodyProgress, v.drawLyrics, v.scrollLyrics, v.lyrics, v.cursor});
}
