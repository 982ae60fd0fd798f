/*
 * Carries out the commands on the quick list, plus the deletion of a song file from the demo list.
 * F10List is the quick list itself and SongListSongs the rows on show; when a command changes what
 * is shown, the rows are read again, then the view model reloads, then the host is told. Clearing
 * and renaming do their work in the answer to a yes/no question, so nothing may be assumed changed
 * when those methods return.
 */
#include "shell/mainwindow/quick_list_bar.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/songlist_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Adds the extension itself, so names, F10_CURRENTNAME included, are passed without it.
QString f10Path(const QString &name)
{
    return QDir(StoreFolder).filePath(name + QStringLiteral(".f10"));
}

// The shown list read again without a filter; an emptied quick list shows
// no rows (the reader leaves the old ones when the list is empty).
void rereadUnfiltered()
{
    if (Read_SongListItems(QString(), QString(), false) < 0)
        SongListSongs.clear();
    SongListViewModel()->reload();
}

} // namespace

// Replaces one character by one, so the length stays the same: "A/B:C" becomes "A_B_C". Spaces and
// dots pass unchanged.
QString CleanF10ListName(const QString &name)
{
    static const QString bad = QStringLiteral("#<$+%>!'&*|{}/:\\@");
    QString out = name;
    for (QChar &c : out)
        if (bad.contains(c))
            c = QLatin1Char('_');
    return out;
}

// The same song can stand in the list more than once, so file name and ID alone do not settle the
// entry. The copies above the row are counted and that many matches skipped: for A, B, A in both
// lists, row 2 has one copy above it and gives entry 2. This relies on equal songs being shown in
// list order.
int QuickListEntryOfRow(const TListSongs &shown, int row, const Tf10ListArray &list)
{
    if (row < 0 || row >= shown.size())
        return -1;
    const TVonliraListSong &song = shown[row];
    int before = 0;
    for (int r = 0; r < row; ++r)
        if (shown[r].Filename == song.Filename && shown[r].ID == song.ID)
            ++before;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].filename != song.Filename || list[i].IdOrList != song.ID)
            continue;
        if (before == 0)
            return i;
        --before;
    }
    return -1;
}

QString QuickListBar::add(int index)
{
    if (index < 0 || index >= SongListSongs.size())
        return QString();
    // A copy, so the text returned below does not depend on what AddToF10List does to the shown
    // rows.
    const TVonliraListSong song = SongListSongs[index];
    AddToF10List(song.Filename, false, song.ID);
    return song.Filename + QStringLiteral("\r\n") + LngText("LngInsertedInF10", "Inserted in F10");
}

bool QuickListBar::removeRow(int row)
{
    // A filter can make the row number differ from the position in F10List, hence the lookup. With
    // another list shown nothing is removed, but the file is still written below.
    const int entry = CurrentSongList == kQuickList ? QuickListEntryOfRow(SongListSongs, row, F10List) : -1;
    if (entry >= 0) {
        RemoveFromF10List(entry);
        rereadUnfiltered();
        host_.songRowsChanged();
    }
    WriteF10ListFile(F10IniFile);
    return entry >= 0;
}

void QuickListBar::clear()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    prompter->askYesNo(LngText("LngClearF10CustomList", "Clear F10 custom list?"), [this](bool yes) {
        if (!yes)
            return;
        F10List.clear();
        // Tested when the answer arrives, since another list may be on show by then.
        if (CurrentSongList == kQuickList) {
            rereadUnfiltered();
            host_.songRowsChanged();
        }
        WriteF10ListFile(F10IniFile);
        F10ListChanged = false;
    });
}

void QuickListBar::save(const QString &name)
{
    if (F10List.isEmpty() || name.isEmpty())
        return;
    SalvaNuovaF10(name);
}

void QuickListBar::rename(const QString &name)
{
    // Renaming works on the file on disk, so a list not yet saved under its current name has
    // nothing to rename.
    const QString source = f10Path(F10_CURRENTNAME);
    if (name.isEmpty() || !QFileInfo::exists(source)) {
        ShowInfoMessage(LngText("LngF10ListNotSaved", "List do not exist. Save before"));
        return;
    }
    // The name becomes part of a file path below, so it is checked before the target is built.
    if (!IsValidF10ListName(name)) {
        ShowInfoMessage(LngText("LngF10ListNameInvalid", "This name cannot be used for an F10 list:") +
                        QStringLiteral("\r\n") + name);
        host_.setNameBoxText(F10_CURRENTNAME);
        return;
    }
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    const QString target = f10Path(name);
    const QString question = LngText("LngRenameF10List", "Rename the F10 list :") + QStringLiteral("\n\r") +
                             QFileInfo(source).fileName() + LngText("LngRenameF10To", " to :") +
                             QFileInfo(target).fileName();
    prompter->askYesNo(question, [this, source, target, name](bool yes) {
        if (!yes) {
            host_.setNameBoxText(F10_CURRENTNAME);
            return;
        }
        // Must come before the test for an existing target, which would find the source file
        // itself and report a failure.
        if (name == F10_CURRENTNAME)
            return;
        // A list of that name stays as it is: the move never replaces a file
        // (QFile::rename refuses an existing target).
        if (QFileInfo::exists(target) || !QFile::rename(source, target)) {
            LogText(QStringLiteral("rename F10 list failed"), source + QStringLiteral(" -> ") + target);
            ShowInfoMessage(LngText("LngF10ListNotRenamed", "The F10 list could not be renamed:") +
                            QStringLiteral("\r\n") + name);
            host_.setNameBoxText(F10_CURRENTNAME);
            ListF10Files();
            return;
        }
        // Changed only after the file has moved, so a failed rename leaves the current name on the
        // old file.
        F10_CURRENTNAME = name;
        ListF10Files();
    });
}

bool QuickListBar::deleteSongFile(int row, const QString &searchText)
{
    if (CurrentSongList != kDemoList || row < 0 || row >= SongListSongs.size())
        return false;
    const QString file = SongListSongs[row].Filename;
    if (!QFile::remove(file)) {
        LogText(QStringLiteral("delete song file failed"), file);
        ShowInfoMessage(LngText("LngErrorDeletingFile", "Error when deleting file"));
        return false;
    }
    // Read after the file is gone, and with the caller's search text, so the user's filter stays
    // in force. Row numbers taken before this call no longer hold.
    Read_SongListItems(ListFolders.get(CurrentSongList), searchText.trimmed(), false);
    SongListViewModel()->reload();
    host_.songRowsChanged();
    ShowInfoMessage(LngText("LngFileDeleted", "File deleted"));
    return true;
}
