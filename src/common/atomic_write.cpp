#include "common/atomic_write.h"

#include "common/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool fsyncPath(const QString &path, int flags, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems refuse fsync on a folder; there is nothing more to do.
    if (rc != 0 && (flags & O_DIRECTORY) && (err == EINVAL || err == EROFS))
        rc = 0;
    if (rc != 0 && error)
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
    return rc == 0;
}

} // namespace

bool SyncFile(const QString &path, QString *error)
{
    return fsyncPath(path, O_RDONLY, error);
}

bool SyncFolderOf(const QString &path, QString *error)
{
    return fsyncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY, error);
}

bool RenameDurably(const QString &from, const QString &to, QString *error)
{
    if (!SyncFile(from, error))
        return false;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QStringLiteral("Cannot rename %1 to %2").arg(from, to);
        return false;
    }
    QString why;
    // The new name is in place and the old bytes gone: a folder that will
    // not sync is no failure of the save, only worth a line in the log.
    if (!SyncFolderOf(to, &why))
        LogText(QStringLiteral("RenameDurably"), why);
    return true;
}

bool WriteFileAtomic(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Unbuffered, so a short write (disk full, size limit) is seen here and
    // not lost in a flush that commit() does not check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // commit() syncs the temporary before renaming it over the target.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString why;
    if (!SyncFolderOf(path, &why))
        LogText(QStringLiteral("WriteFileAtomic"), why);
    return true;
}
