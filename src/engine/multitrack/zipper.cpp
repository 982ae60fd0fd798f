#include "engine/multitrack/zipper.h"

#include "common/ansi_codec.h"
#include "common/log.h"
#include "karaoke/textformats/zip_member.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <zip.h>

#include <cstdio>
#include <memory>
#include <vector>

std::atomic<quint8> ZipProgress{0};

namespace {

struct ArchiveCloser {
    void operator()(zip_t *za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString openErrorText(int code)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return text;
}

Archive openForReading(const QString &fileName, QString *error)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    if (!za)
        setError(error, fileName + QStringLiteral(": ") + openErrorText(code));
    return Archive(za);
}

// Member names are taken as UTF-8 when valid, else as Windows-1252 (what
// Windows programs write without the UTF-8 flag).
QString decodedMemberName(zip_t *za, zip_uint64_t index)
{
    const char *raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    return raw ? DecodeUtf8OrAnsi(QByteArray(raw)) : QString();
}

void storeProgress(int percent)
{
    ZipProgress.store(quint8(qBound(0, percent, 100)));
}

struct PackState {
    const ZipProgressFn *progress = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    int lastPercent = -1;
};

void packProgress(zip_t *, double fraction, void *ud)
{
    auto *state = static_cast<PackState *>(ud);
    const int percent = qBound(0, int(fraction * 100.0), 100);
    storeProgress(percent);
    if (percent != state->lastPercent) {
        state->lastPercent = percent;
        if (state->progress && *state->progress)
            (*state->progress)(percent);
    }
}

int packCancelled(zip_t *, void *ud)
{
    const auto *state = static_cast<PackState *>(ud);
    return state->cancel && state->cancel->load() ? 1 : 0;
}

QString temporaryPathBeside(const QString &target)
{
    for (;;) {
        const QString candidate =
            target +
            QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

QString SafeMemberName(const QString &memberName)
{
    const qsizetype cut =
        std::max(memberName.lastIndexOf(QLatin1Char('/')), memberName.lastIndexOf(QLatin1Char('\\')));
    const QString base = memberName.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") ||
        base.contains(QChar(0)))
        return QString();
    return base;
}

bool UnzipPackage(const QString &fileName, const QString &password, const QString &destFolder, QString *error)
{
    storeProgress(0);
    Archive za = openForReading(fileName, error);
    if (!za)
        return false;
    if (!QDir().mkpath(destFolder)) {
        setError(error, QStringLiteral("cannot create ") + destFolder);
        return false;
    }
    ZipMemberRead how;
    how.password = password.toUtf8();

    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    quint64 total = 0;
    std::vector<zip_stat_t> stats(size_t(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_init(&stats[size_t(i)]);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &stats[size_t(i)]) == 0 &&
            (stats[size_t(i)].valid & ZIP_STAT_SIZE))
            total += stats[size_t(i)].size;
    }

    const QDir dest(destFolder);
    QSet<QString> written;
    quint64 done = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString raw = decodedMemberName(za.get(), zip_uint64_t(i));
        const QString base = raw.endsWith(QLatin1Char('/')) ? QString() : SafeMemberName(raw);
        if (base.isEmpty()) {
            LogText(QStringLiteral("unzip skipped"), raw);
            continue;
        }
        if (written.contains(base)) {
            LogText(QStringLiteral("unzip skipped duplicate"), raw);
            continue;
        }
        if (!ZipMemberReadable(za.get(), zip_uint64_t(i)))
            continue;
        const quint64 before = done;
        QString failure;
        if (!ExtractZipMember(za.get(), zip_uint64_t(i), how, dest.filePath(base), &failure,
                              [&](qint64 written) {
                                  done = before + quint64(written);
                                  if (total > 0)
                                      storeProgress(int(done * 100 / total));
                              })) {
            setError(error, raw + QStringLiteral(": ") + failure);
            return false;
        }
        written.insert(base);
    }
    storeProgress(100);
    return true;
}

bool ZipPackage(const QString &fileName, const QString &password, const QStringList &files, bool uncompressed,
                QString *error, const ZipProgressFn &progress, const std::atomic<bool> *cancel)
{
    storeProgress(0);
    if (files.isEmpty()) {
        setError(error, QStringLiteral("nothing to pack"));
        return false;
    }
    const QString temporary = temporaryPathBeside(fileName);
    int code = 0;
    Archive za(zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!za) {
        setError(error, temporary + QStringLiteral(": ") + openErrorText(code));
        return false;
    }
    const QByteArray pass = password.toUtf8();

    auto fail = [&](const QString &text) {
        LogText(QStringLiteral("ERROR"), text);
        setError(error, text);
        za.reset(); // discards: nothing is written
        QFile::remove(temporary);
        return false;
    };

    QSet<QString> names;
    for (const QString &path : files) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (!info.isFile() || !info.isReadable())
            return fail(path + QStringLiteral(": file missing or unreadable"));
        if (names.contains(name))
            return fail(path + QStringLiteral(": a member of that name is already in the list"));
        names.insert(name);
        zip_source_t *src = zip_source_file(za.get(), QFile::encodeName(path).constData(), 0, -1);
        if (!src)
            return fail(path + QStringLiteral(": ") + QString::fromLocal8Bit(zip_strerror(za.get())));
        const zip_int64_t index = zip_file_add(za.get(), name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            return fail(path + QStringLiteral(": ") + QString::fromLocal8Bit(zip_strerror(za.get())));
        }
        const bool set =
            zip_set_file_compression(za.get(), zip_uint64_t(index),
                                     uncompressed ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0 &&
            (pass.isEmpty() || zip_file_set_encryption(za.get(), zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                                       pass.constData()) == 0);
        if (!set)
            return fail(path + QStringLiteral(": ") + QString::fromLocal8Bit(zip_strerror(za.get())));
        LogLine(QStringLiteral("zip added : ") + path);
    }

    PackState state{&progress, cancel};
    zip_register_progress_callback_with_state(za.get(), 0.01, packProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(za.get(), packCancelled, nullptr, &state);
    // Members are read and written here; any failure keeps the old file.
    if (zip_close(za.get()) != 0) {
        const QString why = cancel && cancel->load() ? QStringLiteral("cancelled")
                                                     : QString::fromLocal8Bit(zip_strerror(za.get()));
        return fail(fileName + QStringLiteral(": ") + why);
    }
    za.release(); // closed
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(temporary);
        const QString text = fileName + QStringLiteral(": cannot replace the file");
        LogText(QStringLiteral("ERROR"), text);
        setError(error, text);
        return false;
    }
    storeProgress(100);
    return true;
}

bool ListZipMembers(const QString &fileName, QStringList &names, QString *error)
{
    names.clear();
    Archive za = openForReading(fileName, error);
    if (!za)
        return false;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString raw = decodedMemberName(za.get(), zip_uint64_t(i));
        const QString base = raw.endsWith(QLatin1Char('/')) ? QString() : SafeMemberName(raw);
        if (!base.isEmpty() && ZipMemberReadable(za.get(), zip_uint64_t(i)))
            names << base;
    }
    return true;
}

bool ReadZipMember(const QString &fileName, const QString &password, const QString &memberName,
                   qint64 maxBytes, QByteArray &data, QString *error)
{
    data.clear();
    Archive za = openForReading(fileName, error);
    if (!za)
        return false;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString raw = decodedMemberName(za.get(), zip_uint64_t(i));
        if (raw.endsWith(QLatin1Char('/')) ||
            SafeMemberName(raw).compare(memberName, Qt::CaseInsensitive) != 0)
            continue;
        if (!ZipMemberReadable(za.get(), zip_uint64_t(i)))
            continue;
        ZipMemberRead how;
        how.password = password.toUtf8();
        how.maxBytes = maxBytes;
        how.prefix = true;
        QString failure;
        if (!ReadZipMemberBytes(za.get(), zip_uint64_t(i), how, data, &failure)) {
            setError(error, raw + QStringLiteral(": ") + failure);
            return false;
        }
        return true;
    }
    setError(error, memberName + QStringLiteral(" is not in ") + fileName);
    return false;
}
