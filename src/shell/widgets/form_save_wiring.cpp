/*
 * Makes the settings window at once and sets three global window commands: show it, quick save,
 * and show the song events window. The events window is made on first request and then reused.
 */
#include "shell/widgets/form_save_wiring.h"

#include "common/notifier.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "library/song_events_form.h"
#include "library/song_settings_form.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_events.h"
#include "shell/widgets/form_save.h"

#include <QPointer>

#include <memory>

QWidget *CreateSongSettingsWindows(QWidget *mainWindow)
{
    auto *formSave = new TFormSave(mainWindow);
    WindowCommands &cmd = GlobalWindowCommands();
    QPointer<TFormSave> save(formSave);
    cmd.showSongSettings = [save] {
        if (!save)
            return;
        save->show();
        save->raise();
        save->activateWindow();
    };
    cmd.quickSave = [] { QuickSave(); };
    QPointer<QWidget> owner(mainWindow);
    // The QPointer is shared so that all copies of the command see the same window. If that window
    // is destroyed the pointer turns null and the next request makes a new one.
    auto events = std::make_shared<QPointer<TFormEvents>>();
    cmd.showSongEvents = [owner, events] {
        // Checked at every request against the media current at that moment, before a window is
        // made.
        if (!SongEventsSupported(CurrentMedia.tipo)) {
            ShowInfoMessage(LngText("LngEventsNotSupported", "Eventi non supported for this file"));
            return;
        }
        if (!*events)
            *events = new TFormEvents(owner);
        (*events)->show();
        (*events)->raise();
        (*events)->activateWindow();
    };
    return formSave;
}
