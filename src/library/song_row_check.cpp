/*
 * Checks the numeric fields of an edited SONGS row against a table of ranges and undoes the first
 * one that fails. One call restores one field at most, so a row with a transpose of 20 and a tempo
 * of 300 needs a second call to find the tempo.
 */
#include "library/song_row_check.h"

#include "common/texts.h"

#include <QSqlRecord>
#include <QVariant>

QString CheckSongRowRange(QSqlRecord &row, const QSqlRecord &before)
{
    struct Rule {
        const char *field;
        int low;
        int high;
        const char *key;
        const char *message;
    };
    static const Rule kRules[] = {
        {"TRANSPOSE", -12, 12, "LngTransposeRange", "Transpose: must be between -12 and 12."},
        {"TEMPO_NEW", 50, 200, "LngTempoRange", "Tempo: must be between 50 and 200."},
        {"GENERAL_VOLUME", 0, 100, "LngVolumeRange", "Volume: must be between 0 and 100."},
    };
    for (const Rule &r : kRules) {
        const QString field = QString::fromLatin1(r.field);
        // A row without this column skips the rule, so partial rows can be checked too.
        if (row.indexOf(field) < 0)
            continue;
        const int v = row.value(field).toInt();
        if (v < r.low || v > r.high) {
            row.setValue(field, before.value(field).toInt());
            return LngText(r.key, r.message);
        }
    }
    return QString();
}
