/*
 * Passes the files to ZipPackage with the package password and the cancel flag, wrapping the
 * progress callback when one was given so that an empty one is not called.
 */
#include "engine/multitrack/vmk_lyrics_packer.h"

#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"

bool VmkLyricsPacker::pack(const QString &archivePath, const QStringList &files,
                           const std::function<void(int percent)> &progress, QString *error)
{
    ZipProgressFn report;
    if (progress)
        report = [&progress](int percent) { progress(percent); };
    return ZipPackage(archivePath, QString::fromLatin1(kVmkPassword), files, true, error, report, cancel_);
}
