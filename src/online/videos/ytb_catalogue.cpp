/*
 * Turns catalogue bytes into entries and finds the titles that fit a typed search. The two jobs do
 * not call each other: the ranking takes a plain list of titles and answers with positions in it,
 * so a caller has to keep that list in step with its entries. Nothing is shared between calls.
 */
#include "online/videos/ytb_catalogue.h"

#include "common/ansi_codec.h"
#include "common/helpers.h"
#include "common/log.h"
#include "online/videos/video_code.h"

#include <QFile>

#include <array>

QList<yType> ParseYtbCatalogue(const QByteArray &bytes)
{
    QList<yType> out;
    const QString text = DecodeUtf8OrAnsi(bytes);
    const QStringList lines = text.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype comma = line.indexOf(',');
        if (comma < 0)
            continue;
        yType e;
        e.id = line.left(comma).trimmed();
        const qsizetype next = line.indexOf(',', comma + 1);
        // The second comma ends the title and the rest of the line is dropped: in "C,One,Two"
        // comma is 1 and next is 5, so mid(2, 3) gives "One".
        e.title = (next < 0 ? line.mid(comma + 1) : line.mid(comma + 1, next - comma - 1)).trimmed();
        // Only the part VideoCodeBase returns is checked; e.id itself keeps whatever followed it,
        // such as a start offset.
        if (!IsValidVideoCode(VideoCodeBase(e.id)))
            continue;
        e.desc = QString::fromLatin1(kYtbCatalogueDesc);
        out.append(e);
    }
    return out;
}

QList<yType> ReadYtbCatalogueFile(const QString &path, bool *ok)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QByteArray bytes = f.readAll();
    // A read that fails half way sets *ok to false, yet the entries found in the bytes already
    // read are still returned.
    if (ok)
        *ok = f.error() == QFileDevice::NoError;
    return ParseYtbCatalogue(bytes);
}

namespace {

QString folded(const QString &text, bool keepBlanks)
{
    QString r;
    FoldAccents(text, keepBlanks, r);
    return r;
}

// The class of a title: 0 best .. 3 last; -1 no match.
int matchClass(int k, int j)
{
    if ((k == 1 || k == 2) && j == k)
        return 1;
    if (k == 3 && j == 3)
        return 0;
    if (k == 3 && j == 2)
        return 3;
    // j never exceeds k, so a query without usable words (k = 0) falls through to -1 and matches
    // nothing. With k = 5, j = 3 gives class 2 and j = 2 gives -1.
    if ((k == 0 || k >= 4) && j >= 3)
        return 2;
    return -1;
}

} // namespace

QList<int> RankYtbTitles(const QStringList &titles, const QString &searchText)
{
    const QString query = folded(searchText, true);
    LogText(QStringLiteral("String di ricerca pulita"), query);
    const QStringList words = query.split(' ');
    LogInt(QStringLiteral("Parole totatli"), static_cast<qint32>(words.size()));
    QStringList keys;
    for (const QString &w : words) {
        // The size test also drops the empty strings that split() makes from doubled blanks. The
        // query had to keep its blanks until the split; each key is then folded with the same flag
        // as the titles, so both compare in one form.
        if (w.size() > 2)
            keys << folded(w, false);
    }
    const int k = static_cast<int>(keys.size());
    std::array<QList<int>, 4> classes;
    int matches = 0;
    // The limit counts matches of every class in catalogue order, before ranking, so titles after
    // the 255th match are not looked at.
    for (int i = 0; i < titles.size() && matches < kYtbMaxMatches; ++i) {
        const QString title = folded(titles[i], false);
        int j = 0;
        for (const QString &key : keys) {
            if (title.contains(key, Qt::CaseInsensitive))
                ++j;
        }
        const int c = matchClass(k, j);
        if (c < 0)
            continue;
        classes[c].append(i);
        ++matches;
    }
    LogInt(QStringLiteral("Trovati "), matches);
    QList<int> out;
    for (const QList<int> &c : classes)
        out += c;
    return out;
}
