#pragma once
// The import of files picked in the file browser into one song list. The
// files are read (opened, their tags and tempo looked at) on a pool of
// worker threads (import_probe_pool.h) while the UI thread only writes
// their rows, in the order of the list, and reports progress; it writes
// what has been read in short turns between which the event loop runs, so
// the window, STOP and the rest of the program stay responsive. The rows go
// in inside a song-cache bulk import; every 1,000 imported files the batch
// is committed and a new one started, so STOP keeps every committed batch
// and discards only the files imported since the last commit. At the end
// it reports the failed and the skipped files by path, then reloads the
// target list and lets the database window refresh.
//
// The files are fixed when the import starts. While it runs, start()
// starts nothing, and writers of the database hand their writes to
// RunSongDbWrite (song_db_writes.h), which the run serves after each commit
// and at its end.
//
// Thread: UI thread; BrowserImporter::probeFile runs on the workers.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ImportProbePool;
struct ImportFileProbe;

// The song-cache calls the import makes; tests replace them by a fake.
class BrowserImporter {
public:
    virtual ~BrowserImporter() = default;
    // Begins a bulk import (one transaction). False when it cannot start.
    virtual bool startImport(bool skipDuplicates) = 0;
    // One file into song list `songlistId` (1 to 40): 0 imported, 1 skipped
    // as a duplicate, 2 failed (media_import.h).
    virtual int importFile(const QString &path, int songlistId) = 0;
    // Reads what the file's row needs; any thread, several at once. The
    // default reads nothing.
    virtual ImportFileProbe probeFile(const QString &path);
    // The file's row from what probeFile read; the default is importFile.
    virtual int importProbedFile(const QString &path, int songlistId, const ImportFileProbe &probed);
    // Commits the running batch: `refresh` false and `skipInvalidate` true
    // commit without reloading the cached lists.
    virtual bool endImport(bool refresh, bool skipInvalidate) = 0;
    // Rolls back the songs imported since the last commit.
    virtual void abortImport() = 0;
    // Reloads the cache slots lo to hi.
    virtual bool loadLists(int lo, int hi) = 0;
};

// The importer of the program: SongCache and ImportSongFile.
std::unique_ptr<BrowserImporter> MakeSongCacheImporter();

// What the run asks of the program around it; every entry may be empty.
struct BrowserImportHooks {
    // Before the first file: the playing song stops and the player view resets.
    std::function<void()> stopPlayer;
    // A message box with OK (the report); defaults to ShowInfoMessage.
    std::function<void(const QString &text)> message;
    // After a completed import: the player's list records (LOAD_SONGLISTS).
    std::function<void(int listIndex)> loadSonglists;
    // After every import: the database window reloads now, or on its next show.
    std::function<void()> refreshDatabaseWindow;
    // Each file: its path, the count imported so far and the total.
    std::function<void(const QString &path, int imported, int total)> progress;
    // The run started (true) or ended (false).
    std::function<void(bool running)> runningChanged;
};

// The report of failed or skipped files: n + `suffix`, then the first 16
// paths, one per line, then "and other N songs" when there are more.
// Empty for an empty list.
QString BrowserImportReport(const QStringList &paths, const QString &suffix);

// The browser's "don't import if it already exists" box (false at start).
extern bool BrowserSkipDuplicates;

// True while a file-browser import runs (its transaction is open): other
// writes of the song database wait for its next commit.
bool BrowserImportActive();

class BrowserImportRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxReportedPaths = 16;
    static constexpr int kCommitEvery = 1000;

    explicit BrowserImportRun(std::unique_ptr<BrowserImporter> importer, QObject *parent = nullptr);
    ~BrowserImportRun() override;

    void setHooks(BrowserImportHooks hooks);
    void setImporter(std::unique_ptr<BrowserImporter> importer);

    // Starts importing `files` into list `listIndex` (0 to 39; the target is
    // song list listIndex + 1). False, starting nothing, while a run is
    // going, for list 10 (index 9, the quick list, with its message), for
    // an index out of range, for no files, or when the bulk import cannot
    // begin.
    bool start(const QStringList &files, int listIndex, bool skipDuplicates);
    // STOP: the run ends after the file being imported, at the next turn of
    // the event loop, without waiting for the files the workers read: they
    // finish those in the background and start no other.
    void stop();
    bool running() const { return running_; }
    // The worker threads of the runs started from now on (1 to 8); one a
    // core by default.
    void setProbeThreads(int threads);

    // Imports the next file, waiting for it to be read; false once the run
    // has ended. Tests call it directly instead of waiting for the event
    // loop.
    bool step();
    // Steps until the run ends.
    void runToEnd();

    // The last run's figures.
    int imported() const { return imported_; }
    int total() const { return files_.size(); }
    bool stopped() const { return stopRequested_; }
    const QStringList &failedPaths() const { return failed_; }
    const QStringList &duplicatePaths() const { return duplicates_; }

signals:
    // The run ended (after its messages).
    void finished();

private:
    enum class Advance { Wrote, NotRead, Ended };
    Advance advance(bool wait);
    bool writeRow(const QString &path, const ImportFileProbe &probed);
    // Writes the files read so far for a short while, then lets the event
    // loop run.
    void pump();
    void schedulePump();
    void finish(const QString &error);
    void say(const QString &text);

    // Lets go of the pool of the run that ended; its workers may still
    // finish the files in hand.
    void retirePool();

    // Shared with the workers of a stopped run that still read.
    std::shared_ptr<BrowserImporter> importer_;
    BrowserImportHooks hooks_;
    std::unique_ptr<ImportProbePool> pool_;
    // Pools of ended runs whose workers have not all ended yet; destroyed
    // (joined) once they have, or with the run.
    std::vector<std::unique_ptr<ImportProbePool>> endedPools_;
    int probeThreads_;
    QStringList files_;
    QStringList failed_;
    QStringList duplicates_;
    int next_ = 0;
    int listIndex_ = 0;
    int imported_ = 0;
    bool skipDuplicates_ = false;
    bool stopRequested_ = false;
    bool running_ = false;
    bool finishing_ = false;
};
