#include "library/import_probe_pool.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

ImportProbePool::ImportProbePool(QStringList files, Reader read, int threads, std::function<void()> ready)
    : files_(std::move(files)), read_(std::move(read)), ready_(std::move(ready)),
      listings_(FolderListingScope::MakeShared()), results_(files_.size())
{
    const int n = std::clamp(threads, 1, kMaxThreads);
    workersLeft_ = n;
    workers_.reserve(n);
    for (int i = 0; i < n; ++i)
        workers_.emplace_back([this] { work(); });
}

ImportProbePool::~ImportProbePool()
{
    stop();
    for (std::thread &t : workers_)
        t.join();
}

int ImportProbePool::DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, kMaxThreads);
}

namespace {

// The workers yield to the thread that writes the rows (which all of them
// wait for in the end) and to the rest of the program. On Linux the nice
// value belongs to the thread; failing leaves it as it was.
void lowerThreadPriority()
{
    constexpr int kBelowOwner = 5;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        (void)setpriority(PRIO_PROCESS, 0, std::min(nice + kBelowOwner, 19));
}

} // namespace

ImportFileProbe ImportProbePool::readOne(const QString &path) const
{
    try {
        return read_(path);
    } catch (...) {
        // A file that cannot be read fails alone; the run goes on.
        ImportFileProbe failed;
        failed.opened = false;
        return failed;
    }
}

void ImportProbePool::work()
{
    lowerThreadPriority();
    const FolderListingScope listings(listings_);
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        claimable_.wait(lock, [this] {
            return stopped_ || nextRead_ >= files_.size() || nextRead_ < head_ + kReadAhead;
        });
        --idle_;
        if (stopped_ || nextRead_ >= files_.size()) {
            --workersLeft_;
            return;
        }
        const int index = nextRead_++;
        lock.unlock();
        ImportFileProbe result = readOne(files_.at(index));
        lock.lock();
        results_[index] = std::move(result);
        if (index != head_)
            continue;
        done_.notify_all();
        if (waiting_ && ready_ && !stopped_) {
            waiting_ = false;
            inReady_ = true;
            lock.unlock();
            ready_();
            lock.lock();
            inReady_ = false;
            readyDone_.notify_all();
        }
    }
}

bool ImportProbePool::takeNext(ImportFileProbe &out, bool wait)
{
    std::unique_lock lock(mutex_);
    if (stopped_ || head_ >= files_.size())
        return false;
    if (!results_[head_]) {
        if (!wait) {
            waiting_ = true;
            return false;
        }
        done_.wait(lock, [this] { return stopped_ || results_[head_].has_value(); });
        if (stopped_)
            return false;
    }
    out = std::move(*results_[head_]);
    results_[head_].reset();
    ++head_;
    if (idle_ > 0 && nextRead_ - head_ <= kReadAhead - kRefill)
        claimable_.notify_all();
    return true;
}

void ImportProbePool::stop()
{
    std::unique_lock lock(mutex_);
    stopped_ = true;
    claimable_.notify_all();
    done_.notify_all();
    // `ready` only posts to the owner: this waits for no file.
    readyDone_.wait(lock, [this] { return !inReady_; });
}

bool ImportProbePool::finished()
{
    const std::lock_guard lock(mutex_);
    return workersLeft_ == 0;
}
