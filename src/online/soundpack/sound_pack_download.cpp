/*
 * Runs a download and an installation on a worker while the job object stays on the UI thread. The
 * two sides meet in Shared, which both own, so either may end first. Worker::run downloads,
 * installs if nothing stopped it, deletes the zip and posts the outcome; window updates travel as
 * queued calls that are dropped once the job is gone. A stop goes the other way: it sets a flag
 * and queues a cancel to the thread that owns the transfer.
 */
#include "online/soundpack/sound_pack_download.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "online/http/http_transfers.h"
#include "online/soundpack/sound_pack_install.h"
#include "online/sync/sync_worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <mutex>

// What the worker and the job share. `job` is read and cleared on the UI
// thread only; the rest is safe from any thread.
struct SoundPackDownload::Shared {
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> installing{false};
    // Guards transferContext and transfer, which the worker sets and clears while another thread
    // may be asking for a stop.
    std::mutex mutex;
    QObject *transferContext = nullptr; // lives on the worker while the transfer runs
    TransferHandle transfer;
    SoundPackDownload *job = nullptr;

    void requestStop()
    {
        // The flag is set before the lock is taken. If download() has not yet locked, it will see
        // the flag and start no transfer; if it already has, transferContext is set and the cancel
        // below reaches it. No order of the two loses the stop.
        stop = true;
        std::lock_guard lock(mutex);
        if (transferContext) {
            // The handle is copied under the lock, and cancel() runs in the worker's event loop,
            // where the transfer lives.
            TransferHandle h = transfer;
            QMetaObject::invokeMethod(
                transferContext, [h]() mutable { h.cancel(); }, Qt::QueuedConnection);
        }
    }
};

namespace {

// Runs `f` on the UI thread.
void onUi(std::function<void()> f)
{
    // Queued even when called on the UI thread, so calls run in the order they were posted.
    // Without an application object the call is dropped.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

} // namespace

SoundPackDownload::SoundPackDownload(SoundPackSetup setup, QObject *parent)
    : QObject(parent), setup_(std::move(setup)), shared_(std::make_shared<Shared>())
{
    shared_->job = this;
}

SoundPackDownload::~SoundPackDownload()
{
    // Cleared first, so that updates already queued find no job. No lock is needed, because they
    // test the pointer on this same thread.
    shared_->job = nullptr;
    if (running_)
        shared_->requestStop();
}

bool SoundPackDownload::started() const
{
    return shared_->started.load();
}

// The worker's side of the job: the download into the temporary folder, then
// the installation and the engine's reload. Every update of the window goes
// through the job while it exists.
class SoundPackDownload::Worker {
public:
    Worker(std::shared_ptr<Shared> shared, SoundPackSetup setup)
        : shared_(std::move(shared)), setup_(std::move(setup))
    {
    }

    void run() const
    {
        const DownloadReply reply = download();
        Outcome outcome = Outcome::Failed;
        // A stop wins even over a transfer that completed. This is the last look at the flag: one
        // set after this point does not end the installation.
        if (shared_->stop || reply.status == TransferStatus::Cancelled) {
            outcome = Outcome::Aborted;
        } else if (!reply.ok()) {
            LogText(QStringLiteral("Sound pack download failed"), reply.errorText);
            post(shared_, [why = reply.errorText](SoundPackDownload &job) {
                emit job.statusChanged(LngText("LngPackDownloadFailed", "Download failed: %1").arg(why));
            });
        } else {
            outcome = install();
        }
        // The zip goes whatever the outcome, after the installer has finished reading it.
        QFile::remove(setup_.zipPath);
        // Posted last, so the status texts queued earlier arrive before finished(). running_ is
        // cleared first, so slots already see the job as ended.
        post(shared_, [outcome](SoundPackDownload &job) {
            job.running_ = false;
            emit job.abortEnabled(false);
            emit job.finished(outcome);
        });
    }

private:
    using Update = std::function<void(SoundPackDownload &)>;

    // The job is looked up when the update runs, not when it is posted, because it may be
    // destroyed in between.
    static void post(const std::shared_ptr<Shared> &shared, Update f)
    {
        onUi([shared, f = std::move(f)] {
            if (shared->job)
                f(*shared->job);
        });
    }

    // Waits here for the transfer; a stop asked for before it began gives Cancelled.
    DownloadReply download() const
    {
        DownloadReply reply;
        QEventLoop loop;
        auto context = std::make_unique<QObject>();
        bool ended = false;
        const auto progress = [shared = shared_](const TransferProgress &p) {
            // exchange() lets just the first report with data write the log line. The same flag
            // tells noDataCheck() that bytes have come.
            if (p.bytesDone > 0 && !shared->started.exchange(true))
                LogLine(QStringLiteral("Sound pack download started"));
            // A negative percent is not passed on to the window.
            if (p.percent >= 0)
                post(shared,
                     [percent = p.percent](SoundPackDownload &job) { emit job.progressChanged(percent); });
        };
        {
            // Testing the flag and publishing the transfer form one step under the lock;
            // requestStop() relies on this.
            std::lock_guard lock(shared_->mutex);
            if (!shared_->stop) {
                shared_->transfer = DownloadUrlToFileAsync(
                    setup_.url, setup_.zipPath, context.get(),
                    [&](const DownloadReply &r) {
                        reply = r;
                        ended = true;
                        loop.quit();
                    },
                    progress);
                shared_->transferContext = context.get();
            } else {
                reply.status = TransferStatus::Cancelled;
                ended = true;
            }
        }
        // A quit() before exec() has no effect, so a transfer that has already ended must skip the
        // loop or the worker would wait forever.
        if (!ended)
            loop.exec();
        // The context is withdrawn under the lock before it is destroyed on return, so no stop can
        // post to a dead object. A cancel still queued for it is discarded by Qt with the object.
        std::lock_guard lock(shared_->mutex);
        shared_->transferContext = nullptr;
        shared_->transfer = TransferHandle();
        return reply;
    }

    Outcome install() const
    {
        post(shared_, [](SoundPackDownload &job) {
            emit job.statusChanged(LngText("LngPackDownloadCompleted", "Download Completed"));
            emit job.abortEnabled(false);
        });
        // From here abort() does nothing, even if the window has not yet handled the queued
        // abortEnabled(false).
        shared_->installing = true;
        const SoundPackResult installed = InstallSoundPackArchive(
            setup_.zipPath, setup_.banksFolder, [shared = shared_](int member, int members) {
                post(shared, [member, members](SoundPackDownload &job) {
                    emit job.statusChanged(LngText("LngPackInstallMember", "Install suondpack %1 of %2")
                                               .arg(member)
                                               .arg(members));
                });
            });
        if (!installed.ok()) {
            post(shared_, [why = installed.error](SoundPackDownload &job) {
                emit job.statusChanged(
                    LngText("LngPackNotInstalled", "The sound pack was not installed: %1").arg(why));
            });
            return Outcome::Failed;
        }
        // The engine is reloaded whether or not the window still exists:
        // the banks on disk have changed.
        onUi([shared = shared_, reload = setup_.reload] {
            if (shared->job)
                emit shared->job->statusChanged(LngText("LngPackLoadingSounds", "Loading new sounds"));
            USE_SOUND_REMAP = true;
            if (reload)
                reload();
            if (shared->job)
                emit shared->job->statusChanged(LngText("LngPackCompleted", "Completed"));
        });
        return Outcome::Installed;
    }

    std::shared_ptr<Shared> shared_;
    SoundPackSetup setup_;
};

void SoundPackDownload::start()
{
    if (running_)
        return;
    running_ = true;
    emit abortEnabled(true);
    emit statusChanged(LngText("LngPackDownloading", "Downloading..."));

    // A starter passed in knows nothing of this object's life, so the check holds a guarded
    // pointer and does nothing once the job is destroyed.
    QPointer<SoundPackDownload> self(this);
    const auto check = [self] {
        if (self)
            self->noDataCheck();
    };
    if (setup_.startOneShot)
        setup_.startOneShot(kNoDataAbortMs, check);
    else
        QTimer::singleShot(kNoDataAbortMs, this, check);

    std::shared_ptr<Shared> shared = shared_;
    // The worker gets copies of the setup and the shared state, and the stop function holds only
    // the latter, so both work after the job is gone.
    StartSyncWorker(
        QStringLiteral("sound pack download"), [worker = Worker(shared_, setup_)] { worker.run(); },
        [shared] { shared->requestStop(); });
}

void SoundPackDownload::abort()
{
    if (!running_ || shared_->installing)
        return;
    // Only asks for the stop: running_ stays true until the worker has ended and posted its
    // outcome.
    shared_->requestStop();
    emit abortEnabled(false);
}

void SoundPackDownload::noDataCheck()
{
    // A check that fires after the job ended does nothing. One byte is enough to pass: a download
    // whose first data came after 14 seconds goes on, however long it takes.
    if (!running_ || shared_->started)
        return;
    ShowInfoMessage(LngText("LngPackNoConnection", "Internet connection not found\n\rOPERATION ABORTED"));
    abort();
}
