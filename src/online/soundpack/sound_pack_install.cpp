/*
 * Installs two bank files from a zip in stages, each of which must pass before the next. The
 * member names are checked first, then both members are extracted beside the final files under
 * temporary names and read back as banks, and last they are renamed into place. Existing banks are
 * not touched until both new ones have passed. Each failure is logged and returned with its own
 * status, and the archive is closed on every return path.
 */
#include "online/soundpack/sound_pack_install.h"

#include "common/log.h"
#include "engine/multitrack/zipper.h"
#include "engine/soundbanks/sound_banks.h"
#include "karaoke/textformats/zip_member.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cstdio>
#include <memory>

namespace {

// A bank is a few tens of megabytes; anything far larger is not our pack.
constexpr qint64 kMaxBankBytes = 512LL * 1024 * 1024;

// zip_discard closes the archive without writing anything back, which suits one that is only read.
struct ZipCloser {
    void operator()(zip_t *za) const { zip_discard(za); }
};

SoundPackResult failure(SoundPackStatus status, const QString &error)
{
    LogText(QStringLiteral("Sound pack not installed"), error);
    return SoundPackResult{status, error};
}

} // namespace

QString SoundPackBanksFolder(const QString &dataFolder)
{
    // An empty data folder stays empty and is refused by the installer; QDir would take it as the
    // current directory.
    return dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(QStringLiteral("banks"));
}

SoundPackResult InstallSoundPackArchive(const QString &zipPath, const QString &banksFolder,
                                        const std::function<void(int, int)> &progress)
{
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code));
    if (!za)
        return failure(SoundPackStatus::NotAnArchive, QStringLiteral("not a zip archive: %1").arg(zipPath));

    // Exactly two members, one for each bank.
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    const QString wanted[2] = {QString::fromLatin1(kPackBankB), QString::fromLatin1(kPackBankOpal)};
    zip_uint64_t indexOf[2] = {0, 0};
    bool seen[2] = {false, false};
    // Folder entries count as members too: both banks plus one folder entry make 3 and are
    // refused.
    if (count != 2)
        return failure(SoundPackStatus::WrongMembers, QStringLiteral("%1 members in the pack").arg(count));
    for (zip_uint64_t i = 0; i < 2; ++i) {
        const char *raw = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
        const QString base = SafeMemberName(raw ? QString::fromUtf8(raw) : QString());
        bool matched = false;
        for (int w = 0; w < 2; ++w) {
            // A bank already seen cannot match again, so the same name in two folders fails on the
            // second. With two members and two different matches, both banks are known to be
            // present after the loop.
            if (!seen[w] && base.compare(wanted[w], Qt::CaseInsensitive) == 0) {
                seen[w] = true;
                // The order in the archive is free. With the Opal bank first, indexOf becomes {1,
                // 0}.
                indexOf[w] = i;
                matched = true;
                break;
            }
        }
        if (!matched)
            return failure(SoundPackStatus::WrongMembers, QStringLiteral("unexpected member: %1").arg(base));
    }

    if (banksFolder.isEmpty() || !QDir().mkpath(banksFolder))
        return failure(SoundPackStatus::FileError, QStringLiteral("cannot create %1").arg(banksFolder));
    const QDir banks(banksFolder);
    QString temporary[2];
    const auto dropTemporaries = [&temporary] {
        for (const QString &t : temporary)
            if (!t.isEmpty())
                QFile::remove(t);
    };
    for (int w = 0; w < 2; ++w) {
        if (progress)
            progress(w + 1, 2);
        // The temporary sits in the banks folder itself, because rename cannot move a file across
        // file systems. Its name is stored before extraction, so a half-written file is removed as
        // well.
        temporary[w] = banks.filePath(QStringLiteral(".") + wanted[w] + QStringLiteral(".installing"));
        QString error;
        ZipMemberRead how;
        how.maxBytes = kMaxBankBytes;
        if (!ExtractZipMember(za.get(), indexOf[w], how, temporary[w], &error)) {
            dropTemporaries();
            return failure(SoundPackStatus::BadBank, wanted[w] + QStringLiteral(": ") + error);
        }
        QByteArray bytes;
        // The bytes are read only to prove that the file is a bank; they are not kept.
        if (!ReadBankFile(temporary[w], bytes) || bytes.isEmpty()) {
            dropTemporaries();
            return failure(SoundPackStatus::BadBank, wanted[w] + QStringLiteral(" is not a sound bank"));
        }
    }

    // Both banks are good: the older pack files go, the new banks replace
    // any of the same names (rename replaces the target in one step).
    QFile::remove(banks.filePath(QLatin1String(kPackOldOpal)));
    QFile::remove(banks.filePath(QLatin1String(kPackOldB)));
    for (int w = 0; w < 2; ++w) {
        const QString target = banks.filePath(wanted[w]);
        // std::rename and not QFile::rename, which refuses a target that already exists.
        if (std::rename(QFile::encodeName(temporary[w]).constData(), QFile::encodeName(target).constData()) !=
            0) {
            dropTemporaries();
            return failure(SoundPackStatus::FileError, QStringLiteral("cannot replace %1").arg(target));
        }
        // A moved file has no temporary any more; clearing the name leaves the cleanup only what
        // is still waiting.
        temporary[w].clear();
    }
    LogText(QStringLiteral("Sound pack installed"), banksFolder);
    return SoundPackResult{SoundPackStatus::Installed, QString()};
}
