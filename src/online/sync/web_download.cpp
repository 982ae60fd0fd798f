/*
 * Downloads an online library in three steps that change threads. fetch() runs on a worker, keeps
 * the file list and song-list configuration in members guarded by mutex_, and puts the interchange
 * file into the data folder. start() then posts applyLibrary() to the UI thread, and after it a
 * second worker runs StartSyncro() over the same list, comparing MD5 values and fetching what
 * differs. A step that ends the run early calls finish(), so a window can poll the phase and then
 * read the message. The free functions turn list entries into paths and addresses and check what
 * the server sent.
 */
#include "online/sync/web_download.h"

#include "common/fileblocks/file_blocks.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/interchange_file.h"
#include "online/http/http_transfers.h"
#include "online/sync/sync_worker.h"
#include "online/sync/web_sync_text.h"
#include "online/web_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSet>

// ---- the list, the names and the addresses -----------------------------------

bool LoadWebFileList(const QString &text, QList<TwebFile> &files)
{
    files.clear();
    QString t = text;
    // Lines are cut at CR alone, so the LF of a CRLF pair has to go first. "list01|a/b.mp3|9F "
    // followed by CRLF gives the folder list01, the name a\b.mp3 and the MD5 9F.
    t.remove('\n');
    QList<TwebFile> read;
    for (const QString &line : t.split('\r')) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split('|');
        // One short line rejects the whole list. `files` is already empty here and is filled only
        // after the loop, so the caller cannot see a half-read list. Fields after the third are
        // ignored.
        if (f.size() < 3)
            return false;
        QString name = f.at(1);
        name.replace('/', '\\');
        read.append({f.at(0), name, f.at(2).trimmed()});
    }
    files = read;
    return !files.isEmpty();
}

namespace {

// A relative name below a folder: no absolute path, no drive letter, no
// empty, "." or ".." segment.
bool IsPlainRelative(const QString &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\') || name.contains(':') ||
        name.contains(QChar(0)))
        return false;
    // Both separators count alike: "a\..\b" splits into a, .. and b and is refused, and "a//b" is
    // refused for its empty middle part.
    for (const QString &part : QString(name).replace('\\', '/').split('/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace

QString WebFileLocalPath(const QString &baseFolder, const TwebFile &file)
{
    if (baseFolder.isEmpty() || !IsPlainRelative(file.folder) || !IsPlainRelative(file.filename))
        return QString();
    const QString base = QDir::cleanPath(NativePath(baseFolder));
    const QString local =
        QDir::cleanPath(base + '/' + NativePath(file.folder + '\\' + file.filename).replace('\\', '/'));
    // The slash after the base matters: without it a neighbour such as D:/Music2 would count as
    // lying below D:/Music.
    if (!local.startsWith(base + '/'))
        return QString();
    return local;
}

QString WebFileAddress(const QString &syncId, const TwebFile &file)
{
    // The address is encoded here, once. WebFileUrl expects this result and not a raw name.
    return WebUrlEncode(QLatin1String(webservice::kSyncArea) + syncId + QStringLiteral("/_mobile_files_/") +
                        file.folder + '/' + file.filename);
}

QUrl WebFileUrl(const WebConfig &config, const QString &encodedAddress)
{
    QString a = encodedAddress;
    a.replace('\\', QStringLiteral("%5C"));
    QString base = config.serviceUrl(QString()).toString(QUrl::FullyEncoded);
    // The base address is put directly in front with no separator added, so leading slashes of the
    // address are dropped.
    while (a.startsWith('/'))
        a.remove(0, 1);
    // Strict mode keeps Qt from correcting the encoded text by itself; a malformed address gives
    // an invalid URL instead.
    return QUrl(base + a, QUrl::StrictMode);
}

bool WebDbexReadable(const QByteArray &bytes)
{
    int songs = 0;
    // Latin-1 maps each byte to one character, so no byte sequence can fail to decode. Only the
    // structure is judged here, not the spelling of names.
    QString text = QString::fromLatin1(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\r', '\n');
    for (const QString &line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split('|');
        if (f.size() < 18)
            return false;
        bool ok = false;
        const int list = f.at(0).toInt(&ok);
        // One bad line rejects the whole file, since the import would otherwise work from a partly
        // broken catalogue. A line starting with "x" or with a list number above the last one ends
        // here.
        if (!ok || list < kDbexFirstList || list > kDbexLastList || !IsSafeDbexRelativePath(f.at(4)))
            return false;
        ++songs;
    }
    return songs > 0;
}

int DeleteUnwantedWebSongs(const QString &baseFolder, const QList<TwebFile> &files)
{
    // Keys are case-folded "folder\name" texts, so an entry "list01\Song.MP3" keeps a local
    // "list01\song.mp3". An empty `files` would delete every file in the forty folders; fetch()
    // prevents that by ending the run when LoadWebFileList finds no entry.
    QSet<QString> wanted;
    for (const TwebFile &f : files)
        wanted.insert((f.folder + '\\' + f.filename).toCaseFolded());
    int deleted = 0;
    for (int n = 1; n <= 40; ++n) {
        const QString folder = WebListFolder(n);
        QDir dir(QDir(NativePath(baseFolder)).filePath(folder));
        if (!dir.exists())
            continue;
        // Only files directly in the list folder are looked at; subfolders and their contents
        // stay.
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            if (wanted.contains((folder + '\\' + name).toCaseFolded()))
                continue;
            if (QFile::remove(dir.filePath(name)))
                ++deleted;
        }
    }
    return deleted;
}

// ---- the run ---------------------------------------------------------------------

std::shared_ptr<WebDownloadRun> WebDownloadRun::create(WebDownloadSetup setup, WebImportDbex importDbex)
{
    // The constructor is private, which rules out std::make_shared. The run must be owned by a
    // shared_ptr because start() calls shared_from_this().
    return std::shared_ptr<WebDownloadRun>(new WebDownloadRun(std::move(setup), std::move(importDbex)));
}

WebDownloadRun::WebDownloadRun(WebDownloadSetup setup, WebImportDbex importDbex)
    : setup_(std::move(setup)), importDbex_(std::move(importDbex))
{
}

QString WebDownloadRun::statusText() const
{
    // The texts are written by the workers and the UI step while a window reads them, so each
    // access takes the lock and hands out a copy.
    QMutexLocker lock(&mutex_);
    return status_;
}

QString WebDownloadRun::progressText() const
{
    QMutexLocker lock(&mutex_);
    return progress_;
}

QString WebDownloadRun::endMessage() const
{
    QMutexLocker lock(&mutex_);
    return endMessage_;
}

void WebDownloadRun::setStatus(const QString &text)
{
    QMutexLocker lock(&mutex_);
    status_ = text;
}

void WebDownloadRun::setProgress(const QString &text)
{
    QMutexLocker lock(&mutex_);
    progress_ = text;
}

void WebDownloadRun::finish(const QString &message)
{
    {
        QMutexLocker lock(&mutex_);
        endMessage_ = message;
    }
    // The phase changes last: whoever sees finished() return true also finds the final message in
    // place.
    phase_.store(Phase::Done);
}

void WebDownloadRun::requestAbort()
{
    // This only raises a flag. fetch() looks at it after the file list, applyLibrary() at its
    // start and StartSyncro() before each file, so a transfer already under way is not cut short
    // by it.
    abort_.store(true);
}

bool WebDownloadRun::StartDownload(const QUrl &url, const QString &destination)
{
    setStatus(LngText("LngDlDownloadName", "Download : ") + QFileInfo(destination).fileName());
    percent_.store(0);
    const DownloadReply r = DownloadUrlToFile(url, destination, [this](const TransferProgress &p) {
        // A negative percent is shown as 0.
        percent_.store(p.percent < 0 ? 0 : p.percent);
    });
    setStatus(LngText("LngDlCompleted", "Download Completed"));
    LogText(QStringLiteral("DownloadFileSimple"),
            r.ok() ? QStringLiteral("Download OK") : QStringLiteral("Download Failed"));
    if (r.ok())
        percent_.store(100);
    return r.ok();
}

bool WebDownloadRun::fetch()
{
    phase_.store(Phase::Fetching);
    setStatus(LngText("LngDlGenerating", "Generating Web file list"));
    const TextReply list =
        GetUrlText(setup_.config.serviceUrl(QLatin1String(webservice::kSyncArea) + setup_.syncId + '/' +
                                            QString::fromLatin1(QUrl::toPercentEncoding(setup_.listName))),
                   kMaxWebFileListBytes);
    QList<TwebFile> files;
    // A failed transfer, a malformed list and an empty one all end the run with the same message,
    // before anything local is touched.
    if (!list.ok() || !LoadWebFileList(list.text, files)) {
        finish(LngText("LngDlSyncEmpty", "Abort: Online Syncro is empty"));
        return false;
    }
    if (abort_.load()) {
        finish(LngText("LngWebUserAborted", "USER ABORTED"));
        return false;
    }
    setStatus(LngText("LngDlSongsDb", "Download : Songs Database"));
    const QString dbex = QDir(setup_.dataFolder).filePath(QLatin1String(kDbexFileName));
    const QUrl dbexUrl = setup_.config.serviceUrl(QLatin1String(webservice::kSyncArea) + setup_.syncId + '/' +
                                                  QLatin1String(webservice::kMobileDbex));
    // Fetched aside first: the data folder's file is replaced only by a
    // whole file that reads as an interchange file.
    const QString staged = dbex + QStringLiteral(".download");
    const DownloadReply got = DownloadUrlToFile(dbexUrl, staged, {}, kMaxDbexBytes);
    QByteArray bytes;
    if (got.ok()) {
        QFile f(staged);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    // If the staged file cannot be opened, `bytes` stays empty and WebDbexReadable refuses it for
    // having no song line, so that case needs no test of its own.
    if (!got.ok() || !WebDbexReadable(bytes)) {
        QFile::remove(staged);
        LogText(QStringLiteral("Web download: interchange file"),
                got.ok() ? QStringLiteral("unreadable") : got.errorText);
        finish(LngText("LngDlDbexFailed",
                       "The database file could not be downloaded: the library was not changed."));
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the old one has to be removed first.
    QFile::remove(dbex);
    if (!QFile::rename(staged, dbex)) {
        QFile::remove(staged);
        finish(LngText("LngDlDbexFailed",
                       "The database file could not be downloaded: the library was not changed."));
        return false;
    }

    // The limit is one byte above the valid size, so a longer file cannot be cut to exactly the
    // length that DecodeSonglistsCfg accepts.
    const BytesReply cfg =
        GetUrlBytes(setup_.config.serviceUrl(QLatin1String(webservice::kSyncArea) + setup_.syncId + '/' +
                                             QLatin1String(webservice::kMobileSonglists)),
                    webservice::kSonglistsCfgSize + 1);
    SonglistCfgRecords records;
    {
        QMutexLocker lock(&mutex_);
        files_ = files;
        // The configuration is optional: when it is missing or has the wrong size, songlists_
        // stays unset, applyLibrary() skips that step and the run goes on.
        if (cfg.ok() && DecodeSonglistsCfg(cfg.bytes, records))
            songlists_ = records;
        else
            LogText(QStringLiteral("Web download: songlists.cfg not applied"),
                    QString::number(cfg.bytes.size()));
    }
    return true;
}

void WebDownloadRun::applyLibrary()
{
    // This is the last point where an abort leaves the player's lists and song files as they were;
    // the steps below run through without looking at the flag again.
    if (abort_.load()) {
        finish(LngText("LngWebUserAborted", "USER ABORTED"));
        return;
    }
    phase_.store(Phase::Applying);
    QList<TwebFile> files;
    std::optional<SonglistCfgRecords> songlists;
    {
        // Working copies are taken because setStatus() locks the same non-recursive mutex. Holding
        // it across the steps below would deadlock at the first status text.
        QMutexLocker lock(&mutex_);
        files = files_;
        songlists = songlists_;
    }
    setStatus(LngText("LngDlApplyCfg", "Apply Songlist config"));
    if (songlists)
        ApplySonglistsCfg(*songlists);
    setStatus(LngText("LngDlDeleting", "Deleting unwanting songs"));
    deleted_.store(DeleteUnwantedWebSongs(setup_.baseFolder, files));
    setStatus(LngText("LngDlImport", "Delete and import new database"));
    if (importDbex_)
        importDbex_(setup_.baseFolder, [this](const QString &text) { setStatus(text); });
    libraryChanged_.store(true);
}

void WebDownloadRun::StartSyncro()
{
    phase_.store(Phase::Syncing);
    QList<TwebFile> files;
    {
        QMutexLocker lock(&mutex_);
        files = files_;
    }
    const int count = static_cast<int>(files.size());
    // Each entry raises exactly one counter: refused, checked, downloaded or failed. After a run
    // without abort they add up to the list size, for example 1 + 6 + 2 + 1 for ten entries.
    for (int i = 1; i <= count && !abort_.load(); ++i) {
        const TwebFile &f = files.at(i - 1);
        const QString local = WebFileLocalPath(setup_.baseFolder, f);
        if (local.isEmpty()) {
            ++refused_;
            LogText(QStringLiteral("Web download: name refused"), f.folder + '\\' + f.filename);
            continue;
        }
        QDir().mkpath(QFileInfo(local).absolutePath());
        // An entry without an MD5 does not count as a match, even if the local hash is empty too,
        // so it is downloaded on each run.
        if (MD5OfFile(local).compare(f.md5, Qt::CaseInsensitive) == 0 && !f.md5.isEmpty()) {
            setProgress(LngText("LngDlCheck", "Check %1 of %2").arg(i).arg(count));
            ++checked_;
            continue;
        }
        setProgress(LngText("LngDlDownloadN", "Download %1 of %2").arg(i).arg(count));
        LogText(QStringLiteral("url not encode"), QLatin1String(webservice::kSyncArea) + setup_.syncId +
                                                      QStringLiteral("/_mobile_files_/") + f.folder + '/' +
                                                      f.filename);
        const QString address = WebFileAddress(setup_.syncId, f);
        LogText(QStringLiteral("url encoded"), address);
        bool ok = StartDownload(WebFileUrl(setup_.config, address), local);
        // The second try is made only when no local file exists under the first name. A failed
        // download keeps an existing file, and that file shows the name was already right.
        if (!ok && !QFileInfo(local).exists()) {
            // A name stored with its UTF-8 bytes read as single bytes.
            TwebFile again = f;
            again.folder = Utf8FromByteString(Utf8FromByteString(f.folder));
            again.filename = Utf8FromByteString(Utf8FromByteString(f.filename));
            const QString local2 = WebFileLocalPath(setup_.baseFolder, again);
            // The decoded name goes through the path check again, since decoding can bring out
            // other characters. If decoding changed nothing, the same request is not repeated.
            if (!local2.isEmpty() && again != f) {
                LogText(QStringLiteral("Download non trovato - Provo Ricodifica"), local2);
                QDir().mkpath(QFileInfo(local2).absolutePath());
                ok = StartDownload(WebFileUrl(setup_.config, WebFileAddress(setup_.syncId, again)), local2);
            }
        }
        if (ok) {
            ++downloaded_;
        } else {
            ++failed_;
            LogText(QStringLiteral("Impossibile scaricare"), local);
        }
    }
    // An abort that arrives during the last file is still reported as an abort.
    finish(abort_.load() ? LngText("LngWebUserAborted", "USER ABORTED") : QString());
}

void WebDownloadRun::start(QObject *context)
{
    // The callbacks below hold this pointer, so the run lives on until the last of them is gone,
    // even if the window has dropped its own reference.
    std::shared_ptr<WebDownloadRun> self = shared_from_this();
    QPointer<QObject> target(context);
    StartSyncWorker(
        QStringLiteral("Library download"),
        [self, target] {
            if (!self->fetch())
                return;
            QObject *ctx = target.data();
            // Without a context there is no UI thread step to post. The run ends with an empty
            // message and the library stays as it is.
            if (!ctx) {
                self->finish(QString());
                return;
            }
            // The library changes on the UI thread as one step; then the
            // second worker downloads the files.
            const bool posted = QMetaObject::invokeMethod(
                ctx,
                [self] {
                    self->applyLibrary();
                    // applyLibrary() finishes the run itself only on an abort, and then the file
                    // worker must not start.
                    if (self->finished())
                        return;
                    StartSyncWorker(
                        QStringLiteral("Library download files"), [self] { self->StartSyncro(); },
                        [self] { self->requestAbort(); });
                },
                Qt::QueuedConnection);
            // A call that could not be queued would leave the run in its fetching phase, so it is
            // closed here.
            if (!posted)
                self->finish(QString());
        },
        [self] { self->requestAbort(); });
}
