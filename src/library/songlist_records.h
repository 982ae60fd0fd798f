#pragma once
// The 41 rows of SONGLISTS as small records: name and the four play flags.
// Thread: UI thread (main connection).

#include <QList>
#include <QString>

#include <array>

struct TVonliraSonglist {
    qint32 ID = -1; // 0 to 40; -1 = not found
    QString Name;
    QString InternalName; // read only
    bool Melody = false;
    bool StopAfter = false;
    bool Random = false;
    bool Loop = false;
    qint32 Count = 0; // NR_SONGS, read only
};

using TListSonglists = std::array<TVonliraSonglist, 41>;

class TVonliraSonglists {
public:
    // The row with key Id; ID -1 when there is none or reading fails.
    static TVonliraSonglist Load(int Id);
    // Entry i := Load(i) for i = 0 to 40. False when the table cannot be read.
    static bool LoadAll(TListSonglists &Songlists);
    // The lists after the default one (ID above 0) in key order, with ID,
    // Name and Count filled; empty when the table cannot be read.
    static QList<TVonliraSonglist> LoadNumbered();
    // Writes NAME and the four flags in a transaction of its own. True also
    // when the row does not exist; false after a rollback on an error.
    static bool Save(const TVonliraSonglist &Songlist);
    // Saves the 41 entries, each on its own. False when the table cannot be
    // read or an entry failed (the others are saved all the same).
    static bool SaveAll(const TListSonglists &Songlists);
};

// The player's copy of the 41 records.
extern TListSonglists SongLists;
