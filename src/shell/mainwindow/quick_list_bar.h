#pragma once
// The bars below the song-list grid without their widgets: adding the
// selected song to the quick list, removing a quick-list entry, emptying the
// quick list, saving and renaming the named quick list in use, cleaning a
// typed list name, and deleting a song file of the demo folder.
//
// Thread: UI thread.

#include "library/quick_lists.h"
#include "library/song_cache.h"

#include <QString>

// Every character a quick list's name cannot hold ("#<$+%>!'&*|{}/:\@")
// becomes "_".
QString CleanF10ListName(const QString &name);

// The F10List entry that row `row` of the shown quick list was built from,
// or -1. The shown list skips entries that are no song and may be filtered,
// so rows and entries are matched by file name and identifier, the n-th
// equal row to the n-th equal entry.
int QuickListEntryOfRow(const TListSongs &shown, int row, const Tf10ListArray &list);

// What the bars reach in the main window.
class QuickListBarHost {
public:
    virtual ~QuickListBarHost() = default;
    // SongListSongs changed: the grid takes its new rows.
    virtual void songRowsChanged() = 0;
    // The quick-list name box shows `name`.
    virtual void setNameBoxText(const QString &name) = 0;
};

class QuickListBar {
public:
    explicit QuickListBar(QuickListBarHost &host) : host_(host) {}

    // "Add F10" for song index `index` of the shown list: the callout's text
    // (file name, CR LF, "Inserted in F10"), or empty when there is no song.
    QString add(int index);
    // "Del Song": removes the quick-list entry of row `row` when the quick
    // list is shown; f10v2.ini is written in every case. True when removed.
    bool removeRow(int row);
    // "Clear F10": asks first; on Yes the quick list is emptied.
    void clear();
    // "Save F10 SongList" under `name` (nothing with an empty list or name).
    void save(const QString &name);
    // "Rename F10": the named file in use takes `name`. An existing list is
    // never replaced; a refused name or a failed move keeps the old name.
    void rename(const QString &name);
    // The demo folder's delete button: the file of row `row` is deleted
    // from the disk and the folder read again. True when deleted.
    bool deleteSongFile(int row, const QString &searchText);

private:
    QuickListBarHost &host_;
};
