#pragma once
// The maker's catalogue of karaoke videos ("ytb_list777.txt", kept as
// YtbCatalogFile): one video per line, the code, "," and the title. A title
// ends at its first comma. Blank lines, lines without a comma and lines whose
// code is not a valid video code are skipped.
//
// The local search ranks catalogue titles by the words of a query.
//
// Thread: any (pure functions and file reads).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One catalogue entry or search result.
struct yType {
    QString id; // the video code (a catalogue code may carry "?start=N")
    QString title;
    QString desc;
};

inline constexpr char kYtbCatalogueDesc[] = "(internal searched)";
// The most matches the local search records.
inline constexpr int kYtbMaxMatches = 255;

// UTF-8 (a byte-order mark is honoured; bytes that are not UTF-8 are read as
// Windows-1252).
QList<yType> ParseYtbCatalogue(const QByteArray &bytes);
// Reads and parses a catalogue file; *ok false when it cannot be read.
QList<yType> ReadYtbCatalogueFile(const QString &path, bool *ok = nullptr);

// The indexes of the titles that match `searchText`, best class first, each
// class in catalogue order: words of more than 2 characters (accents folded)
// are looked for in the folded title without regard to case; 3 words all
// found rank first, then 1 or 2 words all found, then 4 or more words with at
// least 3 found, then 3 words with 2 found. At most kYtbMaxMatches.
QList<int> RankYtbTitles(const QStringList &titles, const QString &searchText);
