#pragma once
// The play history of each run, for performance-rights reports: a text list
// (.txt, UTF-8 with BOM) and a table (.csv, UTF-8) in the History folder,
// named after the start of the run. Thread: UI thread.
//
// Both files always list the same songs: a song that starts is pending (its
// line and its row wait in HistoryPendingLine and HistoryPendingRow) and
// reaches both lists together when it ends after more than 5 seconds of
// play; a song cut short sooner reaches neither. The end of the run ends the
// playing song by the same rule. On disk the pair is written through
// history_pair.h, so a kill between the two files is completed at the next
// start.

#include <QDateTime>
#include <QString>

#include <functional>

extern QString HistoryTextFile;
extern QString HistoryCsvFile;
extern QString HistoryText;
extern QString HistoryCsvText;
// The text-list line of the song playing now (its start time, author, title).
extern QString HistoryPendingLine;
// The table row of the song playing now, without its duration.
extern QString HistoryPendingRow;
// Tick (ms) at which that song started; 0 when none is pending.
extern qint64 HistorySongStart;

inline constexpr char kHistoryReadmeName[] = "_README_LEGGIMI.txt";

// Clocks for tests: a millisecond tick count and the wall-clock time.
// Null restores the system clocks.
void SetHistoryClock(std::function<qint64()> tickMs, std::function<QDateTime()> now);

// Writes the History folder's read-me when it is missing.
void WriteHistoryReadme();

// Sets this run's file paths and both headers; clears the pending row.
void StartHistoryFiles();

// A field of the table: quotes, NUL, line breaks and commas removed, "*" made
// a space, trimmed, cut to 64 characters.
QString CleanHistoryField(const QString &text);

// A song starts (CurrentMedia). Empty arguments mean "not given".
void AddHistoryEntry(const QString &Title = QString(), const QString &Author = QString(),
                     const QString &Performer = QString());

// Closes the pending song: its line and row reach both lists when it played
// more than 5 seconds. HistorySongStart := 0.
void CloseHistoryPending();

// The end of the run: closes the pending song and saves (unless the history
// is kept in memory only, option HISTORY_MODE_SAVE 1).
void FinishHistory();

// Writes both files, once at least one song reached the lists. Two runs
// started in the same minute get different files.
bool SaveHistoryFiles();

// Writes both files as they would read if the run ended now (the desktop
// session is ending): the playing song is included by the 5-second rule but
// stays pending, so a run that goes on still records it once.
bool SaveHistorySnapshot();
