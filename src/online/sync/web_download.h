#pragma once
// The library download: the account's online file list, the interchange
// file and "songlists.cfg" are fetched on a worker; only when the list and
// the interchange file arrived and read cleanly is the library changed, in
// one step on the UI thread (song-list configuration, deletion of local
// song files the online library no longer holds, the catalogue import);
// then a second worker downloads every listed file whose content differs.
//
// Names from the server never leave the base folder; downloads stream to
// "<file>.part" and replace the local file only when complete, so a failed
// download leaves the local file as it was. The state the window shows
// belongs to WebDownloadRun, which the workers share with the window and
// which outlives it.

#include "online/sync/songlists_cfg.h"
#include "online/web_config.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// One entry of the account's online file list.
struct TwebFile {
    QString folder;   // "list01" for song files, relative to "_mobile_files_"
    QString filename; // "\" as separator
    QString md5;      // of the online copy, hexadecimal
    bool operator==(const TwebFile &) const = default;
};

// The largest file list accepted from the service: a line of about 100
// bytes per song file, so half a million songs fit.
inline constexpr qint64 kMaxWebFileListBytes = qint64(64) << 20;

// The list's text: LF removed, lines at CR, each "folder|filename|md5"
// ("/" in the file name becomes "\"). Blank lines are skipped. False, with
// `files` cleared, when a line has fewer than three fields or no line
// remains.
bool LoadWebFileList(const QString &text, QList<TwebFile> &files);

// The local path of an entry: base + folder + file name with "\" as "/".
// "" when the result would leave the base folder (an absolute name, a drive
// letter, a ".." segment) or a part is empty.
QString WebFileLocalPath(const QString &baseFolder, const TwebFile &file);

// The request path of an entry's file, encoded (see WebUrlEncode).
QString WebFileAddress(const QString &syncId, const TwebFile &file);
// The address made into a URL of the service ("\" sent as %5C).
QUrl WebFileUrl(const WebConfig &config, const QString &encodedAddress);

// True when the interchange file's bytes hold at least one song line and
// every non-blank line has its 18 fields, a list number of 1 to 40 and a
// relative song path.
bool WebDbexReadable(const QByteArray &bytes);

// Deletes, in each "list01" to "list40" below the base folder, the files
// no entry names (compared without regard to letter case). Other folders
// are never touched. Returns the number of files deleted.
int DeleteUnwantedWebSongs(const QString &baseFolder, const QList<TwebFile> &files);

struct WebDownloadSetup {
    WebConfig config;
    QString syncId;
    QString listName;
    QString baseFolder; // WSYNCROPATH
    QString dataFolder; // where the interchange file is put for the import
};

// What the UI step does besides the song lists: the catalogue import from
// the data folder's interchange file, with the base folder. The program
// runs it on the database window; the import's progress texts ("Init
// Import", "Import song i/N") go to `progress`, which shows them as the
// download's status.
using WebImportDbex =
    std::function<void(const QString &baseFolder, const std::function<void(const QString &text)> &progress)>;

class WebDownloadRun : public std::enable_shared_from_this<WebDownloadRun> {
public:
    enum class Phase { Idle, Fetching, Applying, Syncing, Done };

    static std::shared_ptr<WebDownloadRun> create(WebDownloadSetup setup, WebImportDbex importDbex);

    // Starts the fetch on a worker (UI thread). `context` receives the UI
    // step; when it is gone by then, the library is left unchanged.
    void start(QObject *context);
    void requestAbort();

    QString statusText() const;
    QString progressText() const;
    int progressPercent() const { return percent_.load(); }
    bool aborted() const { return abort_.load(); }
    bool finished() const { return phase() == Phase::Done; }
    Phase phase() const { return phase_.load(); }
    // The message that ended the run early ("" when it ran to its end).
    QString endMessage() const;
    bool libraryChanged() const { return libraryChanged_.load(); }

    int filesDownloaded() const { return downloaded_.load(); }
    int filesChecked() const { return checked_.load(); }
    int filesFailed() const { return failed_.load(); }
    int namesRefused() const { return refused_.load(); }
    int filesDeleted() const { return deleted_.load(); }

    // The steps, public for tests that run them on their own thread.
    bool fetch();        // worker: list, interchange file, configuration
    void applyLibrary(); // UI thread
    void StartSyncro();  // worker
    bool StartDownload(const QUrl &url, const QString &destination);

private:
    WebDownloadRun(WebDownloadSetup setup, WebImportDbex importDbex);
    void setStatus(const QString &text);
    void setProgress(const QString &text);
    void finish(const QString &message);

    WebDownloadSetup setup_;
    WebImportDbex importDbex_;
    mutable QMutex mutex_;
    QString status_;
    QString progress_;
    QString endMessage_;
    QList<TwebFile> files_;
    std::optional<SonglistCfgRecords> songlists_;
    std::atomic<int> percent_{0};
    std::atomic<bool> abort_{false};
    std::atomic<bool> libraryChanged_{false};
    std::atomic<Phase> phase_{Phase::Idle};
    std::atomic<int> downloaded_{0};
    std::atomic<int> checked_{0};
    std::atomic<int> failed_{0};
    std::atomic<int> refused_{0};
    std::atomic<int> deleted_{0};
};
