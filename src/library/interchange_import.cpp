// The interchange file's reader: the whole file is read and checked before
// the catalogue changes, then SONGS is emptied and refilled in one
// transaction of a private song cache.

#include "library/interchange_file.h"

#include "common/ansi_codec.h"
#include "common/bounded_read.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/interchange_fields.h"
#include "library/song_cache.h"
#include "library/song_database.h"
#include "library/songlist_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

using namespace dbex;

namespace {

constexpr qint64 kProgressIntervalMs = 100;

struct ImportState {
    bool running = false;
    bool cancelled = false;
    std::function<void(const QString &)> progress;
    std::function<void()> done;
    std::function<qint64()> clock;
};

ImportState &importState()
{
    static ImportState s;
    return s;
}

qint64 nowMs()
{
    if (importState().clock)
        return importState().clock();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// Reports the text and lets the window handle its events (the Cancel button).
void keepAlive(const QString &text)
{
    if (importState().progress)
        importState().progress(text);
    QCoreApplication::processEvents();
}

// Lines ended by CR LF, CR or LF; a last line without an end counts too.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool toInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

QString channelField(const QString &field)
{
    return IsValidChannelList(field) ? field : QString();
}

// The kind of a song of the file: its name decides; an MP3 is a CD+G song
// when the line says "CDG" or a .cdg of the same name lies beside it. Only
// the exact side-file names are looked at: a folder listing per song would
// make large catalogues crawl.
TVonliraSongFormatMime kindOfLine(const QString &path, const QString &hint)
{
    using M = TVonliraSongFormatMime;
    const M kind = SongFormatOfName(path);
    if (kind != M::MP3)
        return kind;
    if (hint.trimmed().compare(QLatin1String("CDG"), Qt::CaseInsensitive) == 0)
        return M::CDG;
    const QString stem = path.left(path.size() - 3);
    if (QFileInfo(stem + QStringLiteral("cdg")).isFile() || QFileInfo(stem + QStringLiteral("CDG")).isFile())
        return M::CDG;
    return M::MP3;
}

// Reads one line into `song`. 0 when the line is good; else the number of
// the first bad field, or -1 when the line has fewer than 18 fields.
int readLine(const QString &line, const QString &base, TVonliraSong &song)
{
    QStringList f;
    SplitString('|', line, f);
    if (f.size() < 18)
        return -1;
    if (!toInt(f[0], song.SonglistId) || song.SonglistId < kDbexFirstList || song.SonglistId > kDbexLastList)
        return 1;
    if (!toInt(f[7], song.TempoOld))
        return 8;
    if (!toInt(f[8], song.TempoNew))
        return 9;
    if (!toInt(f[9], song.Transpose))
        return 10;
    if (!toInt(f[10], song.GeneralVolume))
        return 11;
    // The ranges the database window enforces.
    song.TempoNew = std::clamp(song.TempoNew, 50, 200);
    song.Transpose = std::clamp(song.Transpose, -12, 12);
    song.GeneralVolume = std::clamp(song.GeneralVolume, 0, 100);
    if (!IsSafeDbexRelativePath(f[4]))
        return 5;
    if (f.size() > 18 && !f[18].isEmpty()) {
        if (!IsSafeDbexRelativePath(f[18]))
            return 19;
        // Relative to the online library's folder (option WSYNCROPATH).
        song.Media1 = NativePath(QStringLiteral("\\") + f[18]);
    }
    song.Title = f[1];
    song.Singer = f[2];
    song.Author = f[3];
    song.Filename = base + '/' + NativePath(f[4]);
    song.Karaoke = f[5] == QLatin1String("Y");
    song.Mime = kindOfLine(song.Filename, f[6]);
    song.Volume = channelField(f[11]);
    song.Balance = channelField(f[12]);
    song.Reverb = channelField(f[13]);
    song.Chorus = channelField(f[14]);
    song.Patch = channelField(f[15]);
    song.MSB = channelField(f[16]);
    song.LSB = channelField(f[17]);
    int value = 0;
    if (f.size() > 19 && toInt(f[19], value))
        song.StartPos = std::max(0, value);
    if (f.size() > 20 && toInt(f[20], value))
        song.EndPos = std::max(0, value);
    if (f.size() > 21)
        song.MaskChannels = channelField(f[21]);
    return 0;
}

struct ParsedSong {
    int line;
    TVonliraSong song;
};

QString sqlErrorCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return QString::number(ok ? code : 0);
}

// A failed import is told three ways: the outcome carries the message, the
// log keeps it and, unless the import is silent, the user sees it with its
// code.
struct ImportFailure {
    DbexImportOutcome &outcome;
    bool silent;
    bool failed = false;

    void report(const QString &code, const QString &message)
    {
        failed = true;
        outcome.error = message;
        LogLine(QStringLiteral("ImportDbExFile: ") + message);
        if (!silent)
            ShowInfoMessage(LngText("LngErrorNumber", "Error %1").arg(code) + QStringLiteral("\r\n") +
                            message);
    }
};

bool readDbexFile(QByteArray &bytes, ImportFailure &failure)
{
    const QString path = QDir(DataFolder).filePath(QString::fromLatin1(kDbexFileName));
    QString why;
    if (ReadWholeFileBounded(path, kMaxDbexBytes, bytes, &why) == BoundedRead::Ok)
        return true;
    LogLine(QStringLiteral("ImportDbExFile: ") + why);
    failure.report(QStringLiteral("0"), LngText("LngDbexCannotRead", "The database file cannot be read: %1")
                                            .arg(QDir::toNativeSeparators(path)));
    return false;
}

// A song's path joins the base and its relative path with a separator of
// its own.
QString withoutTrailingSeparators(const QString &basePath)
{
    QString base = basePath;
    while (base.size() > 1 && (base.endsWith('/') || base.endsWith('\\')))
        base.chop(1);
    return base;
}

// The songs of the file; the first bad line fails the import and ends the
// reading.
std::vector<ParsedSong> readSongs(const QStringList &lines, const QString &base, DbexImportOutcome &outcome,
                                  ImportFailure &failure)
{
    const int total = static_cast<int>(lines.size());
    std::vector<ParsedSong> songs;
    songs.reserve(lines.size());
    for (int i = 0; i < total && !failure.failed; ++i) {
        if (TrimControls(lines[i]).isEmpty()) {
            ++outcome.skipped;
            continue;
        }
        ParsedSong parsed{i + 1, TVonliraSong()};
        const int bad = readLine(lines[i], base, parsed.song);
        if (bad < 0)
            failure.report(
                QStringLiteral("0"),
                LngText("LngDbexLineTooShort", "Line %1 of the database file has fewer than 18 fields.")
                    .arg(i + 1));
        else if (bad > 0)
            failure.report(QStringLiteral("0"),
                           LngText("LngDbexBadField", "Line %1 of the database file: field %2 is not valid.")
                               .arg(i + 1)
                               .arg(bad));
        else if (parsed.song.Mime == TVonliraSongFormatMime::NONE)
            ++outcome.skipped; // a kind the player does not open
        else
            songs.push_back(std::move(parsed));
    }
    return songs;
}

// Writes the songs into the cache's open transaction; now and then the
// window shows the progress and handles its events, Cancel among them.
// True when Cancel stopped it.
bool writeSongs(TVonliraSongs &cache, const std::vector<ParsedSong> &songs, int total,
                DbexImportOutcome &outcome, ImportFailure &failure)
{
    bool cancelled = false;
    qint64 lastReport = nowMs();
    for (size_t k = 0; k < songs.size() && !failure.failed && !cancelled; ++k) {
        if (!cache.ImportSong(songs[k].song)) {
            failure.report(QStringLiteral("0"), cache.lastError());
            break;
        }
        ++outcome.imported;
        const qint64 now = nowMs();
        if (now - lastReport >= kProgressIntervalMs || k + 1 == songs.size()) {
            lastReport = now;
            keepAlive(LngText("LngDbexImportSong", "Import song %1/%2").arg(songs[k].line).arg(total));
        }
        cancelled = importState().cancelled;
    }
    return cancelled;
}

// SONGS is emptied and refilled in one transaction, so a failure or Cancel
// leaves the catalogue as it was. True when Cancel stopped it.
bool replaceCatalogue(const std::vector<ParsedSong> &songs, int total, DbexImportOutcome &outcome,
                      ImportFailure &failure)
{
    TVonliraSongs cache;
    if (cache.StartImport(false) < 0) {
        failure.report(QStringLiteral("0"), cache.lastError());
        return false;
    }
    QSqlQuery clear(SongDb());
    if (!clear.exec(QStringLiteral("DELETE FROM SONGS")))
        failure.report(sqlErrorCode(clear.lastError()), clear.lastError().text());
    clear.finish();
    const bool cancelled = writeSongs(cache, songs, total, outcome, failure);
    if (failure.failed || cancelled) {
        cache.AbortImport();
    } else if (!cache.EndImport(true, true)) {
        failure.report(QStringLiteral("0"), cache.lastError());
        cache.AbortImport();
    }
    return cancelled;
}

// A failed or cancelled import rolled its transaction back: it wrote nothing.
void settleResult(DbexImportOutcome &outcome, bool failed, bool cancelled)
{
    if (failed || cancelled) {
        outcome.imported = 0;
        outcome.result = failed ? DbexImportResult::Failed : DbexImportResult::Cancelled;
    } else {
        outcome.result = DbexImportResult::Completed;
    }
}

// The song lists, the list records and the database window show the
// catalogue as it now is.
void reloadCatalogueViews(const DbexImportOutcome &outcome)
{
    if (outcome.result == DbexImportResult::Completed && SongCache)
        SongCache->InvalidateAll(false);
    LOAD_SONGLISTS(-1);
    if (importState().done)
        importState().done();
}

} // namespace

void CancelDbExImport()
{
    importState().cancelled = true;
}

bool DbExImportRunning()
{
    return importState().running;
}

void SetDbExImportProgress(std::function<void(const QString &text)> progress)
{
    importState().progress = std::move(progress);
}

void SetDbExImportDoneHook(std::function<void()> hook)
{
    importState().done = std::move(hook);
}

void SetDbExImportClock(std::function<qint64()> clock)
{
    importState().clock = std::move(clock);
}

DbexImportOutcome ImportDbExFile(bool Silent, const QString &basePath)
{
    ImportState &st = importState();
    DbexImportOutcome outcome;
    if (st.running) {
        outcome.error = LngText("LngDbexImportRunning", "An import of the database file is already running.");
        return outcome;
    }
    st.running = true;
    st.cancelled = false;
    struct Finish {
        ~Finish()
        {
            importState().running = false;
            importState().cancelled = false;
        }
    } finish;

    ImportFailure failure{outcome, Silent};
    QByteArray bytes;
    if (!readDbexFile(bytes, failure))
        return outcome;
    keepAlive(LngText("LngDbexInitImport", "Init Import"));

    // Every line is read and checked before anything changes.
    const QStringList lines = splitLines(DecodeAnsi(bytes));
    const std::vector<ParsedSong> songs =
        readSongs(lines, withoutTrailingSeparators(basePath), outcome, failure);
    const bool cancelled =
        !failure.failed && replaceCatalogue(songs, static_cast<int>(lines.size()), outcome, failure);
    settleResult(outcome, failure.failed, cancelled);
    reloadCatalogueViews(outcome);

    if (!Silent)
        ShowInfoMessage(outcome.result == DbexImportResult::Completed
                            ? LngText("LngOperationCompleted", "Operation completed")
                            : LngText("LngOperationCancelled", "Operation cancelled"));
    return outcome;
}
