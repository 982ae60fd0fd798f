#include "library/interchange_file.h"

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "library/interchange_fields.h"
#include "library/song_format.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace dbex {

QString TrimControls(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

QString CleanText(const QString &text)
{
    QString r = text;
    r.remove('"');
    r.remove(QChar(0));
    r.remove('\n');
    r.remove('\r');
    r.replace('*', ' ');
    return TrimControls(r);
}

int LeadingInt(const QString &text)
{
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(LeadingWholeNumber(text), -kIntMax, kIntMax));
}

QString WriterChannelList(const QString &column)
{
    QStringList values = column.split(',');
    // The database's form ends every value with a comma; a list read from an
    // interchange file has no final comma, and its last empty value stays.
    if (values.size() > 16 && values.last().isEmpty())
        values.removeLast();
    for (QString &v : values)
        if (v == QLatin1String("255"))
            v.clear();
    return values.join(',');
}

bool IsValidChannelList(const QString &field)
{
    if (field.isEmpty())
        return true;
    QString text = field;
    // A peer that kept the database's final comma still sends a list.
    if (text.endsWith(','))
        text.chop(1);
    const QStringList values = text.split(',');
    if (values.size() > 16)
        return false;
    for (const QString &v : values) {
        if (v.isEmpty())
            continue;
        const qsizetype digits = v.startsWith('-') ? v.size() - 1 : v.size();
        if (digits < 1 || digits > 3)
            return false;
        for (qsizetype i = v.size() - digits; i < v.size(); ++i)
            if (v.at(i) < '0' || v.at(i) > '9')
                return false;
    }
    return true;
}

} // namespace dbex

using namespace dbex;

bool IsSafeDbexRelativePath(const QString &field)
{
    if (field.startsWith('\\') || field.startsWith('/'))
        return false;
    if (field.size() >= 2 && field.at(1) == ':' && field.at(0).isLetter())
        return false;
    const QStringList segments = QString(field).replace('\\', '/').split('/');
    for (const QString &s : segments)
        if (TrimControls(s) == QLatin1String(".."))
            return false;
    return true;
}

QString DbexExtraFileField(const QString &media1)
{
    const qsizetype cut = std::max(media1.lastIndexOf('\\'), media1.lastIndexOf('/'));
    const QString name = cut >= 0 ? media1.mid(cut + 1) : media1;
    static const QStringList kExtensions{"PDF", "JPG", "BMP", "GIF", "PNG", "TXT"};
    if (name.size() < 3 || !kExtensions.contains(name.right(3).toUpper()))
        return QString();
    const QString dir = cut >= 0 ? media1.left(cut) : QString();
    const qsizetype dirCut = std::max(dir.lastIndexOf('\\'), dir.lastIndexOf('/'));
    QString folder = dirCut >= 0 ? dir.mid(dirCut + 1) : dir;
    // A drive ("C:") is no folder.
    if (folder.size() == 2 && folder.at(1) == ':' && folder.at(0).isLetter())
        folder.clear();
    const QString field = CleanText(QStringLiteral("_extra_files_\\") + folder + '\\' + name);
    // A field the reader would refuse would make the whole file unreadable.
    return IsSafeDbexRelativePath(field) ? field : QString();
}

namespace {

enum Column {
    cList,
    cTitle,
    cSinger,
    cFilename,
    cAuthor,
    cMime,
    cTempoOld,
    cTempoNew,
    cTranspose,
    cGeneralVolume,
    cKaraoke,
    cVolume,
    cBalance,
    cReverb,
    cChorus,
    cPatch,
    cMsb,
    cLsb,
    cMedia1,
    cStartPos,
    cEndPos,
    cMaskChannels,
};

// "|", CR, LF and NUL would break the line apart: no field keeps them.
QString lineSafe(const QString &text)
{
    QString r = text;
    r.remove('|');
    r.remove('\r');
    r.remove('\n');
    r.remove(QChar(0));
    return r;
}

QString intField(const QSqlQuery &q, int column, int fallback)
{
    const QVariant v = q.value(column);
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return QString::number(fallback);
    return QString::number(LeadingInt(v.toString()));
}

// Where the line says the song's file is (in its list's folder), after checking the
// file is on this computer; empty when the song cannot go in the file. An online
// video is the file named after its title in the temporary folder; a title with a
// path separator names no such file.
QString songFileField(const QString &kind, const QString &title, const QString &filename, int list,
                      const QString &ytbFolder)
{
    QString fileField;
    QString presence;
    const QString listFolder = QStringLiteral("list") + QString::asprintf("%.2d", list) + '\\';
    if (kind == QLatin1String("YTB")) {
        if (title.contains('/') || title.contains('\\'))
            return {};
        fileField = listFolder + title + QStringLiteral(".ytb");
        presence = ytbFolder + '/' + title + QStringLiteral(".ytb");
    } else {
        const qsizetype cut = std::max(filename.lastIndexOf('\\'), filename.lastIndexOf('/'));
        fileField = CleanText(listFolder + filename.mid(cut + 1));
        presence = NativePath(filename);
    }
    if (!IsSafeDbexRelativePath(fileField) || !QFileInfo(presence).isFile())
        return {};
    return fileField;
}

// The fields of the current row's line; empty when the song cannot go in the file.
QStringList lineFields(const QSqlQuery &q, const QString &ytbFolder)
{
    auto text = [&](int column) { return lineSafe(q.value(column).toString()); };
    bool listOk = false;
    const int list = text(cList).trimmed().toInt(&listOk);
    // A row of no song list would make the whole file unreadable.
    if (!listOk || list < kDbexFirstList || list > kDbexLastList)
        return {};

    QString kind = text(cMime).left(3).toUpper();
    kind = kind.leftJustified(3, ' ');
    const bool mixerKind = kind == QLatin1String("MID") || kind == QLatin1String("KAR");
    const bool channelKind = mixerKind || kind == QLatin1String("VMK");
    auto channels = [&](int column, bool used) { return used ? WriterChannelList(text(column)) : QString(); };

    const QString title = CleanText(text(cTitle));
    const QString fileField = songFileField(kind, title, text(cFilename), list, ytbFolder);
    if (fileField.isEmpty())
        return {};
    const QString karaoke = text(cKaraoke);
    return {
        QString::number(list),
        title,
        CleanText(text(cSinger)),
        CleanText(text(cAuthor)),
        fileField,
        karaoke.isEmpty() ? QStringLiteral("N") : karaoke,
        kind,
        intField(q, cTempoOld, 1),
        intField(q, cTempoNew, 100),
        intField(q, cTranspose, 0),
        intField(q, cGeneralVolume, 100),
        channels(cVolume, channelKind),
        channels(cBalance, channelKind),
        channels(cReverb, mixerKind),
        channels(cChorus, mixerKind),
        channels(cPatch, mixerKind),
        channels(cMsb, mixerKind),
        channels(cLsb, mixerKind),
        DbexExtraFileField(text(cMedia1)),
        intField(q, cStartPos, 0),
        intField(q, cEndPos, 0),
        channels(cMaskChannels, channelKind),
    };
}

DbexWriteResult failedWrite(const QString &error)
{
    DbexWriteResult result;
    result.error = error;
    return result;
}

} // namespace

DbexWriteResult WriteDbexFile(const QSqlDatabase &db, const QString &Path)
{
    return WriteDbexFile(db, Path, TempFolder);
}

DbexWriteResult WriteDbexFile(const QSqlDatabase &db, const QString &Path, const QString &ytbFolder)
{
    DbexWriteResult result;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // ID order is the order SQLite keeps the rows in; naming it keeps the
    // file's order, and so the order of a re-import, stable.
    if (!q.exec(QStringLiteral("select ID_SONGLIST, TITLE, SINGER, FILENAME, AUTHOR, MIME, TEMPO_OLD, "
                               "TEMPO_NEW, TRANSPOSE, GENERAL_VOLUME, KARAOKE, VOLUME, BALANCE, REVERB, "
                               "CHORUS, PATCH, MSB, LSB, MEDIA1, START_POS, END_POS, MASK_CHANNELS "
                               "from SONGS order by ID")))
        return failedWrite(QStringLiteral("QSqlError: ") + q.lastError().text());

    QByteArray out;
    int record = 0;
    QString listText;
    QString titleText;
    while (q.next()) {
        ++record;
        listText = lineSafe(q.value(cList).toString());
        titleText = lineSafe(q.value(cTitle).toString());
        const QStringList fields = lineFields(q, ytbFolder);
        if (fields.isEmpty())
            continue;
        bool fits = true;
        out += EncodeAnsi(fields.join('|'), &fits);
        out += "\r\n";
        ++result.lines;
        if (!fits)
            ++result.lossyLines;
    }
    if (q.lastError().isValid())
        return failedWrite(
            QStringLiteral("QSqlError: ") + q.lastError().text() +
            QStringLiteral(" (record #%1, ID_SONGLIST=%2, TITLE=%3)").arg(record).arg(listText, titleText));
    if (record == 0)
        return result;
    QString error;
    if (!WriteFileAtomic(Path, out, &error))
        return failedWrite(QStringLiteral("FileError: ") + error);
    result.path = Path;
    return result;
}
