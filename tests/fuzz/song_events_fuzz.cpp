// libFuzzer target for the song events file (.vgev): the bytes as the
// events file beside a song, loaded as the song start loads it. A table that
// loads is sorted by time, writes back to a file that loads as the same
// table, fires each event at most once on the way through the song, and its
// file paths resolve to themselves or inside the data folder's linked files.

#include "fuzz_support.h"

#include "common/paths.h"
#include "library/song_events.h"

#include <QDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void checkFiring(SongEventList &list)
{
    QList<int> fired;
    for (quint32 pos : {0u, 1u, 500u, 10000u, 60000u, 600000u, 0xFFFFFFFFu}) {
        const QList<int> due = list.takeDue(pos);
        for (int k : due) {
            fuzz::require(k >= 1 && k <= list.count(), "a due event outside the table");
            fuzz::require(!fired.contains(k), "an event fired twice without a seek back");
            fuzz::require(list.events().at(k - 1).time != 0, "an event at time 0 fired");
            fired.append(k);
        }
        const int passed = list.lastPassed(pos);
        fuzz::require(passed >= -1 && passed < list.count(), "the last passed event outside the table");
    }
}

void checkLinkedFile(const QString &path)
{
    static const QString linked =
        QDir(DataFolder).filePath(QStringLiteral("_vgev_linked_files_")) + QLatin1Char('/');
    const QString resolved = ResolveEventLinkedFile(path);
    if (resolved == path || resolved == NativePath(path))
        return;
    fuzz::require(QDir::cleanPath(resolved).startsWith(linked),
                  "an event's file resolves outside the linked-files folder");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = fuzz::setUp("song_events");
    static const QString file = folder + QStringLiteral("/song.kar.vgev");
    static const QString again = folder + QStringLiteral("/again.vgev");
    fuzz::writeFile(file, fuzz::bytes(data, size));

    SongEventList list;
    const SongEventList::LoadResult result = list.load(file);
    if (result != SongEventList::LoadResult::Loaded) {
        fuzz::require(list.count() == 0, "a file that did not load changed the table");
        return 0;
    }
    fuzz::require(qsizetype(size) >= 4 + qsizetype(list.count()) * kEventRecordSize,
                  "more events than the file holds");
    fuzz::require(
        std::is_sorted(list.events().begin(), list.events().end(),
                       [](const TVonliraEvent &a, const TVonliraEvent &b) { return a.time < b.time; }),
        "a loaded table is not sorted by time");
    fuzz::require(list.dueIndex() == -1 && list.runIndex() == -1, "a load did not reset the indexes");

    // The bytes the writer writes (its atomic, synced write would only slow the run down).
    fuzz::writeFile(again, list.toBytes());
    SongEventList back;
    fuzz::require(back.load(again) == SongEventList::LoadResult::Loaded, "a written table does not load");
    fuzz::require(back.events() == list.events(), "a written table loads as other events");

    for (const TVonliraEvent &e : list.events()) {
        fuzz::require(e.par5.size() <= kEventPathBytes, "a path longer than its field");
        int lo = 0;
        int hi = 0;
        const bool known = EventPar1Range(e.mType, lo, hi);
        const qint32 clamped = ClampEventPar1(e.mType, e.par1);
        fuzz::require(clamped >= lo && clamped <= hi && (known || clamped == 0), "par1 clamped out of range");
        checkLinkedFile(e.par5);
    }
    checkFiring(list);
    return 0;
}
