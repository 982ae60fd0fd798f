// The main window's quick-list bar and the demo folder's delete button:
// "Add F10", "Del Song", "Clear F10", "Save F10 SongList", "Rename F10" and
// the file deletion, wired to QuickListBar.

#include "library/songlist_view.h"
#include "shell/mainwindow/quick_list_bar.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/song_grid_view.h"

#include <QLineEdit>

void TwMainW::ButtonAddF10Click()
{
    const QString text = quickBar_->add(StringGrid1->selectedSongIndex());
    if (!text.isEmpty())
        Warning(text);
}

void TwMainW::ButtonDelF10Click()
{
    quickBar_->removeRow(StringGrid1->selectedSongIndex());
}

void TwMainW::ButtonClearF10Click()
{
    quickBar_->clear();
}

void TwMainW::ButtonSaveF10Click()
{
    quickBar_->save(EditF10Name->text());
}

void TwMainW::ButtonF10RenameClick()
{
    quickBar_->rename(EditF10Name->text());
}

void TwMainW::ButtonDelSongClick()
{
    quickBar_->deleteSongFile(StringGrid1->selectedSongIndex(), EditSearch->text());
}
