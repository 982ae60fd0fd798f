#pragma once
// Timed song events: at a playing time the player changes the key, shows a
// picture, text or PDF, turns a PDF page, removes the shown document or sets
// the song volume. The events of the playing song live in `SongEvents`,
// sorted by time, and are stored beside the song in "<song file>.vgev"
// (a signed 32-bit count, then 280-byte little-endian records).
//
// This module owns the table, the file and the choice of the events due at a
// position; running an event belongs to the engine (song_event_runner).
//
// Thread: UI thread.

#include <QByteArray>
#include <QList>
#include <QString>

enum class SongEventType : qint32 {
    KeyChange = 0,
    ShowFile = 1,
    PdfPage = 2,
    RemoveDocument = 3,
    SongVolume = 4
};
inline constexpr int kSongEventTypeCount = 5;
inline constexpr int kEventRecordSize = 280;
inline constexpr int kEventPathBytes = 255;

struct TVonliraEvent {
    qint32 mType = 0;
    quint32 time = 0; // milliseconds of song time; 0 never fires
    qint32 par1 = 0;
    qint32 par2 = 0;
    qint32 par3 = 0;
    qint32 par4 = 0;
    QString par5; // file path of a ShowFile event
    bool operator==(const TVonliraEvent &) const = default;
};

// The range of par1 for a type: key -12..12, page 1..999, volume 0..100;
// types without a number give 0..0. False for a type outside 0..4.
bool EventPar1Range(qint32 mType, int &lo, int &hi);
// par1 clamped to its type's range (0 for a type without a number).
qint32 ClampEventPar1(qint32 mType, qint64 value);
// The shown name of a type ("Key Change" ...), "?" outside 0..4.
QString EventTypeName(qint32 mType);

// The bytes of a par5 path: Windows-1252 when those bytes read back as the
// path, else UTF-8. Readers take valid UTF-8 first.
QByteArray EncodeEventPath(const QString &path);
QString DecodeEventPath(const QByteArray &bytes);
// The longest head of `path` whose bytes fit in 255, cut between characters.
QString CutEventPath(const QString &path);

class SongEventList {
public:
    enum class LoadResult { Loaded, Empty, Failed };

    const QList<TVonliraEvent> &events() const { return events_; }
    int count() const { return static_cast<int>(events_.size()); }

    // Reads an events file. Loaded replaces the table and resets both
    // indexes; Empty: the file reads cleanly and holds no event; Failed: it
    // cannot be opened, is far larger than any events file (then not read),
    // its count is negative or larger than the file holds, or a record is
    // damaged. The table is unchanged unless Loaded.
    LoadResult load(const QString &path, QString *error = nullptr);
    // Writes the count and every record atomically; false with *error.
    bool write(const QString &path, QString *error = nullptr) const;
    // The file's bytes (tests and the writer).
    QByteArray toBytes() const;

    void clear();
    // Appends an event (par5 cut to 255 bytes on a character boundary) and
    // sorts by time.
    void add(qint32 mType, quint32 time, qint32 par1, qint32 par2, qint32 par3, qint32 par4,
             const QString &par5);
    // Removes event `index` (0-based): the last takes its place, then a sort.
    // False for an index outside the table.
    bool remove(int index);
    // False for an index outside the table or a time of 0.
    bool setTime(int index, quint32 time);
    bool setPar1(int index, qint32 value);
    void sort();

    // Positions the firing has reached: the 1-based position of the last
    // event due, and of the last one run (-1 both after a load or restart).
    int dueIndex() const { return dueIndex_; }
    int runIndex() const { return runIndex_; }
    void resetIndexes();
    // Both indexes to 1-based `position`: the events up to it count as run.
    void setReached(int position);
    // The 1-based positions of the events that became due at `posMs`, in time
    // order. When no event is due the due index returns to 0, so the events
    // fire again after a seek back before the first of them.
    QList<int> takeDue(quint32 posMs);
    // The 0-based index of the last event whose time is before `posMs`, -1.
    int lastPassed(quint32 posMs) const;

private:
    QList<TVonliraEvent> events_;
    int dueIndex_ = -1;
    int runIndex_ = -1;
};

// The events of the playing song.
extern SongEventList SongEvents;

// The table and the EventsFileLoaded flag together.
void ClearEvents();
void AddEvent(qint32 mType, quint32 time, qint32 par1, qint32 par2, qint32 par3, qint32 par4,
              const QString &par5);
bool DeleteEvent(int index);
bool SetEventTime(int index, quint32 time);
bool SetEventPar1(int index, qint32 value);

// The path itself when the file exists; else the file in the data folder's
// "_vgev_linked_files_", in the folder named like the stored path's last
// folder ("D:\Old\Pics\a.jpg" gives <data>/_vgev_linked_files_/Pics/a.jpg).
QString ResolveEventLinkedFile(const QString &path);

// True while the song events window is shown (a PDF event then does not open
// the PDF window).
extern bool EventsFormOpen;
