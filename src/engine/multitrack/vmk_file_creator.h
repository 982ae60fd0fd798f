#pragma once
// Builds a multitrack package on a worker thread: the header goes into a
// build folder of its own under TempFolder, then the tracks and the header
// are packed (stored, encrypted) into the target, which is replaced only when
// the whole package was written. Progress and the result reach the owner's
// thread by queued calls; nothing waits or pumps messages.
//
// Thread: the object lives on the UI thread; the packing runs on its worker.

#include "engine/multitrack/vmk_header.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QTemporaryDir;
class QThread;

class VmkFileCreator : public QObject {
    Q_OBJECT
public:
    explicit VmkFileCreator(QObject *parent = nullptr);
    // Cancels a running pack and waits for the worker.
    ~VmkFileCreator() override;

    // Packs tracks 0 to highestIndex of trackPaths (track 0 the main track,
    // named by header.MainTrack) with the header into target. Returns true
    // when the worker started; finished() follows either way. Fields that
    // Windows-1252 cannot hold whole are reported with a warning banner.
    bool createVmkFile(const VMK_HEADER &header, const QStringList &trackPaths, const QString &target,
                       int highestIndex);
    bool isRunning() const { return thread_ != nullptr; }

signals:
    void progressChanged(int percent);
    // resultPath is the target on success and empty on failure.
    void finished(const QString &resultPath, const QString &error);

private:
    void fail(const QString &error);
    void workerDone(bool ok, const QString &error);

    QThread *thread_ = nullptr;
    std::unique_ptr<QTemporaryDir> buildFolder_;
    std::atomic<bool> cancel_{false};
    QString target_;
};
