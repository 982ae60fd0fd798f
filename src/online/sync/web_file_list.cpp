// The upload list: every song file and side file that goes online, with the
// online folder it goes to.

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/paths.h"
#include "library/song_events.h"
#include "online/sync/web_export.h"
#include "online/sync/web_sync_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// BuildWebFileList compares these with the first three letters of the MIME column in upper case,
// so an entry must be three upper-case letters to match. VMK and YTB have tests of their own
// there.
const QStringList &ListedKinds()
{
    static const QStringList kinds{QStringLiteral("MID"), QStringLiteral("KAR"), QStringLiteral("MP3"),
                                   QStringLiteral("WAV"), QStringLiteral("ZIP"), QStringLiteral("PDF"),
                                   QStringLiteral("TXT"), QStringLiteral("IMG"), QStringLiteral("VID"),
                                   QStringLiteral("CDG")};
    return kinds;
}

bool IsDocumentName(const QString &name)
{
    static const QStringList exts{QStringLiteral("PDF"), QStringLiteral("JPG"), QStringLiteral("BMP"),
                                  QStringLiteral("GIF"), QStringLiteral("PNG"), QStringLiteral("TXT")};
    // Only the last three characters count: "notes.pdf" gives PDF and is a document, "scan.jpeg"
    // gives PEG and is not.
    return exts.contains(name.right(3).toUpper());
}

// The last folder alone: "C:/Docs/Scores/a.pdf" gives "Scores". Two local folders of one name
// therefore share an online folder, where the duplicate rule of add() applies.
QString ParentFolderName(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).fileName();
}

class ListBuilder {
public:
    ListBuilder(qint64 limitKb) : limitKb_(limitKb) {}

    // Adds a file when it exists and is within the limit. A song file counts
    // one kilobyte more than its whole kilobytes; a side file its whole
    // kilobytes.
    bool add(const QString &path, const QString &target, bool songFile)
    {
        const QFileInfo info(path);
        if (!info.isFile())
            return false;
        // Whole-number division: 1500 bytes count 2 as a song file and 1 as a side file, and a
        // side file below 1024 bytes counts 0. With a limit of 0 no song file passes.
        const qint64 kb = info.size() / 1024 + (songFile ? 1 : 0);
        if (kb > limitKb_)
            return false;
        const QString local = info.absoluteFilePath();
        bool fits = true;
        EncodeAnsi(local + '|' + target, &fits);
        // The list file holds one entry per line with "|" between path and target, so a path
        // containing "|" or a line break would garble it and is refused like one the encoding
        // cannot hold.
        if (!fits || local.contains('|') || local.contains('\r') || local.contains('\n')) {
            ++list_.unencodableNames;
            LogText(QStringLiteral("Web export: name not listed"), local);
            return false;
        }
        // Case folding gives "Song.MID" and "song.mid" in one target the same key. The key is
        // stored only after the size and encoding checks, so a refused file does not reserve its
        // name.
        const QString key = (target + '/' + info.fileName()).toCaseFolded();
        const auto seen = byName_.constFind(key);
        if (seen != byName_.constEnd()) {
            // The same file again (one document for two songs) is listed
            // once; another file of that name would overwrite it online.
            if (seen.value() != local) {
                ++list_.duplicateNames;
                LogText(QStringLiteral("Web export: same name in one folder"), local);
            }
            return false;
        }
        byName_.insert(key, local);
        list_.entries.append({local, target, kb});
        list_.totalKb += kb;
        return true;
    }

    // Moves the list out of the builder, so it is called once, after the last add().
    WebFileList take() { return std::move(list_); }

private:
    qint64 limitKb_;
    WebFileList list_;
    QHash<QString, QString> byName_;
};

// The online-video song's file, copied under its cleaned title into the
// export folder (the name the interchange file gives it). "" when the
// song's file is missing or the title cannot be a file name.
QString WriteTitledYtb(const QString &songPath, const QString &title, const QString &exportFolder)
{
    QString clean;
    CleanNameText(title, QString(), clean);
    // The title becomes a file name inside exportFolder; a separator left in it would lead to
    // another folder.
    if (clean.isEmpty() || clean.contains('/') || clean.contains('\\') || clean == QLatin1String(".") ||
        clean == QLatin1String(".."))
        return QString();
    QFile in(songPath);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = in.read(1 << 20);
    const QString out = QDir(exportFolder).filePath(clean + QStringLiteral(".ytb"));
    QString error;
    if (!WriteFileAtomic(out, bytes, &error)) {
        LogText(QStringLiteral("Web export: ytb not written"), error);
        return QString();
    }
    return out;
}

} // namespace

WebFileList BuildWebFileList(const QSqlDatabase &db, const WebExportSetup &setup, qint64 fileLimitKb)
{
    ListBuilder list(fileLimitKb);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The order decides which of two files with the same name and target is kept: the one from the
    // song with the lower ID. When the query fails, the empty list is returned and no list file is
    // written.
    if (!q.exec(QStringLiteral("select ID_SONGLIST, FILENAME, MIME, MEDIA1, TITLE from SONGS order by ID"))) {
        LogText(QStringLiteral("Web export: SONGS not read"), q.lastError().text());
        return list.take();
    }
    while (q.next()) {
        bool found = false;
        const qint64 listNo = LeadingWholeNumber(q.value(0).toString(), &found);
        // A song without a list number from 1 to 40 is skipped whole, with its side files and its
        // document.
        if (!found || listNo < 1 || listNo > 40)
            continue;
        const QString target =
            QLatin1String(kWebMobileFolder) + '/' + WebListFolder(static_cast<int>(listNo));
        const QString songPath = NativePath(q.value(1).toString());
        const QString kind = q.value(2).toString().left(3).toUpper().leftJustified(3, ' ');
        const QString media1 = q.value(3).toString();
        const bool songExists = !songPath.isEmpty() && QFileInfo(songPath).isFile();

        // The titled copy in exportFolder is listed instead of the song's own file, because the
        // online name comes from the local file name.
        if (kind == QLatin1String("YTB")) {
            const QString ytb =
                songExists ? WriteTitledYtb(songPath, q.value(4).toString(), setup.exportFolder) : QString();
            if (!ytb.isEmpty())
                list.add(ytb, target, true);
        } else if (songExists) {
            const bool listed = ListedKinds().contains(kind);
            const bool vmk =
                kind == QLatin1String("VMK") && songPath.right(3).toUpper() == QLatin1String("VMK");
            if (listed || vmk)
                list.add(songPath, target, true);
            if (listed) {
                // Swaps the last three characters, so "a.mp3" looks for "a.cdg" in the same
                // folder. A path already ending in "cdg" stays equal and is not looked up as its
                // own side file.
                const QString cdg = songPath.left(songPath.size() - 3) + QStringLiteral("cdg");
                if (cdg != songPath)
                    list.add(FindFileInFolder(QFileInfo(cdg).absolutePath(), QFileInfo(cdg).fileName()),
                             target, false);
            }
            const QString events = songPath + QStringLiteral(".vgev");
            // Linked files are followed only when the events file was newly listed, so a second
            // song row with the same file does not go through them again.
            if (list.add(events, target, false)) {
                SongEventList ev;
                if (ev.load(events) == SongEventList::LoadResult::Loaded) {
                    for (const TVonliraEvent &e : ev.events()) {
                        if (e.mType != 1 || e.par5.isEmpty())
                            continue;
                        const QString linked = ResolveEventLinkedFile(e.par5);
                        list.add(NativePath(linked),
                                 QLatin1String(kWebMobileFolder) + QStringLiteral("/_vgev_linked_files_/") +
                                     ParentFolderName(NativePath(linked)),
                                 false);
                    }
                }
            }
        }

        // This stands outside the song branch, so the document is listed even when the song file
        // is missing.
        if (!media1.isEmpty() && IsDocumentName(media1)) {
            QString doc = NativePath(media1);
            // The path is tried as stored, then joined to syncFolder without and with a slash, so
            // it is found whether or not one side already brings the separator.
            if (!QFileInfo(doc).isFile())
                doc = NativePath(setup.syncFolder + media1);
            if (!QFileInfo(doc).isFile())
                doc = NativePath(setup.syncFolder + '/' + media1);
            if (QFileInfo(doc).isFile())
                list.add(doc,
                         QLatin1String(kWebMobileFolder) + QStringLiteral("/_extra_files_/") +
                             ParentFolderName(doc),
                         false);
        }
    }
    WebFileList result = list.take();
    QByteArray input;
    // No fit check is needed here, because add() has already refused entries that Windows-1252
    // cannot hold.
    for (const WebFileEntry &e : result.entries)
        input += EncodeAnsi(e.localPath + '|' + e.target) + "\r\n";
    QString error;
    if (!WriteFileAtomic(QDir(setup.exportFolder).filePath(QLatin1String(kWebInputFile)), input, &error))
        LogText(QStringLiteral("Web export: list not written"), error);
    return result;
}
