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
// The end point follows the four bytes of the start point: 2248 + 4 = 2252.
constexpr int kRecordEndPos = 2252;

// A channel list of sixteen values; one trailing comma is dropped. Anything
// else is sixteen "255".
QStringList ChannelList(const QString &text, bool used)
{
    QStringList values;
    // An unused list stays empty here, so the count check below turns it into sixteen "255"
    // whatever the column held.
    if (used) {
        QString t = text;
        // Sixteen values with a trailing comma would split into seventeen items and fail the count
        // check.
        if (t.endsWith(','))
            t.chop(1);
        values = t.split(',');
    }
    // Empty text also ends here, since splitting it gives one empty item.
    if (values.size() != 16)
        values = QStringList(16, QStringLiteral("255"));
    // AllAre compares text, so " 255" would count as a changed value if the blanks stayed.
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
    // An index past the end gives an empty string, which fails the conversion like any other text,
    // so i needs no range check.
    bool ok = false;
    const int v = values.value(i).toInt(&ok);
    return ok && v >= 0 && v <= 255 ? v : missing;
}

// Only a null or blank column takes the fallback; other text takes what LeadingWholeNumber reads
// from it.
int IntOr(const QVariant &v, int fallback)
{
    const QString t = v.toString().trimmed();
    return t.isEmpty() ? fallback : static_cast<int>(LeadingWholeNumber(t));
}

// One song's row of the SONGS table, with the mixer columns read as lists of sixteen.
struct SongRow {
    // These start values match the fallbacks in readSongRow and the values tested in
    // differsFromDefaults, so the three places must change together.
    int tempo = 100;
    int transpose = 0;
    int volume = 100;
    int startPos = 0;
    int endPos = 0;
    QStringList vol, bal, rev, cho, pat, msb, lsb;
    QString linked; // the linked document as the web player names it, or empty
};

// A picture, text or PDF the song links to and that exists.
QString linkedDocument(const QString &media1)
{
    const QString doc = NativePath(media1);
    static const QStringList docExts{QStringLiteral("PDF"), QStringLiteral("JPG"), QStringLiteral("BMP"),
                                     QStringLiteral("GIF"), QStringLiteral("PNG"), QStringLiteral("TXT")};
    // Only the file name is kept behind the marker, so the local folder does not enter the record:
    // an existing "C:\docs\words.pdf" becomes "%linked_file%\words.pdf".
    if (!media1.isEmpty() && docExts.contains(media1.right(3).toUpper()) && QFileInfo(doc).isFile())
        return QStringLiteral("%linked_file%\\") + QFileInfo(doc).fileName();
    return {};
}

// Reads columns 2 to 15 by position, so the numbers must match the select list in
// WriteWebVlsFiles. The mixer columns count only for MID and KAR songs; for other kinds each list
// becomes sixteen "255".
SongRow readSongRow(const QSqlQuery &q)
{
    const QString kind = q.value(2).toString().left(3).toUpper();
    const bool mixer = kind == QLatin1String("MID") || kind == QLatin1String("KAR");
    SongRow r;
    r.tempo = IntOr(q.value(3), 100);
    r.transpose = IntOr(q.value(4), 0);
    r.volume = IntOr(q.value(5), 100);
    r.vol = ChannelList(q.value(6).toString(), mixer);
    r.bal = ChannelList(q.value(7).toString(), mixer);
    r.rev = ChannelList(q.value(8).toString(), mixer);
    r.cho = ChannelList(q.value(9).toString(), mixer);
    r.pat = ChannelList(q.value(10).toString(), mixer);
    r.msb = ChannelList(q.value(11).toString(), mixer);
    r.lsb = ChannelList(q.value(12).toString(), mixer);
    r.linked = linkedDocument(q.value(13).toString());
    r.startPos = IntOr(q.value(14), 0);
    r.endPos = IntOr(q.value(15), 0);
    return r;
}

// Only a song whose settings differ from a plain play gets a file.
bool differsFromDefaults(const SongRow &r)
{
    const QString ff = QStringLiteral("255");
    // Volumes that are all "255" or all "100" both count as plain, because settingsRecord writes
    // level 100 for either. A mix of the two still counts as a difference.
    return r.transpose != 0 || r.tempo != 100 || r.volume != 100 || r.startPos != 0 || r.endPos != 0 ||
           !(AllAre(r.vol, ff) || AllAre(r.vol, QStringLiteral("100"))) || !AllAre(r.bal, ff) ||
           !AllAre(r.rev, ff) || !AllAre(r.cho, ff) || !AllAre(r.pat, ff) || !r.linked.isEmpty();
}

QByteArray settingsRecord(const SongRow &r)
{
    SongSettingsValues v;
    v.key = r.transpose;
    v.tempoPercent = r.tempo;
    v.volume = r.volume;
    v.extraFile = r.linked;
    for (int i = 0; i < 16; ++i) {
        ChannelSettings &c = v.channels[static_cast<size_t>(i)];
        // No set flag goes with the level, so an entry of 255 is written as 100. The values below
        // keep 255 as their mark for "not set".
        c.level = static_cast<quint8>(Entry(r.vol, i, 100) == 255 ? 100 : Entry(r.vol, i, 100));
        const int patch = Entry(r.pat, i, 255);
        // An entry of 255 or an unreadable one clears the flag, while the byte itself still holds
        // 255. Pan, reverb and chorus follow the same pattern.
        c.programSet = patch != 255;
        c.program = static_cast<quint8>(patch);
        c.msb = static_cast<quint8>(Entry(r.msb, i, 255));
        c.lsb = static_cast<quint8>(Entry(r.lsb, i, 255));
        const int pan = Entry(r.bal, i, 255);
        c.panSet = pan != 255;
        c.pan = static_cast<quint8>(pan);
        const int reverb = Entry(r.rev, i, 255);
        c.reverbSet = reverb != 255;
        c.reverb = static_cast<quint8>(reverb);
        const int chorus = Entry(r.cho, i, 255);
        c.chorusSet = chorus != 255;
        c.chorus = static_cast<quint8>(chorus);
    }
    // The two points are written straight into the finished record, so it must be filled first and
    // hold at least 2,256 bytes (2252 + 4).
    QByteArray record = FillSongSettingsRecord(v);
    qToLittleEndian<qint32>(r.startPos, record.data() + kRecordStartPos);
    qToLittleEndian<qint32>(r.endPos, record.data() + kRecordEndPos);
    return record;
}

// The file in the export folder and its older-format copy in `compat`, both written anew.
bool writeSettingsFiles(const QString &name, const QString &exportFolder, const QString &compat,
                        const QByteArray &record)
{
    const QString current = QDir(exportFolder).filePath(name);
    const QString older = QDir(compat).filePath(name);
    // Both old files go first, so that a failed write does not leave the settings of an earlier
    // export in place.
    QFile::remove(current);
    QFile::remove(older);
    QString error;
    // The older-format copy is tried only after the current file succeeds. If the copy fails, the
    // current file stays although the song is not counted.
    if (!WriteSongSettingsFile(current, record, &error) ||
        !WriteSongSettingsFileCompat(older, record, &error)) {
        LogText(QStringLiteral("Web export: settings file not written"), error);
        return false;
    }
    return true;
}

} // namespace

// Returns the number of songs for which both files were written. A song that fails is logged and
// the loop goes on; 0 can mean a failed query as well as nothing to write.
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
        // Lists count from 1 in the table and from 0 in the file name: list 1 is passed on as 0
        // and list 40 as 39.
        if (!found || listNo < 1 || listNo > 40 || fileName.isEmpty())
            continue;
        const SongRow row = readSongRow(q);
        if (!differsFromDefaults(row))
            continue;
        const QString name = SongSettingsListName(fileName, static_cast<int>(listNo) - 1);
        // When two rows give the same name, the one with the higher ID replaces the earlier files,
        // and both are counted.
        if (writeSettingsFiles(name, setup.exportFolder, compat, settingsRecord(row)))
            ++written;
    }
    return written;
}

QString ZipWebVlsFolder(const QString &folder, const QString &zipPath)
{
    QDir dir(folder);
    QStringList files;
    // Subfolders are not searched, so the copies in "compat" need a call of their own.
    QStringList names = dir.entryList({QStringLiteral("*.vls"), QStringLiteral("*.VLS")}, QDir::Files);
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    for (const QString &n : names)
        files << dir.filePath(n);
    // Without settings files no zip is started, and the caller gets the same empty string as after
    // a failed one.
    if (files.isEmpty())
        return QString();
    QString error;
    if (!ZipPackage(zipPath, QString(), files, false, &error)) {
        LogText(QStringLiteral("Web export: settings zip failed"), error);
        return QString();
    }
    return zipPath;
}
