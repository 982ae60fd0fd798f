#pragma once
// The database window's bulk runs over a set of songs: delete, copy or move
// into another song list, search and replace in one column. The songs are
// named by identifier before the run starts, so the view may change during
// it; every run writes in one transaction, and Cancel or an error writes
// nothing. New rows take identifiers from the one allocator
// (HighestSongId); a delete never resets it while the table has rows.
//
// Thread: UI thread, on the main connection. The progress callback may
// process pending events (so Cancel can be pressed).

#include <QString>

#include <functional>
#include <vector>

class QSqlDatabase;

struct DbRunProgress {
    // Called when the percentage moves, with the progress text and percent.
    std::function<void(const QString &text, int percent)> report;
    // Processes pending events; called every 20 counted rows after a report.
    std::function<void()> pump;
    // Read after each row.
    std::function<bool()> cancelled;
};

enum class DbRunResult { Applied, Cancelled, Failed };

struct DbRunOutcome {
    DbRunResult result = DbRunResult::Failed;
    int done = 0;     // rows acted on
    int total = 0;    // rows of the run
    int replaced = 0; // search and replace: rows changed
    QString error;
};

// Begins a run's transaction on the main connection (`db` is set to it).
// False, with the reason in out.error, while a file-browser import holds the
// database or when the transaction cannot begin.
bool BeginDbRun(DbRunOutcome &out, QSqlDatabase &db);

// Deletes the songs. "Processed %d of %d".
DbRunOutcome DeleteSongsRun(const std::vector<qint32> &ids, const DbRunProgress &progress);
// Deletes every song of the view, silently (no progress, no Cancel).
inline DbRunOutcome DeleteAllSongs(const std::vector<qint32> &viewIds)
{
    return DeleteSongsRun(viewIds, DbRunProgress());
}
// Deletes one song at once (the current row), without a run.
bool DeleteOneSong(qint32 id, QString *error = nullptr);

// Copies (new rows in `listId`, PROG -1, new identifiers, every other field
// kept) or moves (ID_SONGLIST changed) the songs.
DbRunOutcome CopyMoveRun(const std::vector<qint32> &ids, bool copy, int listId,
                         const DbRunProgress &progress);

// Replaces `search` by `replacement` in `column` (FILENAME, TITLE, SINGER or
// AUTHOR). Both texts are trimmed of blanks and control characters first;
// an empty search does nothing. A row counts once however many occurrences
// it held. "Processed %d of %d: replaced %d occurences".
DbRunOutcome SearchReplaceRun(const std::vector<qint32> &ids, const QString &column, const QString &search,
                              const QString &replacement, bool caseSensitive, const DbRunProgress &progress);

// The text with leading and trailing characters up to the blank removed.
QString TrimBlanksAndControls(const QString &text);
// Every occurrence of `search` in `text` replaced; false (text unchanged)
// when there is none.
bool ReplaceOccurrences(QString &text, const QString &search, const QString &replacement, bool caseSensitive);
