/*
 * Writes a package on a worker thread. The calling thread checks the tracks against the header and
 * writes the header into a temporary build folder; the worker then zips tracks and header and
 * reports through queued calls, so the signals are emitted on the object's own thread. The thread
 * pointer doubles as the busy flag, set from the start of the packing until workerDone() has run.
 * A refused start returns false and also emits finished with an empty path; a failed packing is
 * told by the signal alone.
 */
#include "engine/multitrack/vmk_file_creator.h"

#include "common/ansi_codec.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <exception>

VmkFileCreator::VmkFileCreator(QObject *parent) : QObject(parent) {}

VmkFileCreator::~VmkFileCreator()
{
    if (thread_) {
        // The worker uses this object, its cancel flag and the build folder, so it must have ended
        // before the members are destroyed.
        cancel_ = true;
        thread_->wait();
        delete thread_;
    }
}

void VmkFileCreator::fail(const QString &error)
{
    LogText(QStringLiteral("createVmkFile"), error);
    // Queued, so the caller gets its false before finished is emitted.
    QMetaObject::invokeMethod(
        this, [this, error] { emit finished(QString(), error); }, Qt::QueuedConnection);
}

bool VmkFileCreator::createVmkFile(const VMK_HEADER &header, const QStringList &trackPaths,
                                   const QString &target, int highestIndex)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (thread_) {
        fail(QStringLiteral("a package is being written"));
        return false;
    }
    // With three paths the index may be 0 to 2; passing this test also ensures that the first
    // path, read below, exists.
    if (highestIndex < 0 || highestIndex >= kVmkMaxTracks || highestIndex >= trackPaths.size()) {
        fail(QStringLiteral("track index out of range"));
        return false;
    }
    // A main track the header cannot name would make the package unreadable.
    const QString mainName = QFileInfo(trackPaths.at(0)).fileName();
    QStringList names;
    for (int i = 0; i <= highestIndex; ++i)
        names << QFileInfo(trackPaths.at(i)).fileName();
    const VmkTrackSelection selection = SelectVmkTracks(header.MainTrack, names);
    if (!selection.ok || selection.tracks.constFirst() != mainName) {
        fail(QStringLiteral("the header's main track is not track 0: ") + header.MainTrack);
        return false;
    }
    if (!FitsAnsi(mainName) || mainName.size() > VmkLayout::kTextWidth) {
        const QString text = LngText("VmkMainTrackName", "The main track's file name cannot be stored in the "
                                                         "package; rename the file: ") +
                             mainName;
        ShowWarning(text);
        fail(text);
        return false;
    }
    if (TempFolder.isEmpty()) {
        fail(QStringLiteral("the temporary folder is not set up"));
        return false;
    }

    buildFolder_ = std::make_unique<QTemporaryDir>(TempFolderSlash + QStringLiteral("vmkbuild-XXXXXX"));
    QStringList changed;
    QString error;
    const QString headerPath =
        buildFolder_->isValid() ? WriteVmkHeader(header, buildFolder_->path(), &changed, &error) : QString();
    if (headerPath.isEmpty()) {
        buildFolder_.reset();
        fail(error.isEmpty() ? QStringLiteral("cannot create the build folder") : error);
        return false;
    }
    if (!changed.isEmpty()) {
        ShowWarning(LngText("VmkHeaderAnsi", "Some texts cannot be stored whole in the package and were "
                                             "shortened or had characters replaced by \"?\": ") +
                    changed.join(QStringLiteral(", ")));
    }

    QStringList members = trackPaths.mid(0, highestIndex + 1);
    members << headerPath;
    target_ = target;
    cancel_ = false;
    thread_ = QThread::create([this, members, target] {
        QString packError;
        const ZipProgressFn progress = [this](int percent) {
            QMetaObject::invokeMethod(
                this, [this, percent] { emit progressChanged(percent); }, Qt::QueuedConnection);
        };
        bool ok = false;
        // An exception leaving the thread's function would end the program, so it is turned into
        // an error text for workerDone().
        try {
            ok = ZipPackage(target, QString::fromLatin1(kVmkPassword), members, true, &packError, progress,
                            &cancel_);
        } catch (const std::exception &e) {
            packError = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, ok, packError] { workerDone(ok, packError); }, Qt::QueuedConnection);
    });
    thread_->start();
    return true;
}

void VmkFileCreator::workerDone(bool ok, const QString &error)
{
    // This call was queued from inside the thread's function, which may still be returning, and a
    // QThread must not be deleted while it runs.
    thread_->wait();
    delete thread_;
    // Cleared before the signals below, so a slot connected to finished can start the next
    // package.
    thread_ = nullptr;
    buildFolder_.reset();
    if (!ok) {
        LogText(QStringLiteral("createVmkFile"), error);
        emit finished(QString(), error);
        return;
    }
    emit progressChanged(100);
    emit finished(target_, QString());
}
