/*
 * Imports a fixed list of files into one song list: pool threads read the files, the run's own
 * thread writes the rows. Starting opens a bulk import and creates the pool, whose callback queues
 * a pump that writes probes in list order until none is ready or its turn is over. After every
 * 1000 imported files the batch is committed, waiting database writes are served and a new bulk
 * import opens. A run ends through finish, or in the destructor, and both close the transaction
 * before the running state is cleared.
 */
#include "library/browser_import_run.h"

#include "common/notifier.h"
#include "common/texts.h"
#include "library/import_probe_pool.h"
#include "library/media_import.h"
#include "library/song_cache.h"
#include "library/song_db_writes.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace {

// Goes up and down together with running_ in start, finish and the destructor; a missed decrement
// would leave BrowserImportActive true for the rest of the program.
int activeRuns = 0;
// The UI thread writes rows for this long at most before the event loop runs.
constexpr qint64 kTurnMs = 10;

// Forwards to the global SongCache. With no cache the calls that need it return false or do
// nothing, so a run is already refused at startImport.
class SongCacheImporter : public BrowserImporter {
public:
    bool startImport(bool skipDuplicates) override
    {
        return SongCache && SongCache->StartImport(skipDuplicates) >= 0;
    }
    int importFile(const QString &path, int songlistId) override { return ImportSongFile(path, songlistId); }
    ImportFileProbe probeFile(const QString &path) override { return ProbeImportFile(path); }
    int importProbedFile(const QString &path, int songlistId, const ImportFileProbe &probed) override
    {
        return ImportProbedSongFile(path, probed, songlistId);
    }
    bool endImport(bool refresh, bool skipInvalidate) override
    {
        return SongCache && SongCache->EndImport(refresh, skipInvalidate);
    }
    void abortImport() override
    {
        if (SongCache)
            SongCache->AbortImport();
    }
    bool loadLists(int lo, int hi) override { return SongCache && SongCache->LoadLists(lo, hi); }
};

QString cacheError()
{
    return SongCache ? SongCache->lastError() : QString();
}

} // namespace

bool BrowserSkipDuplicates = false;

ImportFileProbe BrowserImporter::probeFile(const QString &)
{
    return ImportFileProbe();
}

// Lets an importer that implements only importFile work with the run: the empty probe from the
// default probeFile is dropped here.
int BrowserImporter::importProbedFile(const QString &path, int songlistId, const ImportFileProbe &)
{
    return importFile(path, songlistId);
}

std::unique_ptr<BrowserImporter> MakeSongCacheImporter()
{
    return std::make_unique<SongCacheImporter>();
}

// For 20 paths this gives a line with 20 and the suffix, 16 paths, and a line for the other 4. The
// empty text for an empty list is dropped by say, so finish can pass both lists unconditionally.
QString BrowserImportReport(const QStringList &paths, const QString &suffix)
{
    if (paths.isEmpty())
        return QString();
    QString text = QString::number(paths.size()) + suffix + QLatin1Char('\n');
    const int shown = std::min<int>(paths.size(), BrowserImportRun::kMaxReportedPaths);
    for (int i = 0; i < shown; ++i)
        text += paths.at(i) + QLatin1Char('\n');
    if (paths.size() > shown)
        text += LngText("LngImportAndOtherSongs", "and other %1 songs").arg(paths.size() - shown) +
                QLatin1Char('\n');
    return text;
}

bool BrowserImportActive()
{
    return activeRuns > 0;
}

BrowserImportRun::BrowserImportRun(std::unique_ptr<BrowserImporter> importer, QObject *parent)
    : QObject(parent), importer_(std::move(importer)), probeThreads_(ImportProbePool::DefaultThreads())
{
}

BrowserImportRun::~BrowserImportRun()
{
    // A run cut short by the window's end must not leave the transaction open.
    if (running_) {
        retirePool();
        if (importer_)
            importer_->abortImport();
        running_ = false;
        --activeRuns;
        RunWaitingSongDbWrites();
    }
    // Waits for the files still in hand: the workers use the importer.
    endedPools_.clear();
}

// Destroying a pool joins its workers, which could block on a slow file, so a stopped pool is
// parked in endedPools_ and erased by this or a later call, once finished() holds.
void BrowserImportRun::retirePool()
{
    if (pool_) {
        pool_->stop();
        endedPools_.push_back(std::move(pool_));
    }
    std::erase_if(endedPools_, [](const std::unique_ptr<ImportProbePool> &p) { return p->finished(); });
}

void BrowserImportRun::setHooks(BrowserImportHooks hooks)
{
    hooks_ = std::move(hooks);
}

void BrowserImportRun::setProbeThreads(int threads)
{
    probeThreads_ = std::clamp(threads, 1, ImportProbePool::kMaxThreads);
}

void BrowserImportRun::setImporter(std::unique_ptr<BrowserImporter> importer)
{
    // The open transaction belongs to the current importer, so a change during a run is ignored.
    if (!running_)
        importer_ = std::move(importer);
}

void BrowserImportRun::say(const QString &text)
{
    if (text.isEmpty())
        return;
    if (hooks_.message)
        hooks_.message(text);
    else
        ShowInfoMessage(text);
}

// A refusal by the checks at the top leaves the last run's figures as they were. When startImport
// fails they have already been reset and the stopPlayer hook called, but running_ is still false
// and no pool exists for this run.
bool BrowserImportRun::start(const QStringList &files, int listIndex, bool skipDuplicates)
{
    if (running_ || !importer_)
        return false;
    if (listIndex == 9) {
        say(LngText("LngFolderlist10CustomReserved", "Folderlist 10 (CUSTOM) is reserved"));
        return false;
    }
    if (listIndex < 0 || listIndex > 39 || files.isEmpty())
        return false;

    files_ = files;
    failed_.clear();
    duplicates_.clear();
    next_ = 0;
    imported_ = 0;
    listIndex_ = listIndex;
    skipDuplicates_ = skipDuplicates;
    stopRequested_ = false;
    finishing_ = false;

    if (hooks_.stopPlayer)
        hooks_.stopPlayer();
    if (!importer_->startImport(skipDuplicates_)) {
        say(LngText("LngImportCannotStart", "The import cannot start: %1").arg(cacheError()));
        return false;
    }
    running_ = true;
    ++activeRuns;
    retirePool();
    // The workers hold their own reference, so setImporter may replace importer_ after the run
    // while a file is still being read with the old one.
    std::shared_ptr<BrowserImporter> reader = importer_;
    pool_ = std::make_unique<ImportProbePool>(
        files_, [reader](const QString &path) { return reader->probeFile(path); }, probeThreads_,
        [this] { schedulePump(); });
    if (hooks_.runningChanged)
        hooks_.runningChanged(true);
    schedulePump();
    return true;
}

void BrowserImportRun::stop()
{
    if (!running_)
        return;
    stopRequested_ = true;
    // Acts now, not when the file the run waits for has been read.
    schedulePump();
}

void BrowserImportRun::schedulePump()
{
    // Thread-safe: posted to this object's thread, dropped with the object.
    QMetaObject::invokeMethod(
        this, [this] { pump(); }, Qt::QueuedConnection);
}

// The time is checked after a row, so a turn that finds a probe ready writes at least one row,
// even if that takes longer than kTurnMs. When time runs out the pump queues itself again; when no
// probe is ready it simply returns, and the pool's callback queues the next one.
void BrowserImportRun::pump()
{
    QElapsedTimer turn;
    turn.start();
    while (advance(false) == Advance::Wrote) {
        if (turn.elapsed() >= kTurnMs) {
            schedulePump();
            return;
        }
    }
}

// False already comes with the row that ends the run: for three files the calls return true, true,
// false.
bool BrowserImportRun::step()
{
    return advance(true) == Advance::Wrote;
}

BrowserImportRun::Advance BrowserImportRun::advance(bool wait)
{
    // Pumps still queued when the run ends, or delivered while finish is at work, stop here.
    if (!running_ || finishing_)
        return Advance::Ended;
    if (stopRequested_ || next_ >= files_.size()) {
        finish(QString());
        return Advance::Ended;
    }
    ImportFileProbe probed;
    if (!pool_->takeNext(probed, wait)) {
        if (!wait)
            return Advance::NotRead;
        finish(QString());
        return Advance::Ended;
    }
    // Probe and path are matched by position only, so next_ must move by one for each probe taken.
    // It moves before the write, so no file is tried twice.
    if (!writeRow(files_.at(next_++), probed))
        return Advance::Ended;
    if (stopRequested_ || next_ >= files_.size()) {
        finish(QString());
        return Advance::Ended;
    }
    return Advance::Wrote;
}

// One row, and the batch commit after every kCommitEvery imported files;
// false when the run ended on an error.
bool BrowserImportRun::writeRow(const QString &path, const ImportFileProbe &probed)
{
    try {
        const int r = importer_->importProbedFile(path, listIndex_ + 1, probed);
        if (r == kImportDone)
            ++imported_;
        else if (r == kImportDuplicate)
            duplicates_ << path;
        else
            failed_ << path;
        if (hooks_.progress)
            hooks_.progress(path, imported_, files_.size());
        // The test of r matters: after the 1000th import a following duplicate leaves imported_ at
        // 1000, and before the first import it is 0, which is also a multiple. Without it each
        // such file would trigger a commit.
        if (r == kImportDone && imported_ % kCommitEvery == 0) {
            // Commit the batch without reloading the cached lists; they are
            // reloaded once at the end.
            if (!importer_->endImport(false, true)) {
                finish(LngText("LngImportCommitFailed", "The imported songs could not be saved: %1")
                           .arg(cacheError()));
                return false;
            }
            // Between two batches the database is free for the writes
            // that waited.
            RunWaitingSongDbWrites();
            if (!importer_->startImport(skipDuplicates_)) {
                finish(LngText("LngImportCannotStart", "The import cannot start: %1").arg(cacheError()));
                return false;
            }
        }
    } catch (const std::exception &e) {
        // Ending on an error is not a rollback: unless STOP was pressed, finish still tries to
        // commit the rows already in the batch.
        finish(QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        finish(QStringLiteral("unknown error"));
        return false;
    }
    return true;
}

void BrowserImportRun::runToEnd()
{
    while (step()) {
    }
}

void BrowserImportRun::finish(const QString &error)
{
    if (!running_ || finishing_)
        return;
    finishing_ = true;
    // Nothing else is read; the files in hand are not waited for.
    retirePool();

    // Commit or roll back before any message box, so no transaction stays
    // open while a box waits for the user.
    bool committed = false;
    if (stopRequested_) {
        importer_->abortImport();
    } else {
        committed = importer_->endImport(false, false);
        if (!committed)
            importer_->abortImport();
    }
    running_ = false;
    --activeRuns;
    // The writes that waited for the import go first, so the lists read
    // back below hold them.
    RunWaitingSongDbWrites();
    if (!stopRequested_) {
        importer_->loadLists(listIndex_ + 1, listIndex_ + 1);
        if (hooks_.loadSonglists)
            hooks_.loadSonglists(listIndex_);
    }

    if (error.isEmpty()) {
        say(BrowserImportReport(
            failed_, LngText("LngImportSongNotValid", " song not valid or error while importing")));
        say(BrowserImportReport(duplicates_,
                                LngText("LngImportSongAlreadyInDb", " song already in database, skipped")));
        if (stopRequested_) {
            // imported_ also counts rows just rolled back. At 999 no batch was ever committed, so
            // everything is gone and the text says aborted; at 1500 the first 1000 remain and it
            // says stopped.
            say(imported_ >= kCommitEvery ? LngText("LngImportOperationStopped", "Operation Stopped")
                                          : LngText("LngImportOperationAborted", "Operation Aborted"));
        } else if (!committed) {
            say(LngText("LngImportCommitFailed", "The imported songs could not be saved: %1")
                    .arg(cacheError()));
        } else if (imported_ > 0) {
            say(LngText("LngImportFilesImported", "%1 files imported").arg(imported_));
        }
    }
    if (hooks_.refreshDatabaseWindow)
        hooks_.refreshDatabaseWindow();
    if (hooks_.runningChanged)
        hooks_.runningChanged(false);
    if (!error.isEmpty())
        say(error);
    finishing_ = false;
    emit finished();
}
