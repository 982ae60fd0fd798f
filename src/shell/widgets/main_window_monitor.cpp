// The main window's song book and karaoke monitor: the song book's place in
// the karaoke panel and which of it and the lyrics screen is shown, the
// monitor's button, its Ctrl+K entry in the window-command table, and what
// each tick gives the monitor.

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

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

void TwMainW::buildSongBookAndMonitor()
{
    // The song book's container; the book itself is made by the start-up.
    LayoutSongBook = new QWidget(PanelKaraoke);
    LayoutSongBook->setObjectName(QStringLiteral("LayoutSongBook"));
    auto *bookLayout = new QVBoxLayout(LayoutSongBook);
    bookLayout->setContentsMargins(0, 0, 0, 0);
    LayoutSongBook->hide();
    karaokeLayout_->addWidget(LayoutSongBook, 1);

    karMon_ = std::make_unique<KaraokeMonitorController>([this] { activateWindow(); });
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
        [this] { return &mainTimer().lyricCursor(); },
    });

    ButtonKarMon = new QPushButton(LngText("LngKaraokeMonitor", "Karaoke Monitor"), PanelTop);
    ButtonKarMon->setObjectName(QStringLiteral("ButtonKarMon"));
    ButtonKarMon->setFocusPolicy(Qt::NoFocus);
    // Checked while the monitor is shown.
    ButtonKarMon->setCheckable(true);
    connect(ButtonKarMon, &QPushButton::clicked, this, [this] { ButtonKarMonClick(); });
    panelTopLayout_->addWidget(ButtonKarMon);
    // The lyrics and chords editor of the loaded song.
    auto *buttonKarEditor = new QPushButton(LngText("LngKarEdButton", "Lyrics Editor"), PanelTop);
    buttonKarEditor->setObjectName(QStringLiteral("ButtonKarEditor"));
    buttonKarEditor->setFocusPolicy(Qt::NoFocus);
    buttonKarEditor->setToolTip(LngText("LngLyricsChordsEditor", "Lyrics and Chords Editor"));
    connect(buttonKarEditor, &QPushButton::clicked, this, [] {
        if (const auto &show = GlobalWindowCommands().showKaraokeEditor)
            show();
    });
    panelTopLayout_->addWidget(buttonKarEditor);

    // The table outlives the window: its entries check that it still exists.
    GlobalWindowCommands().toggleKaraokeMonitor = [w = QPointer<TwMainW>(this)] {
        if (w)
            w->ButtonKarMonClick();
    };
    GlobalWindowCommands().showMonitorPicture = [w = QPointer<TwMainW>(this)](const QImage &picture) {
        if (w && FormKaraokeMonitor)
            FormKaraokeMonitor->setYtbPicture(picture);
    };
}

void TwMainW::ButtonKarMonClick()
{
    karMon_->ButtonKarMonClick(!ImageLogo->isHidden(), !ImageCDG->isHidden());
    controlFlags_.karaokeMonitorVisible = KaraokeMonitorVisible;
    ButtonKarMon->setChecked(KaraokeMonitorVisible);
}

TFormKaraokeMonitor *TwMainW::karaokeMonitor() const
{
    return karMon_ ? karMon_->monitor() : nullptr;
}

void TwMainW::showSongBookMode()
{
    const bool book = SONGBOOKMODE_MAINSCREEN && SongBookView;
    if (karaokeScreen_)
        karaokeScreen_->setVisible(!book);
    LayoutSongBook->setVisible(book);
}

void TwMainW::applyTickMonitor(const TimerViewState &v)
{
    // The monitor can be closed by its own window's close box.
    controlFlags_.karaokeMonitorVisible = KaraokeMonitorVisible;
    if (ButtonKarMon->isChecked() != KaraokeMonitorVisible)
        ButtonKarMon->setChecked(KaraokeMonitorVisible);
    if (KaraokeMonitorVisible && FormKaraokeMonitor)
        FormKaraokeMonitor->applyTick({v.melodyProgress, v.drawLyrics, v.scrollLyrics, v.lyrics, v.cursor});
}
