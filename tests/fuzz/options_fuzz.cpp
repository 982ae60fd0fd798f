// libFuzzer target for the options file: the bytes as vlopt.ini in the
// private data folder, loaded as at start-up. Whatever was loaded saves, and
// the saved file loads and saves again to the same bytes.

#include "fuzz_support.h"

#include "common/options.h"
#include "common/paths.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray savedFile()
{
    QFile f(OptionsFile);
    fuzz::require(f.open(QIODevice::ReadOnly), "the options file was not saved");
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("options"), true);
    (void)ready;
    QFile::remove(OptionsFile + QStringLiteral(".bad"));
    fuzz::writeFile(OptionsFile, fuzz::bytes(data, size));
    LOAD_OPTIONS();
    // The debug log would only slow the run down.
    LOG_ON = false;
    fuzz::require(SAVE_OPTIONS(), "the loaded options cannot be saved");
    const QByteArray first = savedFile();
    LOAD_OPTIONS();
    LOG_ON = false;
    fuzz::require(SAVE_OPTIONS(), "the reloaded options cannot be saved");
    fuzz::require(savedFile() == first, "options saved, loaded and saved again changed");
    return 0;
}
