/*
 * Unpacks a zipped MP3 and its CD+G graphics to two target files. checkCdgZipFile first runs the
 * installed closer, then passes the slot's target paths to ExtractCdgZip, which opens the archive,
 * finds each member by the end of its name and extracts the MP3 before it looks for the graphics.
 */
#include "karaoke/textformats/cdg_zip.h"

#include "common/ansi_codec.h"
#include "common/fileblocks/file_blocks.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "karaoke/textformats/zip_member.h"

#include <QFile>

#include <zip.h>

#include <memory>

namespace {

// A function-local static is built on first use, so a closer can be installed even while other
// globals are still being constructed.
std::function<void()> &cdgCloser()
{
    static std::function<void()> closer;
    return closer;
}

struct ArchiveCloser {
    // zip_discard closes the archive without writing changes; the unique_ptr runs it on each
    // return path and skips it for a null handle.
    void operator()(zip_t *za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Index of the first member whose upper-cased name ends in `suffix` and that
// can be read (a member with an encryption libzip cannot open is skipped);
// -1 when none.
zip_int64_t findMember(zip_t *za, const QString &suffix)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        // The suffix carries no dot, so "song.mp3" and "SONGMP3" both match. zip_get_name can
        // return null, hence the test of raw.
        if (raw && DecodeUtf8OrAnsi(QByteArray(raw)).toUpper().endsWith(suffix) &&
            ZipMemberReadable(za, zip_uint64_t(i)))
            return i;
    }
    return -1;
}

bool extractMember(zip_t *za, zip_int64_t index, const QString &target, QString *error)
{
    ZipMemberRead how;
    how.maxBytes = kMaxFileBlockBytes;
    return ExtractZipMember(za, zip_uint64_t(index), how, target, error);
}

} // namespace

void SetCdgReaderCloser(std::function<void()> closer)
{
    cdgCloser() = std::move(closer);
}

QString CdgZipMp3Target(int slot)
{
    return TempFolderSlash + QStringLiteral("temp_") + QString::number(slot) + QStringLiteral(".mp3");
}

QString CdgZipCdgTarget(int slot)
{
    return TempFolderSlash + QStringLiteral("temp_") + QString::number(slot) + QStringLiteral(".cdg");
}

int checkCdgZipFile(const QString &zipFileName, int slot, QString *error)
{
    if (cdgCloser())
        cdgCloser()();
    return ExtractCdgZip(zipFileName, CdgZipMp3Target(slot), CdgZipCdgTarget(slot), error);
}

int ExtractCdgZip(const QString &zipFileName, const QString &mp3Target, const QString &cdgTarget,
                  QString *error)
{
    LogText(QStringLiteral("checkCdgZipFile"), mp3Target + QStringLiteral(" | ") + cdgTarget);
    if (TempFolderSlash.isEmpty()) {
        setError(error, QStringLiteral("no temp folder"));
        return -1;
    }
    // Without this, a result of 0 or 1 would leave an earlier song's file under a target name.
    QFile::remove(mp3Target);
    QFile::remove(cdgTarget);

    int code = 0;
    Archive za(zip_open(QFile::encodeName(zipFileName).constData(), ZIP_RDONLY, &code));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        // The message belongs to ze, so it is copied into a QString before zip_error_fini releases
        // it.
        setError(error, zipFileName + QStringLiteral(": ") + QString::fromLocal8Bit(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return -1;
    }
    const zip_int64_t mp3 = findMember(za.get(), QStringLiteral("MP3"));
    if (mp3 < 0)
        return 0;
    if (!extractMember(za.get(), mp3, mp3Target, error))
        return -1;
    const zip_int64_t cdg = findMember(za.get(), QStringLiteral("CDG"));
    if (cdg < 0)
        return 1;
    if (!extractMember(za.get(), cdg, cdgTarget, error))
        return -1;
    return 2;
}
