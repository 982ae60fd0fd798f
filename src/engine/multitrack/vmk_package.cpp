/*
 * Reads, unpacks and writes multitrack packages on top of the zip helpers and the header codec.
 * ReadVmkHeader and LoadVmkPackage both put the main track through SelectVmkTracks, the first with
 * the archive's member names, the second with the files found after unpacking. LoadVmkPackage
 * chains ExtractVmkHeader, ReadVmkHeaderFile and the selection, then turns the names into paths.
 * Both hand the header to the caller after every check has passed.
 */
#include "engine/multitrack/vmk_package.h"

#include "common/atomic_write.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/multitrack/zipper.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Returns false in every case so that callers can log, report and leave in one statement. The log
// entry is written even when `error` is null.
bool failRead(const QString &reason, QString *error)
{
    LogText(QStringLiteral("readVmk exception"), reason);
    setError(error, reason);
    return false;
}

QString trimTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) <= QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

} // namespace

bool IsVmkTrackName(const QString &name)
{
    return name.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}

VmkTrackSelection SelectVmkTracks(const QString &mainTrack, const QStringList &memberNames)
{
    VmkTrackSelection result;
    const QString main = trimTrailingBlanks(mainTrack);
    if (main.isEmpty()) {
        result.error = QStringLiteral("the header names no main track");
        return result;
    }
    // Bare names are required because LoadVmkPackage lists the files directly in the working
    // folder and joins each name to it.
    if (main.contains(QLatin1Char('/')) || main.contains(QLatin1Char('\\'))) {
        result.error = QStringLiteral("the main track name holds a folder: ") + main;
        return result;
    }
    QStringList audio;
    for (const QString &name : memberNames) {
        if (IsVmkTrackName(name))
            audio << name;
    }
    // Upper-cased names decide first and the raw spelling breaks ties, so the order does not
    // depend on how the archive lists its members: "b.wav", "A.wav" becomes "A.wav", "b.wav".
    std::sort(audio.begin(), audio.end(), [](const QString &a, const QString &b) {
        const int c = a.toUpper().compare(b.toUpper());
        return c != 0 ? c < 0 : a < b;
    });
    // The exact spelling is tried first because a package may hold both "Song.wav" and "song.wav".
    // Failing that, the first match in sorted order is taken regardless of case.
    qsizetype mainIndex = audio.indexOf(main);
    if (mainIndex < 0) {
        mainIndex =
            std::find_if(audio.cbegin(), audio.cend(),
                         [&](const QString &n) { return n.compare(main, Qt::CaseInsensitive) == 0; }) -
            audio.cbegin();
        if (mainIndex == audio.size()) {
            result.error = QStringLiteral("the main track is not in the package: ") + main;
            return result;
        }
    }
    // The main track goes in before the limit is applied, so it cannot be dropped. With 18 audio
    // members the result is the main track, 15 others and 2 in `dropped`.
    result.tracks << audio.at(mainIndex);
    for (qsizetype i = 0; i < audio.size(); ++i) {
        if (i == mainIndex)
            continue;
        if (result.tracks.size() < kVmkMaxTracks)
            result.tracks << audio.at(i);
        else
            result.dropped << audio.at(i);
    }
    // Surplus tracks are logged and the selection still succeeds.
    for (const QString &name : std::as_const(result.dropped))
        LogText(QStringLiteral("vmk track left out (more than 16)"), name);
    result.ok = true;
    return result;
}

bool ReadVmkHeader(const QString &packagePath, VMK_HEADER &header, QString *error)
{
    QString reason;
    QStringList members;
    if (!ListZipMembers(packagePath, members, &reason))
        return failRead(reason, error);
    QByteArray bytes;
    if (!ReadZipMember(packagePath, QString::fromLatin1(kVmkPassword), QString::fromLatin1(kVmkHeaderMember),
                       VmkLayout::kSize, bytes, &reason))
        return failRead(reason, error);
    // Decoded into a local record, so the caller's header keeps its old content when the main
    // track check fails.
    VMK_HEADER read;
    if (!DecodeVmkHeader(bytes, read))
        return failRead(QStringLiteral("the header is shorter than %1 bytes").arg(VmkLayout::kSize), error);
    const VmkTrackSelection tracks = SelectVmkTracks(read.MainTrack, members);
    if (!tracks.ok)
        return failRead(tracks.error, error);
    header = read;
    return true;
}

bool ReadVmkHeaderFile(const QString &headerPath, VMK_HEADER &header, QString *error)
{
    QFile file(headerPath);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, headerPath + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // Reads no more than one record; a short or failed read ends in the size check of
    // DecodeVmkHeader. Nothing is logged here, as LoadVmkPackage logs the reason itself.
    if (!DecodeVmkHeader(file.read(VmkLayout::kSize), header)) {
        setError(error, QStringLiteral("the header is shorter than %1 bytes").arg(VmkLayout::kSize));
        return false;
    }
    return true;
}

QString ExtractVmkHeader(const QString &packagePath, const QString &folder, QString *error)
{
    // An empty path must be refused before the clearing below: QDir takes it as the current
    // directory, whose files would then be deleted.
    if (folder.isEmpty()) {
        setError(error, QStringLiteral("the temporary folder is not set up"));
        return QString();
    }
    QDir dir(folder);
    if (dir.exists()) {
        // Hidden and system files are included because LoadVmkPackage lists them too; a leftover
        // audio file would otherwise be taken for a track of the new package.
        const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : files)
            dir.remove(name);
    } else if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("cannot create ") + folder);
        return QString();
    }
    QString reason;
    if (!UnzipPackage(packagePath, QString::fromLatin1(kVmkPassword), folder, &reason)) {
        dir.removeRecursively();
        setError(error, reason);
        return QString();
    }
    // The path is put together without looking for the file, so a caller learns that the member is
    // missing when opening it.
    return dir.filePath(QString::fromLatin1(kVmkHeaderMember));
}

QString WriteVmkHeader(const VMK_HEADER &header, const QString &folder, QStringList *changedFields,
                       QString *error)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        setError(error, QStringLiteral("cannot create ") + folder);
        return QString();
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(kVmkHeaderMember));
    // The header is encoded before the write begins, so `changedFields` is filled even when
    // writing fails.
    if (!WriteFileAtomic(path, EncodeVmkHeader(header, changedFields), error))
        return QString();
    return path;
}

bool LoadVmkPackage(const QString &packagePath, const QString &folder, VMK_HEADER &header,
                    QStringList &trackPaths, QString *error)
{
    // Cleared up front: after a failure the list is empty, while `header` keeps its previous
    // value.
    trackPaths.clear();
    QString reason;
    const QString headerPath = ExtractVmkHeader(packagePath, folder, &reason);
    if (headerPath.isEmpty())
        return failRead(reason, error);
    QDir dir(folder);
    VMK_HEADER read;
    VmkTrackSelection tracks;
    if (!ReadVmkHeaderFile(headerPath, read, &reason)) {
        // A read failure is stored as a failed selection (`ok` is still false), so both kinds of
        // failure share the cleanup below.
        tracks.error = reason;
    } else {
        tracks = SelectVmkTracks(read.MainTrack, dir.entryList(QDir::Files | QDir::Hidden | QDir::System));
    }
    if (!tracks.ok) {
        // An invalid package leaves nothing behind, like a failed unpack.
        dir.removeRecursively();
        return failRead(tracks.error, error);
    }
    // The selection's order is kept, so index i here is also track i for the bits of
    // NotTransposedMask.
    for (const QString &name : tracks.tracks)
        trackPaths << dir.filePath(name);
    header = read;
    return true;
}
