/*
 * Collects the tracks of a folder and saves them as a package. ScanTrackFolder fills the track
 * tables; ButtonSaveClick builds the header from them, asks for a target and, where needed, for
 * consent, and ends in startSave. That creates the Job with its creator, and packFinished reports
 * the result and drops the Job again. The steps are joined by callbacks and signals rather than
 * waiting, so the state is tested again when each one resumes.
 */
#include "engine/multitrack/vmk_tool.h"

#include "common/ansi_codec.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "engine/multitrack/vmk_file_creator.h"
#include "library/file_searches.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

// The running pack, shared with the stop list: shutting the program down
// destroys the creator on the UI thread, which cancels the pack and waits
// for its worker.
struct VmkTool::Job {
    // Can be empty while the Job still exists, once the stop callback has destroyed the creator;
    // users of the Job therefore test both pointers.
    std::unique_ptr<VmkFileCreator> creator;
};

VmkTool::VmkTool(QObject *parent) : QObject(parent) {}

VmkTool::~VmkTool()
{
    // The registration is dropped first, then the creator, whose destructor cancels a running pack
    // and waits for the worker. The tool's other members are still alive during that wait.
    registration_.reset();
    if (job_)
        job_->creator.reset();
}

VmkScanResult VmkTool::ScanTrackFolder(const QString &mainTrack)
{
    VmkScanResult result;
    const QFileInfo main(mainTrack);
    const QString folder = main.absolutePath();
    QStringList files;
    GetFilesFiltered(folder, QStringLiteral("*.wav;*.mp3"), files);
    // The main track is track 0 whatever its place in the listing.
    QStringList tracks{main.absoluteFilePath()};
    for (const QString &f : std::as_const(files)) {
        // Absolute paths are compared so that the main track, already at the front, is not added
        // twice. Picking b.wav from a listing of a, b, c gives b, a, c.
        if (QFileInfo(f).absoluteFilePath() != main.absoluteFilePath())
            tracks << f;
    }
    const int n = static_cast<int>(tracks.size());
    result.found = n;
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (n < 2) {
        result.message =
            LngText("LngVmkFolderNotValid", "This folder \"%1\" is not valid or not have 2 or more files")
                .arg(shownFolder);
        return result;
    }
    // Too many files give a message but no refusal: with 20 files `found` is 20 and VmkTrackCount
    // becomes 16.
    if (n > kVmkToolMaxTracks) {
        result.message =
            LngText("LngVmkTooManyFiles", "This folder \"%1\" have %2 file.\r\nMax 16 tracks are "
                                          "allowed, will be taken first 16 tracks")
                .arg(shownFolder)
                .arg(n);
    }
    result.accepted = true;
    VmkTrackCount = std::min(n, kVmkToolMaxTracks);
    // Runs over all 16 slots, not just the used ones, to clear what a larger earlier folder left
    // behind. The transposition flags go back to false, so they have to be set after the scan.
    for (int i = 0; i < kVmkToolMaxTracks; ++i) {
        VmkTrackPaths[i] = i < VmkTrackCount ? tracks.at(i) : QString();
        VmkTrackNames[i] = i < VmkTrackCount ? QFileInfo(tracks.at(i)).fileName() : QString();
        VmkNotTransposed[i] = false;
    }
    MainTrackPath = main.absoluteFilePath();
    return result;
}

void VmkTool::reset()
{
    LastCreatedVmk.clear();
}

void VmkTool::setNotTransposed(int track, bool on)
{
    if (track >= 0 && track < kVmkToolMaxTracks)
        VmkNotTransposed[track] = on;
}

// Bit i stands for track i: flags on tracks 0 and 3 give 1 + 8 = 9.
quint32 VmkTool::notTransposedMask() const
{
    quint32 mask = 0;
    for (int i = 0; i < kVmkToolMaxTracks; ++i) {
        if (VmkNotTransposed[i])
            mask |= 1u << i;
    }
    return mask;
}

QStringList VmkTool::trackPaths() const
{
    QStringList paths;
    for (int i = 0; i < VmkTrackCount; ++i)
        paths << VmkTrackPaths[i];
    return paths;
}

QString VmkTool::folderName() const
{
    // The inner step gives the folder's path, the outer one its last part:
    // "D:/Songs/Hello/main.wav" gives "Hello". A file in a drive's root gives an empty name.
    return MainTrackPath.isEmpty() ? QString()
                                   : QFileInfo(QFileInfo(MainTrackPath).absolutePath()).fileName();
}

VMK_HEADER VmkTool::buildHeader(const VmkToolTexts &texts, bool hasSyncLyrics) const
{
    VMK_HEADER h;
    h.Title = texts.Title;
    h.Artist = texts.Artist;
    h.Author = texts.Author;
    h.GenNote = texts.GenNote;
    h.Key = texts.Key;
    h.MainTrack = VmkTrackNames[0];
    h.NotTransposedMask = notTransposedMask();
    h.HasSyncLyrics = hasSyncLyrics;
    return h;
}

bool VmkTool::saving() const
{
    return job_ && job_->creator && job_->creator->isRunning();
}

void VmkTool::ButtonSaveClick(const VmkToolTexts &texts)
{
    if (!hasTracks() || saving())
        return;
    // Built before the dialog opens and captured by value, so later edits to the texts do not
    // alter this save. The lyrics probe also runs here.
    const VMK_HEADER header = buildHeader(texts, mainTrackHasSyncLyrics());
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    const QString start = QDir(ExportedSongsFolder).filePath(VmkProposedFileName(texts.Title));
    const QString filter = LngText("LngVmkFileFilter", "Vonlira multi track") + QStringLiteral(" (*.vmk)");
    // The callbacks may run after the tool has been destroyed; the QPointer is null by then and
    // they do nothing.
    QPointer<VmkTool> self(this);
    prompter->pickSaveFile(LngText("LngVmkCaption", "Vmk Vonlira multi track"), start, filter,
                           [self, header](const QString &chosen) {
                               if (!self || chosen.isEmpty())
                                   return;
                               const QString target = VmkTargetPath(chosen);
                               // Checked before packing because encoding would cut or replace the
                               // texts without asking.
                               const QStringList unstorable = VmkUnstorableTexts(header);
                               if (unstorable.isEmpty()) {
                                   self->startSave(header, target);
                                   return;
                               }
                               // Looked up again rather than captured, since this runs whenever
                               // the user answers the file dialog.
                               Prompter *ask = CurrentPrompter();
                               if (!ask)
                                   return;
                               ask->askYesNo(LngText("LngVmkHeaderChars",
                                                     "The package cannot hold every character of: "
                                                     "%1.\r\nThose characters will be stored changed. Save "
                                                     "anyway?")
                                                 .arg(unstorable.join(QStringLiteral("; "))),
                                             [self, header, target](bool yes) {
                                                 if (self && yes)
                                                     self->startSave(header, target);
                                             });
                           });
}

bool VmkTool::startSave(const VMK_HEADER &header, const QString &target)
{
    // Tested here as well, although ButtonSaveClick did so: this method can be called directly,
    // and another save may have started while a dialog was open.
    if (saving() || !hasTracks())
        return false;
    job_ = std::make_shared<Job>();
    job_->creator = std::make_unique<VmkFileCreator>();
    VmkFileCreator *creator = job_->creator.get();
    // Both connections must exist before createVmkFile is called, or the outcome of a refused pack
    // could be missed.
    connect(creator, &VmkFileCreator::progressChanged, this, &VmkTool::progressChanged);
    connect(creator, &VmkFileCreator::finished, this, &VmkTool::packFinished);
    // A weak pointer, so the stop list does not keep a finished Job alive; once it has expired
    // there is nothing left to stop.
    std::weak_ptr<Job> weak = job_;
    registration_ =
        WorkerStopRegistration(StoppableWorker{QStringLiteral("Multitrack tool: package"), [] {},
                                               [weak](std::chrono::milliseconds) {
                                                   const std::shared_ptr<Job> job = weak.lock();
                                                   if (!job || !job->creator)
                                                       return true;
                                                   // The creator cancels its pack and joins its worker when
                                                   // it is destroyed, which must happen on its own thread.
                                                   if (QThread::currentThread() != job->creator->thread())
                                                       return !job->creator->isRunning();
                                                   // Blocks until the worker has ended, whatever time
                                                   // limit was passed. The tool still holds the Job,
                                                   // now without a creator, so saving() returns false.
                                                   job->creator.reset();
                                                   return true;
                                               }});
    // Emitted before packing is requested, so listeners hear of the start before any result, even
    // an immediate refusal.
    emit saveStarted();
    // The target is replaced only once the whole package is written; a
    // refusal is reported through finished() like any failure.
    creator->createVmkFile(header, trackPaths(), target, VmkTrackCount - 1);
    // True means that an outcome will be reported, not that the worker runs. The result of
    // createVmkFile is not needed, as finished() follows either way.
    return true;
}

void VmkTool::packFinished(const QString &resultPath, const QString &error)
{
    registration_.reset();
    // An empty path is the failure mark. After a failure LastCreatedVmk still names the package
    // made before.
    const bool ok = !resultPath.isEmpty();
    if (ok) {
        LastCreatedVmk = resultPath;
        ShowInfoMessage(LngText("LngVmkSavedCorrectly", "File saved correctly"));
    } else {
        LogText(QStringLiteral("vmk tool"), error);
        ShowInfoMessage(LngText("LngVmkCreateError", "Error while creating VMK"));
    }
    // The creator sent this signal: it goes once the call has returned.
    if (job_ && job_->creator) {
        // release() has to come before the Job is dropped: otherwise the unique_ptr would delete
        // the creator at once, in the middle of its own signal.
        job_->creator.release()->deleteLater();
        job_.reset();
    }
    // Comes last, when job_ is already empty, so a listener finds saving() false and can start the
    // next save directly.
    emit saveFinished(ok);
}

QString VmkTargetPath(const QString &chosen)
{
    const QFileInfo info(chosen);
    QString base = info.fileName();
    // Cuts at the last dot, and not at a leading one: "live.take.wav" becomes "live.take.vmk",
    // while ".mix" becomes ".mix.vmk".
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base.truncate(dot);
    return QDir(info.path()).filePath(base + QStringLiteral(".vmk"));
}

QString VmkProposedFileName(const QString &title)
{
    QString stripped = title;
    // These characters are removed, not replaced, before CleanNameText sees the title: "Rock
    // (live)" goes in as "Rock live".
    for (const QChar c : QStringLiteral("*()/\\'"))
        stripped.remove(c);
    QString cleaned;
    CleanNameText(stripped, QString(), cleaned);
    return cleaned;
}

QStringList VmkUnstorableTexts(const VMK_HEADER &header)
{
    // The widths are the record's own, so the limits match those of the encoder. Track and marker
    // names are not listed, as buildHeader leaves them empty.
    const struct {
        const char *key;
        const char *english;
        const QString *text;
        int width;
    } fields[] = {
        {"LngVmkTitleLabel", "Title", &header.Title, VmkLayout::kTextWidth},
        {"LngVmkArtistLabel", "Artist", &header.Artist, VmkLayout::kTextWidth},
        {"LngVmkAuthorLabel", "Author", &header.Author, VmkLayout::kTextWidth},
        {"LngVmkGenNote", "Gen.Note", &header.GenNote, VmkLayout::kTextWidth},
        {"LngVmkKeyLabel", "Key", &header.Key, VmkLayout::kKeyWidth},
        {"LngVmkMainTrackField", "Main track", &header.MainTrack, VmkLayout::kTextWidth},
    };
    QStringList out;
    for (const auto &f : fields) {
        QString missing;
        // Goes by whole code points, so a character stored as a surrogate pair is tested and shown
        // as one. Repeats are listed once: "♫ж♫" gives "♫ж".
        for (const char32_t cp : f.text->toUcs4()) {
            const QString one = QString::fromUcs4(&cp, 1);
            if (!FitsAnsi(one) && !missing.contains(one))
                missing += one;
        }
        QStringList what;
        if (!missing.isEmpty())
            what << missing;
        // Independent of the character test, so a field can show both: the key "♫#min" has five
        // characters for four bytes and gives "Key: ♫ too long" with the English texts.
        if (f.text->size() > f.width)
            what << LngText("LngVmkTooLong", "too long");
        if (!what.isEmpty())
            out << LngText(f.key, f.english) + QStringLiteral(": ") + what.join(QLatin1Char(' '));
    }
    return out;
}

// Gives false without a probe, and also for a track that does not open, whatever karType says.
// Track 0 must be filled, which ButtonSaveClick ensures through hasTracks().
bool VmkTool::mainTrackHasSyncLyrics() const
{
    if (!probe_)
        return false;
    const VmkTrackCheck check = probe_(VmkTrackPaths[0]);
    return check.opens && check.karType != ktNoKar;
}
