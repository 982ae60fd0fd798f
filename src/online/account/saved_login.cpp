/*
 * Keeps one login as a two-line text file, user first and password second, and encodes values for
 * request addresses. Loading, saving and deleting all ask SavedLoginFile() for the path when they
 * are called, so a folder override applies to the three alike from the next call on. The override
 * is the only state kept between calls and is guarded by a mutex. Saving goes through a temporary
 * file, so a failed save leaves the earlier login in place.
 */
#include "online/account/saved_login.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <mutex>

namespace {

constexpr char kFileName[] = "account-login";

std::mutex g_folderLock;
QString g_folder; // empty: the configuration folder

QString folderOfLogin()
{
    {
        std::lock_guard<std::mutex> lock(g_folderLock);
        if (!g_folder.isEmpty())
            return g_folder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

QString SavedLoginFile()
{
    // An empty folder has to stay an empty path: QDir("") means the current directory, and the
    // password would be looked for and written there.
    const QString folder = folderOfLogin();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kFileName));
}

void SetSavedLoginFolder(const QString &folder)
{
    std::lock_guard<std::mutex> lock(g_folderLock);
    g_folder = folder;
}

std::optional<SavedLogin> LoadSavedLogin()
{
    const QString path = SavedLoginFile();
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A login file is two short lines; anything large is not ours.
    const QByteArray bytes = file.read(64 * 1024);
    // "a\nb\n" splits into "a", "b" and an empty third item, so the check below asks for at least
    // two lines and ignores what follows them.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (lines.size() < 2 || lines[0].isEmpty() || lines[1].isEmpty())
        return std::nullopt;
    return SavedLogin{lines[0], lines[1]};
}

bool SaveSavedLogin(const SavedLogin &login, QString *error)
{
    // Every failure leaves through here, so a caller that passed no `error` is served as well.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A line break inside a value would split it on the next load.
    auto oneLine = [](const QString &s) {
        return !s.isEmpty() && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'));
    };
    if (!oneLine(login.user) || !oneLine(login.password))
        return fail(QStringLiteral("invalid login"));
    const QString path = SavedLoginFile();
    if (path.isEmpty())
        return fail(QStringLiteral("no configuration folder"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot create %1").arg(folder));
        // Only a folder created here is narrowed; one that already exists keeps its mode. The
        // owner's execute bit is what lets the owner enter the folder.
        QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // Narrow the temporary file before the password is written to it; the
    // rename keeps the mode.
    if (!file.setPermissions(kOwnerOnly)) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot restrict %1").arg(path));
    }
    const QByteArray bytes = (login.user + QLatin1Char('\n') + login.password + QLatin1Char('\n')).toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting(), so that the reason reported is the one of the write.
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool DeleteSavedLogin()
{
    const QString path = SavedLoginFile();
    // Nothing to delete counts as success, so a second call also returns true.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

QString PercentEncodeValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
