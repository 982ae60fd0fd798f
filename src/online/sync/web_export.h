#pragma once
// The library upload: sends the song library, its per-song settings, the
// interchange file and the song-list configuration to the account's folder
// of the online area, file by file where the online copy differs.
//
// The export runs on one worker thread with its own database connection;
// the UI thread reads the status text, asks for an abort (honoured after the
// file being sent) and reads the sync identifier and the used space. All
// that state lives in WebExportState, behind a mutex.
//
// Nothing is sent before every local check has passed: the online area is
// emptied only once the file list was built and found within the quota. The
// export works in a folder of its own below the temporary folder, uploads
// only the files of its own list (whatever the service's comparison list
// names) and leaves out, and counts, files whose path Windows-1252 cannot
// hold and a second file of the same name for one online folder.

#include "online/sync/songlists_cfg.h"
#include "online/web_config.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The account the requests speak for (the saved login); empty when none.
struct WebSyncAccount {
    QString user;
    QString password;
    bool isSet() const { return !user.isEmpty() && !password.isEmpty(); }
};

// The state shared between an export, the database window and the sync
// options window.
class WebExportState {
public:
    QString status() const;
    void setStatus(const QString &text);

    QString syncId() const;
    QString codice() const;
    qint64 quotaMb() const;
    qint64 fileLimitKb() const;
    void setService(const QString &syncId, const QString &codice, qint64 quotaMb, qint64 fileLimitKb);
    void setCodice(const QString &codice);

    std::atomic<bool> abort{false};
    std::atomic<bool> running{false};

    // Serialises the requests that use the account's values (an export and
    // a used-space question from another window).
    QMutex requestMutex;

private:
    mutable QMutex mutex_;
    QString status_;
    QString syncId_;
    QString codice_;
    qint64 quotaMb_ = 0;
    qint64 fileLimitKb_ = 0;
};
WebExportState &GlobalWebExportState();

// Everything an export needs besides the database.
struct WebExportSetup {
    WebConfig config;
    WebSyncAccount account;
    QString exportFolder;         // the export's own working folder
    QString syncFolder;           // WSYNCROPATH: documents are also looked for there
    SonglistCfgRecords songlists; // snapshot taken on the UI thread
    // The pause between two sends of a file the service timed out on.
    std::function<void(int ms)> wait;
    QString connectionName = QStringLiteral("vonlira_web_export");
};

// The folder the program's exports work in: TempFolder + "/web_export".
QString DefaultWebExportFolder();

struct WebExportResult {
    QString text;             // "OK" or why the export stopped
    int unencodableNames = 0; // files left out: a path Windows-1252 cannot hold
    int duplicateNames = 0;   // files left out: a second file of that name in one online folder
    int foreignEntries = 0;   // lines of the service's list naming files not ours (not sent)
    int filesSent = 0;
    bool ok() const { return text == QLatin1String("OK"); }
};

// One file of the upload list.
struct WebFileEntry {
    QString localPath;
    QString target; // folder of the online area, "/" separated
    qint64 kb = 0;
};
struct WebFileList {
    QList<WebFileEntry> entries;
    qint64 totalKb = 0;
    int unencodableNames = 0;
    int duplicateNames = 0;
};

inline constexpr int kWebMaxSongs = 50000;
inline constexpr int kWebMaxSongsLimited = 10000;
inline constexpr int kWebRetryWaitMs = 5000;
inline constexpr int kWebMaxSends = 4;
inline constexpr char kWebInputFile[] = "web_input.txt";
inline constexpr char kWebMobileFolder[] = "_mobile_files_";
inline constexpr char kWebVlsFolder[] = "_vls";

// The whole upload (on a worker thread). The database is read through a
// connection of its own (setup.connectionName).
WebExportResult WebExportDatabase(const WebExportSetup &setup, bool limited, int fileCount,
                                  WebExportState &state = GlobalWebExportState());

QString GetWebExportStatus(WebExportState &state = GlobalWebExportState());
void RequestWebExportAbort(WebExportState &state = GlobalWebExportState());
// True with text "USER ABORTED" when the abort flag is set.
bool WebExportAborted(QString &text, WebExportState &state = GlobalWebExportState());

// One request to the upload page: with an action, that action (the file, if
// any, as part "song"); without, the upload of `file` to `folder` ("NF :"
// when the file is missing, nothing sent). The reply text or "Error: " + why.
QString WebSendRequest(const WebConfig &config, const QString &file, const QString &folder,
                       const QString &syncId, const QString &code, const QString &action,
                       const std::function<void(int percent)> &progress = {});

// Asks the service for the account code, the quota and the file-size limit
// and stores them with the sync identifier in `state`. False when the
// account has no code (nothing then changes but codice).
bool InitWebService(const WebConfig &config, const WebSyncAccount &account, WebExportState &state);

// The account code of the login (the login reply's fourth field), "" when
// there is no login or the service does not give one (worker threads).
QString WebAccountCode(const WebConfig &config, const WebSyncAccount &account);

// The name of the account's online file list ("list_golddesk"): the reply
// after "OK ", when the reply begins "OK " and has at most 48 characters;
// "" otherwise (worker threads).
QString WebListGoldDesk(const WebConfig &config, const QString &accountCode, const QString &syncId);

// Runs WebExportDatabase on a worker registered in GlobalWorkerStopList and
// calls `done` on `context`'s thread with its result (not when `context` is
// gone). False, with nothing started, while an export runs (UI thread).
bool StartWebExport(const WebExportSetup &setup, int fileCount, QObject *context,
                    std::function<void(const WebExportResult &)> done,
                    WebExportState &state = GlobalWebExportState());

// The sync identifier, made first when there is none yet (worker threads:
// it may ask the service).
QString GetWebSyncId(const WebConfig &config, const WebSyncAccount &account,
                     WebExportState &state = GlobalWebExportState());

// The online area's used megabytes, quota and percentage; all 0 when the
// service does not answer "OK ".
void GetWebUsedSpace(const WebConfig &config, const WebSyncAccount &account, qint64 &used, qint64 &quota,
                     int &percent, WebExportState &state = GlobalWebExportState());

// Lists every song file and side file of SONGS read on `db` that may go
// online, writes "web_input.txt" (local path "|" target, Windows-1252, CR LF)
// into setup.exportFolder, and writes there the ".ytb" file of each online-
// video song under its cleaned title. Sizes are compared with the file-size
// limit in kilobytes.
WebFileList BuildWebFileList(const QSqlDatabase &db, const WebExportSetup &setup, qint64 fileLimitKb);

// The per-song settings files of the songs whose values differ from the
// defaults: "<song file>_NN.vls" in exportFolder and its older form in
// exportFolder/compat. Returns the number of songs written.
int WriteWebVlsFiles(const QSqlDatabase &db, const WebExportSetup &setup);
// Zips the ".vls" files directly in `folder` into `zipPath`; the path, or ""
// when there was nothing to zip or the zip failed.
QString ZipWebVlsFolder(const QString &folder, const QString &zipPath);

// "songlists.cfg" in exportFolder; its path or "" when it cannot be written.
QString WriteWebSonglistsCfg(const WebExportSetup &setup);
