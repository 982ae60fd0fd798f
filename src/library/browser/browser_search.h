#pragma once
// The file browser's recursive search: lists every file below a folder
// whose name matches the masks and a search text, on a worker thread.
//
// Each search has a generation number and a cancel flag, checked before
// each folder. The result comes back by a queued call on the thread that
// owns this object and is published (found) only when its generation is
// still the current one: a search that was stopped, or replaced by a newer
// one, publishes nothing, also when its thread finishes later. Folder links
// are not followed and pseudo file systems are skipped.
//
// Thread: the object lives on the UI thread; the walk runs on its own
// std::thread, touching only its run record (cancel flag, folder name).

#include "library/file_searches.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class BrowserSearch : public QObject {
    Q_OBJECT
public:
    // What walks the folders; the default is GetFilesFiltered over every
    // sub-folder. Tests install one they can hold.
    using Walker = std::function<QStringList(const QString &folder, const QString &masks, const QString &text,
                                             const FileWalkControl &control)>;

    explicit BrowserSearch(QObject *parent = nullptr);
    ~BrowserSearch() override;

    void setWalker(Walker walker) { walker_ = std::move(walker); }
    // Folders the walk never enters (default: the mount points of pseudo
    // file systems, read when a search starts).
    void setSkipFolders(std::function<QStringList()> skip) { skipFolders_ = std::move(skip); }

    // Abandons a running search, then starts one below `folder` for names
    // matching "*" + text before one of the masks. "[" and "]" in the text
    // are plain characters. Returns the new generation.
    quint64 start(const QString &folder, const QString &masks, const QString &text);
    // Abandons the running search: nothing it finds is published.
    void stop();
    bool running() const { return running_; }
    quint64 generation() const { return generation_; }
    // The folder the running search lists now ("" when none).
    QString scanningFolder() const;
    // Waits for every walk thread to end (they end soon once abandoned).
    void joinThreads();

signals:
    // The files of the current search, sorted by the walk.
    void found(quint64 generation, const QStringList &files);

private:
    struct Run {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        mutable QMutex lock;
        QString folder;
    };
    struct Walk {
        std::thread thread;
        std::shared_ptr<Run> run;
    };
    // Joins the threads whose walk has ended.
    void reapThreads();
    void finished(quint64 generation, const QStringList &files);

    Walker walker_;
    std::function<QStringList()> skipFolders_;
    std::shared_ptr<Run> current_;
    std::vector<Walk> threads_;
    quint64 generation_ = 0;
    bool running_ = false;
};
