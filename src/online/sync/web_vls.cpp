// The per-song settings files of the upload and their zips.

#include "common/helpers.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/multitrack/zipper.h"
#include "library/song_settings.h"
#include "online/sync/web_export.h"
#include "online/sync/web_sync_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

namespace {

// Where the record keeps the start and end points (little-endian 32-bit
// milliseconds), after the reserved channel tables.
constexpr int kRecordStartPos = 2248;
constexpr int kRecordEndPos = 2252;

// A channel list of sixteen values; one trailing comma is dropped. Anything
// else is sixteen "255".
QStringList ChannelList(const QString &text, bool used)
{
    QStringList values;
    if (used) {
        QString t = text;
        if (t.endsWith(','))
            t.chop(1);
        values = t.split(',');
    }
    if (values.size() != 16)
        values = QStringList(16, QStringLiteral("255"));
    for (QString &v : values)
        v = v.trimmed();
    return values;
}

bool AllAre(const QStringList &values, const QString &v)
{
    return std::all_of(values.begin(), values.end(), [&v](const QString &x) { return x == v; });
}

// A table entry: its number, or `missing` when it is no number 0..255.
int Entry(const QStringList &values, int i, int missing)
{
    bool ok = false;
    const int v = values.value(i).toInt(&ok);
    return ok && v >= 0 && v <= 255 ? v : missing;
}

int IntOr(const QVariant &v, int fallback)
{
    const QString t = v.toString().trimmed();
    return t.isEmpty() ? fallback : static_cast<int>(LeadingWholeNumber(t));
}

} // namespace

int WriteWebVlsFiles(const QSqlDatabase &db, const WebExportSetup &setup)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "select ID_SONGLIST, FILENAME, MIME, TEMPO_NEW, TRANSPOSE, GENERAL_VOLUME, VOLUME, "
            "BALANCE, REVERB, CHORUS, PATCH, MSB, LSB, MEDIA1, START_POS, END_POS "
            "from SONGS order by ID"))) {
        LogText(QStringLiteral("Web export: settings not read"), q.lastError().text());
        return 0;
    }
    const QString compat = QDir(setup.exportFolder).filePath(QStringLiteral("compat"));
    QDir().mkpath(compat);
    int written = 0;
    while (q.next()) {
        bool found = false;
        const qint64 listNo = LeadingWholeNumber(q.value(0).toString(), &found);
        const QString fileName = QFileInfo(NativePath(q.value(1).toString())).fileName();
        if (!found || listNo < 1 || listNo > 40 || fileName.isEmpty())
            continue;
        const QString kind = q.value(2).toString().left(3).toUpper();
        const bool mixer = kind == QLatin1String("MID") || kind == QLatin1String("KAR");
        const int tempo = IntOr(q.value(3), 100);
        const int transpose = IntOr(q.value(4), 0);
        const int volume = IntOr(q.value(5), 100);
        const QStringList vol = ChannelList(q.value(6).toString(), mixer);
        const QStringList bal = ChannelList(q.value(7).toString(), mixer);
        const QStringList rev = ChannelList(q.value(8).toString(), mixer);
        const QStringList cho = ChannelList(q.value(9).toString(), mixer);
        const QStringList pat = ChannelList(q.value(10).toString(), mixer);
        const QStringList msb = ChannelList(q.value(11).toString(), mixer);
        const QStringList lsb = ChannelList(q.value(12).toString(), mixer);
        const QString media1 = q.value(13).toString();
        const int startPos = IntOr(q.value(14), 0);
        const int endPos = IntOr(q.value(15), 0);
        const QString ff = QStringLiteral("255");

        QString linked;
        const QString doc = NativePath(media1);
        static const QStringList docExts{QStringLiteral("PDF"), QStringLiteral("JPG"), QStringLiteral("BMP"),
                                         QStringLiteral("GIF"), QStringLiteral("PNG"), QStringLiteral("TXT")};
        if (!media1.isEmpty() && docExts.contains(media1.right(3).toUpper()) && QFileInfo(doc).isFile())
            linked = QStringLiteral("%linked_file%\\") + QFileInfo(doc).fileName();

        const bool differs = transpose != 0 || tempo != 100 || volume != 100 || startPos != 0 ||
                             endPos != 0 || !(AllAre(vol, ff) || AllAre(vol, QStringLiteral("100"))) ||
                             !AllAre(bal, ff) || !AllAre(rev, ff) || !AllAre(cho, ff) || !AllAre(pat, ff) ||
                             !linked.isEmpty();
        if (!differs)
            continue;

        SongSettingsValues v;
        v.key = transpose;
        v.tempoPercent = tempo;
        v.volume = volume;
        v.extraFile = linked;
        for (int i = 0; i < 16; ++i) {
            ChannelSettings &c = v.channels[static_cast<size_t>(i)];
            c.level = static_cast<quint8>(Entry(vol, i, 100) == 255 ? 100 : Entry(vol, i, 100));
            const int patch = Entry(pat, i, 255);
            c.programSet = patch != 255;
            c.program = static_cast<quint8>(patch);
            c.msb = static_cast<quint8>(Entry(msb, i, 255));
            c.lsb = static_cast<quint8>(Entry(lsb, i, 255));
            const int pan = Entry(bal, i, 255);
            c.panSet = pan != 255;
            c.pan = static_cast<quint8>(pan);
            const int reverb = Entry(rev, i, 255);
            c.reverbSet = reverb != 255;
            c.reverb = static_cast<quint8>(reverb);
            const int chorus = Entry(cho, i, 255);
            c.chorusSet = chorus != 255;
            c.chorus = static_cast<quint8>(chorus);
        }
        QByteArray record = FillSongSettingsRecord(v);
        qToLittleEndian<qint32>(startPos, record.data() + kRecordStartPos);
        qToLittleEndian<qint32>(endPos, record.data() + kRecordEndPos);

        const QString name = SongSettingsListName(fileName, static_cast<int>(listNo) - 1);
        const QString current = QDir(setup.exportFolder).filePath(name);
        const QString older = QDir(compat).filePath(name);
        QFile::remove(current);
        QFile::remove(older);
        QString error;
        if (!WriteSongSettingsFile(current, record, &error) ||
            !WriteSongSettingsFileCompat(older, record, &error)) {
            LogText(QStringLiteral("Web export: settings file not written"), error);
            continue;
        }
        ++written;
    }
    return written;
}

QString ZipWebVlsFolder(const QString &folder, const QString &zipPath)
{
    QDir dir(folder);
    QStringList files;
    QStringList names = dir.entryList({QStringLiteral("*.vls"), QStringLiteral("*.VLS")}, QDir::Files);
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    for (const QString &n : names)
        files << dir.filePath(n);
    if (files.isEmpty())
        return QString();
    QString error;
    if (!ZipPackage(zipPath, QString(), files, false, &error)) {
        LogText(QStringLiteral("Web export: settings zip failed"), error);
        return QString();
    }
    return zipPath;
}
