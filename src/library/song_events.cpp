/*
 * Holds a song's timed events sorted by time, converts them to and from fixed-size little-endian
 * records, and reports which ones playback has reached. Reading fills the list and sorts it;
 * during playback takeDue compares the position with the index left by its previous call, so calls
 * depend on each other until resetIndexes or setReached sets a new start. The free functions near
 * the end work on the shared SongEvents, and those that add or remove events also update
 * EventsFileLoaded.
 */
#include "library/song_events.h"

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/bounded_read.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

SongEventList SongEvents;
bool EventsFormOpen = false;

namespace {

// The largest events file read (16 MiB): some 60,000 events, one every
// 5 ms of a five-minute song; real songs have a few dozen.
constexpr qint64 kMaxEventsFileBytes = 16 * 1024 * 1024;

// Offsets inside one record.
constexpr int kType = 0;
constexpr int kTime = 4;
constexpr int kPars = 8;
// One byte holds the path's length, so a stored path can have at most 255 bytes; its text follows
// directly.
constexpr int kPathLength = 24;
constexpr int kPathBytes = 25;

// Neither this nor intAt checks bounds: the caller must make sure that four bytes exist at the
// offset.
void putInt(QByteArray &b, qsizetype offset, qint32 value)
{
    qToLittleEndian<qint32>(value, b.data() + offset);
}

qint32 intAt(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

} // namespace

// Both bounds are set even when the type is unknown and the result is false. ClampEventPar1 relies
// on that: it ignores the result, and 0..0 turns the value into 0.
bool EventPar1Range(qint32 mType, int &lo, int &hi)
{
    switch (static_cast<SongEventType>(mType)) {
    case SongEventType::KeyChange:
        lo = -12, hi = 12;
        return true;
    case SongEventType::PdfPage:
        lo = 1, hi = 999;
        return true;
    case SongEventType::SongVolume:
        lo = 0, hi = 100;
        return true;
    case SongEventType::ShowFile:
    case SongEventType::RemoveDocument:
        lo = 0, hi = 0;
        return true;
    }
    lo = 0, hi = 0;
    return false;
}

// Takes 64 bits so the clamp comes before the narrowing: 4294967297 as a song volume gives 100,
// where a 32-bit cast first would have made it 1.
qint32 ClampEventPar1(qint32 mType, qint64 value)
{
    int lo = 0;
    int hi = 0;
    EventPar1Range(mType, lo, hi);
    return static_cast<qint32>(std::clamp<qint64>(value, lo, hi));
}

QString EventTypeName(qint32 mType)
{
    switch (mType) {
    case 0:
        return LngText("LngEventKeyChange", "Key Change");
    case 1:
        return LngText("LngEventShowFile", "Image/Txt/Pdf");
    case 2:
        return LngText("LngEventPdfPage", "Pdf Page Number");
    case 3:
        return LngText("LngEventRemoveDocument", "Remove pdf/txt");
    case 4:
        return LngText("LngEventSongVolume", "Song Volume");
    default:
        return QStringLiteral("?");
    }
}

QByteArray EncodeEventPath(const QString &path)
{
    if (FitsAnsi(path)) {
        const QByteArray ansi = EncodeAnsi(path);
        // Bytes that also read as valid UTF-8, or that begin like a UTF-8
        // byte-order mark, would read back as another path: those go as UTF-8.
        if (DecodeEventPath(ansi) == path)
            return ansi;
    }
    return path.toUtf8();
}

QString DecodeEventPath(const QByteArray &bytes)
{
    return DecodeUtf8OrAnsi(bytes);
}

QString CutEventPath(const QString &path)
{
    if (EncodeEventPath(path).size() <= kEventPathBytes)
        return path;
    // The encoded size only grows with the head: keep whole characters (a
    // surrogate pair is one) while the head still fits.
    qsizetype fits = 0;
    qsizetype i = 0;
    while (i < path.size()) {
        const qsizetype step = (path.at(i).isHighSurrogate() && i + 1 < path.size()) ? 2 : 1;
        // Each head is encoded afresh, because one more character can switch the whole path from
        // ANSI to UTF-8 and so lengthen the characters before it too.
        if (EncodeEventPath(path.left(i + step)).size() > kEventPathBytes)
            break;
        i += step;
        fits = i;
    }
    return path.left(fits);
}

// The list is replaced after all records are read. On Failed or Empty the previous events and
// indexes stay, so a caller that wants them gone must clear them itself.
SongEventList::LoadResult SongEventList::load(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return LoadResult::Failed;
    };
    QByteArray bytes;
    QString why;
    if (ReadWholeFileBounded(path, kMaxEventsFileBytes, bytes, &why) != BoundedRead::Ok)
        return fail(why);
    const qint64 size = bytes.size();
    if (size < 4)
        return fail(QStringLiteral("no event count"));
    const qint64 count = intAt(bytes, 0);
    if (count < 0)
        return fail(QStringLiteral("negative event count"));
    if (count == 0)
        return LoadResult::Empty;
    // This also bounds the reserve below by the real file size. Bytes after the last counted
    // record are ignored.
    if ((size - 4) < count * kEventRecordSize)
        return fail(QStringLiteral("the file holds fewer events than its count"));

    QList<TVonliraEvent> loaded;
    loaded.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray r = bytes.mid(4 + i * kEventRecordSize, kEventRecordSize);
        TVonliraEvent e;
        e.mType = intAt(r, kType);
        e.time = static_cast<quint32>(intAt(r, kTime));
        e.par1 = intAt(r, kPars);
        e.par2 = intAt(r, kPars + 4);
        e.par3 = intAt(r, kPars + 8);
        e.par4 = intAt(r, kPars + 12);
        // Read as unsigned, so a length of 200 does not turn negative; mid() stops at the record's
        // end if the length claims more.
        const int length = static_cast<quint8>(r.at(kPathLength));
        e.par5 = DecodeEventPath(r.mid(kPathBytes, length));
        loaded.append(e);
    }
    events_ = loaded;
    sort();
    resetIndexes();
    return LoadResult::Loaded;
}

QByteArray SongEventList::toBytes() const
{
    QByteArray b(4 + events_.size() * kEventRecordSize, '\0');
    putInt(b, 0, static_cast<qint32>(events_.size()));
    for (qsizetype i = 0; i < events_.size(); ++i) {
        const TVonliraEvent &e = events_.at(i);
        const qsizetype at = 4 + i * kEventRecordSize;
        putInt(b, at + kType, e.mType);
        putInt(b, at + kTime, static_cast<qint32>(e.time));
        putInt(b, at + kPars, e.par1);
        putInt(b, at + kPars + 4, e.par2);
        putInt(b, at + kPars + 8, e.par3);
        putInt(b, at + kPars + 12, e.par4);
        // Cut here as well as in add(), since load() stores paths uncut and the copy below needs
        // the bytes to fit the record.
        const QByteArray bytes = EncodeEventPath(CutEventPath(e.par5));
        b[at + kPathLength] = static_cast<char>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), b.begin() + at + kPathBytes);
    }
    return b;
}

bool SongEventList::write(const QString &path, QString *error) const
{
    return WriteFileAtomic(path, toBytes(), error);
}

void SongEventList::clear()
{
    events_.clear();
}

void SongEventList::add(qint32 mType, quint32 time, qint32 par1, qint32 par2, qint32 par3, qint32 par4,
                        const QString &par5)
{
    events_.append(TVonliraEvent{mType, time, par1, par2, par3, par4, CutEventPath(par5)});
    sort();
}

// The last event fills the gap before sorting, so events of equal time can change order: removing
// A from A(10), B(20), C(20), D(20) leaves D, B, C.
bool SongEventList::remove(int index)
{
    if (index < 0 || index >= events_.size())
        return false;
    events_[index] = events_.last();
    events_.removeLast();
    sort();
    return true;
}

// Time 0 is refused because takeDue never fires such an event. The sort may move the event, so the
// caller's index can be stale afterwards.
bool SongEventList::setTime(int index, quint32 time)
{
    if (index < 0 || index >= events_.size() || time == 0)
        return false;
    events_[index].time = time;
    sort();
    return true;
}

bool SongEventList::setPar1(int index, qint32 value)
{
    if (index < 0 || index >= events_.size())
        return false;
    events_[index].par1 = value;
    return true;
}

void SongEventList::sort()
{
    std::stable_sort(events_.begin(), events_.end(),
                     [](const TVonliraEvent &a, const TVonliraEvent &b) { return a.time < b.time; });
}

void SongEventList::resetIndexes()
{
    dueIndex_ = -1;
    runIndex_ = -1;
}

// Counts the first `position` events as already run: with 2 of 5, the next takeDue starts at event
// 3.
void SongEventList::setReached(int position)
{
    dueIndex_ = std::clamp(position, 0, count());
    runIndex_ = dueIndex_;
}

// Returns 1-based numbers of newly reached events. With times 0, 1000 and 2000, position 1500
// gives 2, and then 2500 gives 3. Moving back to 500 returns nothing but lowers the index to 0, so
// event 2 fires again when passed.
QList<int> SongEventList::takeDue(quint32 posMs)
{
    runIndex_ = dueIndex_;
    int due = 0;
    for (qsizetype i = 0; i < events_.size(); ++i) {
        const quint32 t = events_.at(i).time;
        if (t != 0 && t <= posMs)
            due = static_cast<int>(i) + 1;
    }
    dueIndex_ = due;
    QList<int> run;
    for (int k = std::max(runIndex_ + 1, 1); k <= dueIndex_; ++k)
        if (events_.at(k - 1).time != 0) // an event at 0 never fires, not even with later ones
            run.append(k);
    return run;
}

// Unlike takeDue, this gives a 0-based index, counts events at 0, excludes one exactly at posMs
// and changes no state; -1 means none.
int SongEventList::lastPassed(quint32 posMs) const
{
    int last = -1;
    for (qsizetype i = 0; i < events_.size(); ++i)
        if (events_.at(i).time < posMs)
            last = static_cast<int>(i);
    return last;
}

void ClearEvents()
{
    SongEvents.clear();
    EventsFileLoaded = false;
}

void AddEvent(qint32 mType, quint32 time, qint32 par1, qint32 par2, qint32 par3, qint32 par4,
              const QString &par5)
{
    SongEvents.add(mType, time, par1, par2, par3, par4, par5);
    EventsFileLoaded = SongEvents.count() > 0;
}

// The flag is recomputed from the count even when the index was refused, so it goes false with the
// last event.
bool DeleteEvent(int index)
{
    const bool done = SongEvents.remove(index);
    EventsFileLoaded = SongEvents.count() > 0;
    return done;
}

bool SetEventTime(int index, quint32 time)
{
    return SongEvents.setTime(index, time);
}

bool SetEventPar1(int index, qint32 value)
{
    return SongEvents.setPar1(index, value);
}

// Tries the path as stored, then its native form, then the last folder and file name under the
// data folder: C:\Songs\Img\a.jpg becomes _vgev_linked_files_/Img/a.jpg. The result may name a
// file that does not exist.
QString ResolveEventLinkedFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString native = NativePath(path);
    if (QFileInfo::exists(native))
        return native;
    QString stored = path;
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = stored.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || DataFolder.isEmpty())
        return path;
    const QString name = parts.last();
    const QString folder = parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
    // Dot names would lead out of the linked-files folder or name a folder, so the stored path is
    // returned unchanged.
    if (name == QStringLiteral("..") || name == QStringLiteral(".") || folder == QStringLiteral(".."))
        return path;
    QDir linked(QDir(DataFolder).filePath(QStringLiteral("_vgev_linked_files_")));
    // For D:\a.jpg the part before the name is the drive, which is no subfolder, so the file is
    // looked up directly in the linked-files folder.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char(':')))
        linked.setPath(linked.filePath(folder));
    const QString found = FindFileInFolder(linked.path(), name);
    return found.isEmpty() ? linked.filePath(name) : found;
}
