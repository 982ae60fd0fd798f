#include "engine/multitrack/zipper.h"

#include "common/ansi_codec.h"
#include "common/log.h"
#include "karaoke/textformats/zip_member.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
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

// A multitrack member is one audio track: ten minutes of CD-quality WAV are
// about 100 MB, so a member over 1 GiB is no track.
constexpr qint64 kMaxPackageMemberBytes = qint64(1) << 30;
// Left free on the disk past what an unpack writes: the program goes on
// writing its database, log and options there.
constexpr qint64 kUnpackSpareBytes = 64 * 1024 * 1024;

// A member the readers take out of an archive.
struct TakeableMember {
    zip_uint64_t index = 0;
    QString raw;  // its name as stored
    QString base; // its safe base name
};

// Hands each member to `visit` in archive order, with its name as stored and
// its safe base name (empty for a folder or a name that leaves none), until
// `visit` returns true. True when it did.
template <typename Visit> bool visitMembers(zip_t *za, Visit visit)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString raw = decodedMemberName(za, zip_uint64_t(i));
        const QString base = raw.endsWith(QLatin1Char('/')) ? QString() : SafeMemberName(raw);
        if (visit(zip_uint64_t(i), raw, base))
            return true;
    }
    return false;
}

// The members with a safe base name and an encryption we can read, in
// archive order; the others are logged and left out. Base names may repeat.
std::vector<TakeableMember> takeableMembers(zip_t *za)
{
    std::vector<TakeableMember> members;
    visitMembers(za, [&](zip_uint64_t index, const QString &raw, const QString &base) {
        if (base.isEmpty())
            LogText(QStringLiteral("zip member skipped"), raw + QStringLiteral(": no file name"));
        else if (ZipMemberReadable(za, index))
            members.push_back({index, raw, base});
        return false;
    });
    return members;
}

// The folders mkpath would make for `folder`, deepest first.
QStringList missingFolders(const QString &folder)
{
    QStringList missing;
    QString path = QFileInfo(folder).absoluteFilePath();
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        missing << path;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    return missing;
}

// Unpacked under their base names, a later member of an earlier one's name
// would overwrite it.
std::vector<TakeableMember> membersToUnpack(zip_t *za)
{
    std::vector<TakeableMember> members;
    QSet<QString> names;
    for (TakeableMember &m : takeableMembers(za)) {
        if (names.contains(m.base)) {
            LogText(QStringLiteral("unzip skipped duplicate"), m.raw);
            continue;
        }
        names.insert(m.base);
        members.push_back(std::move(m));
    }
    return members;
}

// Adds up the sizes the members claim; a member whose size is unknown or
// more than a track holds refuses the package.
bool sumClaimedSizes(zip_t *za, const std::vector<TakeableMember> &members, quint64 &total, QString *error)
{
    for (const TakeableMember &m : members) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, m.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            setError(error, m.raw + QStringLiteral(": the member's size is unknown"));
            return false;
        }
        if (st.size > quint64(kMaxPackageMemberBytes)) {
            setError(
                error,
                m.raw + QStringLiteral(": the member claims %1 bytes, more than a track holds").arg(st.size));
            return false;
        }
        total += st.size;
    }
    return true;
}

// What an unpack has put on disk, so that a refusal takes it all back.
struct UnpackTraces {
    QStringList madeFolders; // deepest first: a folder goes once it is empty
    QStringList temporaries;
    QStringList placed;

    void removeAll() const
    {
        for (const QString &path : temporaries)
            QFile::remove(path);
        for (const QString &path : placed)
            QFile::remove(path);
        for (const QString &folder : madeFolders)
            QDir().rmdir(folder);
    }
};

bool prepareDestination(const QString &destFolder, quint64 total, QString &failure)
{
    if (!QDir().mkpath(destFolder)) {
        failure = QStringLiteral("cannot create ") + destFolder;
        return false;
    }
    const QStorageInfo volume(destFolder);
    if (volume.isValid() && volume.isReady() && volume.bytesAvailable() >= 0 &&
        quint64(volume.bytesAvailable()) < total + quint64(kUnpackSpareBytes)) {
        failure = QStringLiteral("%1 bytes to unpack, %2 free in %3")
                      .arg(total)
                      .arg(volume.bytesAvailable())
                      .arg(destFolder);
        return false;
    }
    return true;
}

// Each temporary file is listed before it is written, so a member that
// fails halfway leaves no part of it behind either.
bool extractToTemporaries(zip_t *za, const std::vector<TakeableMember> &members, const QString &password,
                          const QString &destFolder, quint64 total, QStringList &temporaries,
                          QString &failure)
{
    ZipMemberRead how;
    how.password = password.toUtf8();
    how.maxBytes = kMaxPackageMemberBytes;
    const QDir dest(destFolder);
    quint64 done = 0;
    for (const TakeableMember &m : members) {
        const QString temporary = temporaryPathBeside(dest.filePath(m.base));
        temporaries << temporary;
        const quint64 before = done;
        QString why;
        if (!ExtractZipMember(za, m.index, how, temporary, &why, [&](qint64 written) {
                done = before + quint64(written);
                if (total > 0)
                    storeProgress(int(std::min(done, total) * 100 / total));
            })) {
            failure = m.raw + QStringLiteral(": ") + why;
            return false;
        }
    }
    return true;
}

// The temporary files take their members' names, replacing files of those
// names.
bool placeMembers(const std::vector<TakeableMember> &members, const QString &destFolder, UnpackTraces &traces,
                  QString &failure)
{
    const QDir dest(destFolder);
    for (qsizetype i = 0; i < traces.temporaries.size(); ++i) {
        const QString target = dest.filePath(members[size_t(i)].base);
        if (std::rename(QFile::encodeName(traces.temporaries[i]).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            failure = target + QStringLiteral(": cannot replace the file");
            return false;
        }
        traces.placed << target;
    }
    return true;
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

    // What will be written, and its claimed size, is known and checked
    // before the first byte goes to disk.
    const std::vector<TakeableMember> members = membersToUnpack(za.get());
    quint64 total = 0;
    if (!sumClaimedSizes(za.get(), members, total, error))
        return false;

    // Each member goes to a temporary file beside its target; the targets
    // appear only once every member was read whole.
    UnpackTraces traces{missingFolders(destFolder), {}, {}};
    QString failure;
    if (!prepareDestination(destFolder, total, failure) ||
        !extractToTemporaries(za.get(), members, password, destFolder, total, traces.temporaries, failure) ||
        !placeMembers(members, destFolder, traces, failure)) {
        traces.removeAll();
        setError(error, failure);
        return false;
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
    for (const TakeableMember &m : takeableMembers(za.get()))
        names << m.base;
    return true;
}

bool ReadZipMember(const QString &fileName, const QString &password, const QString &memberName,
                   qint64 maxBytes, QByteArray &data, QString *error)
{
    data.clear();
    Archive za = openForReading(fileName, error);
    if (!za)
        return false;
    bool read = false;
    const bool found =
        visitMembers(za.get(), [&](zip_uint64_t index, const QString &raw, const QString &base) {
            const bool folder = raw.endsWith(QLatin1Char('/'));
            if (folder || base.compare(memberName, Qt::CaseInsensitive) != 0 ||
                !ZipMemberReadable(za.get(), index))
                return false;
            ZipMemberRead how;
            how.password = password.toUtf8();
            how.maxBytes = maxBytes;
            how.prefix = true;
            QString failure;
            read = ReadZipMemberBytes(za.get(), index, how, data, &failure);
            if (!read)
                setError(error, raw + QStringLiteral(": ") + failure);
            return true;
        });
    if (!found)
        setError(error, memberName + QStringLiteral(" is not in ") + fileName);
    return read;
}
