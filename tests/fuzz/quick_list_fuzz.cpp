// libFuzzer target for the quick lists: the bytes as the start-up list
// f10v2.ini, as the old f10.ini and as a named list in STORE, each read with
// the program's readers; a list that reads whole writes back and reads back
// as the same entries.

#include "fuzz_support.h"

#include "common/paths.h"
#include "library/quick_lists.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

void checkRoundTrip(const Tf10ListArray &list, bool oldFormat)
{
    Tf10ListArray again;
    fuzz::require(DecodeF10List(EncodeF10List(list, oldFormat), oldFormat, again),
                  "a list written by EncodeF10List does not read back");
    fuzz::require(again.size() == list.size(), "a list read back has another number of entries");
    for (qsizetype i = 0; i < list.size(); ++i) {
        fuzz::require(again[i].filename == list[i].filename,
                      "a quick-list name does not read back as written");
        fuzz::require(oldFormat || again[i].IdOrList == list[i].IdOrList, "a song id does not read back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("quick_list"), true);
    (void)ready;
    static const QString named = QDir(StoreFolder).filePath(QStringLiteral("fuzz.f10"));
    const QByteArray input = fuzz::bytes(data, size);

    for (bool oldFormat : {false, true}) {
        Tf10ListArray list;
        if (DecodeF10List(input, oldFormat, list))
            checkRoundTrip(list, oldFormat);
    }

    // The start-up load takes f10v2.ini, else the old f10.ini.
    F10List.clear();
    fuzz::writeFile(F10IniFile, input);
    LoadStartupF10List();
    QFile::remove(F10IniFile);
    fuzz::writeFile(F10OldIniFile, input);
    LoadStartupF10List();
    QFile::remove(F10OldIniFile);

    // A named list in STORE.
    fuzz::writeFile(named, input);
    ListF10Files();
    ReadF10ListFile(named, false);
    for (qsizetype i = F10List.size() - 1; i >= 0; --i)
        RemoveFromF10List(static_cast<int>(i));
    QFile::remove(named);
    return 0;
}
