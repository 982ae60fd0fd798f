/*
 * Turns filter choices into an SQL condition and the values bound to it. The two choice tables
 * hold the rows that the kind and karaoke indexes refer to, and BuildDbFilterSql looks the chosen
 * rows up in them, joining the conditions of the active fields with AND. Each ? added to the text
 * needs its value added in the same order, since they are matched by position. With no active
 * field the condition is an empty text.
 */
#include "library/db_filter.h"

// A row's position is the kindIndex that BuildDbFilterSql receives, so inserting or moving a row
// changes what an index selects. MP4 and VID both test for VID.
const std::vector<DbKindChoice> &DbKindChoices()
{
    // The IS_MIDI/IS_AUDIO/IS_VIDEO/IS_DOCUMENT columns are never set by an
    // import, so the family rows test the kinds themselves.
    static const std::vector<DbKindChoice> rows{
        {QStringLiteral("All"), {}, false},
        {QStringLiteral("-"), {}, true},
        {QStringLiteral("MID"), {QStringLiteral("MID")}, false},
        {QStringLiteral("KAR"), {QStringLiteral("KAR")}, false},
        {QStringLiteral("CDG"), {QStringLiteral("CDG")}, false},
        {QStringLiteral("-"), {}, true},
        {QStringLiteral("MP3"), {QStringLiteral("MP3")}, false},
        {QStringLiteral("WAV"), {QStringLiteral("WAV")}, false},
        {QStringLiteral("-"), {}, true},
        {QStringLiteral("MP4"), {QStringLiteral("VID")}, false},
        {QStringLiteral("VID"), {QStringLiteral("VID")}, false},
        {QStringLiteral("-"), {}, true},
        {QStringLiteral("Midi"), {QStringLiteral("MID"), QStringLiteral("KAR")}, false},
        {QStringLiteral("Audio"),
         {QStringLiteral("MP3"), QStringLiteral("WAV"), QStringLiteral("CDG"), QStringLiteral("ZIP")},
         false},
        {QStringLiteral("Video"), {QStringLiteral("VID"), QStringLiteral("YTB")}, false},
        {QStringLiteral("Multitrack (VMK)"), {QStringLiteral("VMK")}, false},
        {QStringLiteral("Document"),
         {QStringLiteral("PDF"), QStringLiteral("TXT"), QStringLiteral("IMG")},
         false},
    };
    return rows;
}

const std::vector<DbKindChoice> &DbKaraokeChoices()
{
    // Here the mimes field carries Y or N for the KARAOKE column.
    static const std::vector<DbKindChoice> rows{
        {QStringLiteral("All"), {}, false},
        {QStringLiteral("-"), {}, true},
        {QStringLiteral("Yes"), {QStringLiteral("Y")}, false},
        {QStringLiteral("No"), {QStringLiteral("N")}, false},
    };
    return rows;
}

DbFilterSql BuildDbFilterSql(const DbFilter &filter)
{
    DbFilterSql sql;
    QStringList parts;
    if (filter.songlistId > 0) {
        parts << QStringLiteral("S.ID_SONGLIST = ?");
        sql.values << filter.songlistId;
    }
    const std::pair<const char *, const QString *> texts[] = {
        {"FILENAME", &filter.filename},
        {"TITLE", &filter.title},
        {"SINGER", &filter.singer},
        {"AUTHOR", &filter.author},
    };
    for (const auto &[column, text] : texts) {
        // Blanks alone add no condition, but a text that holds more is bound untrimmed.
        if (text->trimmed().isEmpty())
            continue;
        parts << QStringLiteral("UPPER_CONTAINS(S.%1, ?)").arg(QLatin1String(column));
        sql.values << *text;
    }
    // One mark per name: index 12, Midi, gives S.MIME IN (?, ?) with MID and KAR appended to the
    // values.
    auto inSet = [&](const char *column, const QStringList &names) {
        QStringList marks;
        for (const QString &n : names) {
            marks << QStringLiteral("?");
            sql.values << n;
        }
        parts << QStringLiteral("S.%1 IN (%2)").arg(QLatin1String(column), marks.join(QStringLiteral(", ")));
    };
    const auto &kinds = DbKindChoices();
    // Index 0 and the separator rows have no mimes and so filter nothing.
    if (filter.kindIndex > 0 && filter.kindIndex < static_cast<int>(kinds.size()) &&
        !kinds[static_cast<size_t>(filter.kindIndex)].mimes.isEmpty())
        inSet("MIME", kinds[static_cast<size_t>(filter.kindIndex)].mimes);
    const auto &karaoke = DbKaraokeChoices();
    // COALESCE turns NULL into an empty text; without it a comparison with NULL is neither true
    // nor false, and the No choice would lose those rows. No value is bound here.
    if (filter.karaokeIndex > 0 && filter.karaokeIndex < static_cast<int>(karaoke.size()) &&
        !karaoke[static_cast<size_t>(filter.karaokeIndex)].mimes.isEmpty()) {
        // Anything but a trimmed "Y" reads as "N".
        if (karaoke[static_cast<size_t>(filter.karaokeIndex)].mimes.first() == QLatin1String("Y"))
            parts << QStringLiteral("TRIM(COALESCE(S.KARAOKE, '')) = 'Y'");
        else
            parts << QStringLiteral("TRIM(COALESCE(S.KARAOKE, '')) <> 'Y'");
    }
    if (filter.missedFiles)
        parts << QStringLiteral("S.IS_ORPHAN = 'Y'");
    sql.where = parts.join(QStringLiteral(" AND "));
    return sql;
}
