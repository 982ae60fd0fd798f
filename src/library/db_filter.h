#pragma once
// The database window's filter: the song list, four texts, the media-kind
// and karaoke choices and the missing-files toggle, turned into an SQL
// condition on SONGS (alias S) with bound values. Texts are bound, never
// pasted, and matched literally through the registered UPPER_CONTAINS
// (Unicode upper case) so accented letters match in any case.
//
// Pure functions; any thread.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

// One row of the media-kind choice: its caption, and the stored MIME names
// it selects (none: no condition). Separator rows ("-") cannot be chosen.
struct DbKindChoice {
    QString caption;
    QStringList mimes;
    bool separator = false;
};

// The 17 rows of the media-kind choice, captions untranslated.
const std::vector<DbKindChoice> &DbKindChoices();
// The 4 rows of the karaoke choice: "All", "-", "Yes", "No".
const std::vector<DbKindChoice> &DbKaraokeChoices();

struct DbFilter {
    int songlistId = 0; // 0 = every list
    QString filename;
    QString title;
    QString singer;
    QString author;
    int kindIndex = 0;    // row of DbKindChoices
    int karaokeIndex = 0; // row of DbKaraokeChoices
    bool missedFiles = false;
};

struct DbFilterSql {
    QString where;       // empty: no condition
    QVariantList values; // bound in order of the "?" in `where`
};

// The condition of a filter. A text that is blank after trimming adds
// nothing; a text is matched as typed (untrimmed) anywhere in the column.
DbFilterSql BuildDbFilterSql(const DbFilter &filter);
