/*
 * Recognises filler names by looking a text up in a fixed table, with both sides brought to the
 * same form. InitGenericTrackNames has to run first; until then IsGenericTrackName applies only
 * its length and character tests. The names as written and their comparable forms are two lists
 * filled together, and no lock guards them, so filling must end before other threads read.
 */
#include "library/generic_track_names.h"

namespace {

QStringList &table()
{
    static QStringList names;
    return names;
}

// Upper-cased without any space: the form both sides are compared in.
QString comparable(const QString &text)
{
    QString out = text.toUpper();
    // Only the plain space goes; tabs and other white space stay and prevent a match.
    out.remove(QLatin1Char(' '));
    return out;
}

QStringList &comparableTable()
{
    static QStringList names;
    return names;
}

} // namespace

const QStringList &GenericTrackNames()
{
    return table();
}

void InitGenericTrackNames()
{
    if (!table().isEmpty())
        return;
    table() = QStringList{
        QStringLiteral("*Fixed"),
        QString::fromUtf8("<(\u00b0L\u00b0)>ANT"),
        QStringLiteral("@ ED MFMP"),
        QStringLiteral("KARAOKE FILE MAKER"), // an authoring tool's marker text
        QStringLiteral("ACPIANO1"),
        QStringLiteral("AC BASS"),
        QStringLiteral("BASS"),
        QStringLiteral("BASSO"),
        QStringLiteral("BATTERIA"),
        QStringLiteral("BRASS"),
        QStringLiteral("Conduct"),
        QStringLiteral("DistGtr"),
        QStringLiteral("DRUM"),
        QStringLiteral("Marker"),
        QStringLiteral("*MIDIFIL"),
        QStringLiteral("MIDI"),
        QStringLiteral("MIDICORREO"),
        QStringLiteral("nameless"),
        QStringLiteral("Not drum instrum. related"),
        QStringLiteral("PIANO"),
        QStringLiteral("PIANO1"),
        QStringLiteral("PIANO2"),
        QStringLiteral("Remixed"),
        QStringLiteral("Seq-1"),
        QStringLiteral("SOFT KARA"),
        QStringLiteral("SOFT KARAOKE"),
        QStringLiteral("Sysex & Lyrics"),
        QStringLiteral("UNTITLED"),
        QStringLiteral("Vocals"),
        QStringLiteral("SEQUENCER DEMO SONG"),        // a sequencer program's demo marker
        QStringLiteral("www.karaoke-midi-songs.net"), // a karaoke site's web address
        QStringLiteral(" "),
        QStringLiteral("exploded"),
        QStringLiteral("testo"),
    };
    // The entry " " becomes an empty text here, which is how a title made of two or more spaces is
    // caught.
    comparableTable().clear();
    for (const QString &name : table())
        comparableTable() << comparable(name);
}

bool IsGenericTrackName(const QString &text)
{
    if (text.size() < 2)
        return true;
    if (text.count(QLatin1Char('@')) > 1 || text.count(QLatin1Char('?')) > 1 || text.count(QChar(4)) > 1)
        return true;
    // The whole text has to match: "Ba ss" equals BASS, while "Bass line" becomes BASSLINE and
    // passes as a title.
    return comparableTable().contains(comparable(text));
}

QString RemoveFileNameSigns(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Signs are dropped without a space in their place: "AC/DC (live)" gives "ACDC live".
        switch (c.unicode()) {
        case '"':
        case '*':
        case '(':
        case ')':
        case '/':
        case '\\':
        case '\'':
            break;
        default:
            out += c;
        }
    }
    return out;
}
