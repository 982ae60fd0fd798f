#pragma once
// Reads the files of an import on worker threads, ahead of the one thread
// that writes their rows, and hands the results over in the order of the
// list, whatever order the workers finish in. The workers run at most
// kReadAhead files ahead of the files taken, so a STOP wastes little work
// and a long list holds few results at once.
//
// The workers share one set of folder listings (FolderListingScope,
// common/paths.h) for the pool's whole run, so a folder is listed once, not
// once per worker or per file. The workers run at a lower priority than
// the owner, which writes the rows and so sets the pace in the end.
//
// A stop does not wait for the files in hand: the workers finish them on
// their own and then end, while the owner goes on; the pool is destroyed
// (which joins them) when the owner no longer needs to go on at once.
//
// Thread: the owner (construction, takeNext, stop, finished, destruction) is
// one thread; the read function runs on the workers, several at once, and
// so does `ready`.

#include "common/paths.h"
#include "library/media_import.h"

#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class ImportProbePool {
public:
    using Reader = std::function<ImportFileProbe(const QString &path)>;
    static constexpr int kMaxThreads = 8;
    // More than a batch between two commits, so the workers go on reading
    // while the owner commits.
    static constexpr int kReadAhead = 1024;
    // Workers that found the window full are woken once this many of its
    // files were taken, not for every file: a batch each, few wake-ups.
    static constexpr int kRefill = 128;

    // Starts `threads` workers (1 to kMaxThreads) reading `files` with
    // `read`. `ready`, when set, is called on a worker when the file the
    // owner waits for (takeNext returned false) has been read.
    ImportProbePool(QStringList files, Reader read, int threads, std::function<void()> ready = {});
    // Stops and waits for the workers: each finishes the file it reads.
    ~ImportProbePool();
    ImportProbePool(const ImportProbePool &) = delete;
    ImportProbePool &operator=(const ImportProbePool &) = delete;

    // The workers for this machine: one a core, at most kMaxThreads.
    static int DefaultThreads();

    // The next file's result, in list order. Without `wait`, false when it
    // is not read yet (`ready` follows when it is); with `wait`, blocks
    // until it is. False as well once every file was taken or after stop().
    bool takeNext(ImportFileProbe &out, bool wait);
    // The workers start no further file and `ready` is not called again
    // (a call under way has returned). Does not wait for the files in hand.
    void stop();
    // True once every worker has ended (destruction then waits for nothing).
    bool finished();
    int taken() const { return head_; }

private:
    void work();
    ImportFileProbe readOne(const QString &path) const;

    const QStringList files_;
    const Reader read_;
    const std::function<void()> ready_;
    const std::shared_ptr<SharedFolderListings> listings_;
    std::mutex mutex_;
    std::condition_variable claimable_; // the read-ahead window moved or stop
    std::condition_variable done_;      // a result came in
    std::vector<std::optional<ImportFileProbe>> results_;
    int head_ = 0;     // the next file the owner takes
    int nextRead_ = 0; // the next file a worker reads
    bool waiting_ = false;
    bool stopped_ = false;
    bool inReady_ = false; // a worker is calling `ready`
    int workersLeft_ = 0;
    int idle_ = 0; // workers waiting for room in the window
    std::condition_variable readyDone_;
    std::vector<std::thread> workers_;
};
