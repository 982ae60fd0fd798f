#include "library/browser/browser_search.h"

#include "common/log.h"
#include "library/browser/browser_purpose.h"

#include <QMetaObject>
#include <QMutexLocker>

BrowserSearch::BrowserSearch(QObject *parent) : QObject(parent)
{
    walker_ = [](const QString &folder, const QString &masks, const QString &text,
                 const FileWalkControl &control) {
        QStringList files;
        GetFilesFiltered(folder, masks, text, files, true, control);
        return files;
    };
    skipFolders_ = [] { return PseudoFileSystemMountPoints(); };
}

BrowserSearch::~BrowserSearch()
{
    stop();
    joinThreads();
}

void BrowserSearch::joinThreads()
{
    for (Walk &w : threads_)
        if (w.thread.joinable())
            w.thread.join();
    threads_.clear();
}

void BrowserSearch::reapThreads()
{
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->run->done.load()) {
            if (it->thread.joinable())
                it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}

quint64 BrowserSearch::start(const QString &folder, const QString &masks, const QString &text)
{
    stop();
    // Walks abandoned earlier end at their next folder; those that ended
    // are joined here, the others later (at the latest by the destructor).
    reapThreads();
    const quint64 generation = ++generation_;
    auto run = std::make_shared<Run>();
    current_ = run;
    running_ = true;
    FileWalkControl control;
    control.cancel = &run->cancel;
    control.skipFolders = skipFolders_ ? skipFolders_() : QStringList();
    control.visiting = [run](const QString &f) {
        QMutexLocker locker(&run->lock);
        run->folder = f;
    };
    // The search text is matched literally apart from the wildcards the
    // masks add: "[" and "]" have no meaning to the matcher.
    const QString pattern = QStringLiteral("*") + text;
    Walker walker = walker_;
    BrowserSearch *self = this;
    Walk walk;
    walk.run = run;
    walk.thread = std::thread([self, run, generation, walker, folder, masks, pattern, control]() {
        QStringList files;
        try {
            files = walker(folder, masks, pattern, control);
        } catch (const std::exception &e) {
            LogText(QStringLiteral("browser search"), QString::fromLocal8Bit(e.what()));
        }
        if (run->cancel.load()) {
            run->done.store(true);
            return;
        }
        // The object outlives this thread (its destructor joins), so the
        // queued call always has a receiver; Qt drops it if it is gone.
        QMetaObject::invokeMethod(
            self, [self, generation, files] { self->finished(generation, files); }, Qt::QueuedConnection);
        run->done.store(true);
    });
    threads_.push_back(std::move(walk));
    return generation;
}

void BrowserSearch::stop()
{
    if (current_)
        current_->cancel.store(true);
    current_.reset();
    running_ = false;
    ++generation_;
}

QString BrowserSearch::scanningFolder() const
{
    if (!current_)
        return QString();
    QMutexLocker locker(&current_->lock);
    return current_->folder;
}

void BrowserSearch::finished(quint64 generation, const QStringList &files)
{
    if (!running_ || generation != generation_)
        return;
    running_ = false;
    current_.reset();
    emit found(generation, files);
}
