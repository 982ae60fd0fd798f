/*
 * Works out what the menus contain and show, and prepares the file dialog's filter and the request
 * that reveals a file. The item builders and PopupMenuOnScreenState return plain values for the
 * window to apply. CurrentScreenMenuInput takes a snapshot of the options and flags, which
 * PopupMenuOnScreenState then turns into visibility, checks and texts. For revealing a file,
 * LocateTarget yields the absolute path that FileManagerShowItemsArguments expects.
 */
#include "shell/mainwindow/menu_state.h"

#include "common/options.h"
#include "common/texts.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "shell/languages/languages.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

std::vector<MenuItemSpec> KaraokeSizeItems()
{
    std::vector<MenuItemSpec> items;
    items.reserve(LngKaraokeSizes.size());
    // The tag is the position in the language table, the same numbering that karSizeChecked and
    // karSizeExtChecked use to pick an item.
    for (size_t i = 0; i < LngKaraokeSizes.size(); ++i)
        items.push_back({LngKaraokeSizes[i], static_cast<int>(i), false});
    return items;
}

std::vector<MenuItemSpec> SongbookSizeItems(std::span<const int> sizes)
{
    std::vector<MenuItemSpec> items;
    items.reserve(sizes.size());
    for (int size : sizes)
        items.push_back({QString::number(size), size, false});
    return items;
}

std::vector<MenuItemSpec> AudioOutputItems(const QStringList &devices, int deviceId)
{
    std::vector<MenuItemSpec> items;
    items.reserve(static_cast<size_t>(devices.size()));
    // A deviceId outside the list, such as -1, leaves every item unchecked.
    for (int i = 0; i < devices.size(); ++i)
        items.push_back({devices.at(i), i, i == deviceId});
    return items;
}

ScreenMenuState PopupMenuOnScreenState(const ScreenMenuInput &in)
{
    ScreenMenuState s;
    // The host program drives the embedded window: no files are opened or
    // saved there and it has no monitor, but its output can be changed.
    s.openVisible = !in.embedded;
    s.saveVisible = !in.embedded;
    s.monitorVisible = !in.embedded;
    s.audioOutVisible = in.embedded;
    s.saveEnabled = in.saveEnabled;
    // The index is passed on without a range check: with ten items, 12 matches no tag and so
    // checks none.
    if (in.karSizeItemCount > 1)
        s.karSizeChecked = static_cast<int>(in.karaokeSizeMain);
    if (in.karSizeExtItemCount > 1)
        s.karSizeExtChecked = static_cast<int>(in.karaokeSizeExt);
    s.monitorChecked = in.monitorVisible;
    const QString size = LngText("LngKaraokeSize", "Karaoke Size");
    s.karSizeText = size;
    s.karSizeExtText = size + LngText("LngMenuKaraokeMonitorSuffix", " (Karaoke Monitor)");
    s.songbookText = LngText("LngSongbookModeMainScreen", "SongBook mode in main screen");
    s.songbookChecked = in.songbookMode;
    // The size entries show only while song-book mode is on, so they follow the same flag as the
    // check.
    s.songbookSizesVisible = in.songbookMode;
    const QString sizes = LngText("LngSongbookSizes", "SongBook sizes");
    s.songbookLyricSizeText = sizes + LngText("LngMenuSongbookLyricsSuffix", " LYRICS");
    s.songbookChordSizeText = sizes + LngText("LngMenuSongbookChordsSuffix", " CHORDS");
    return s;
}

ScreenMenuInput CurrentScreenMenuInput(bool saveEnabled, int karSizeItemCount, int karSizeExtItemCount)
{
    ScreenMenuInput in;
    // These globals are read at the moment of the call, so the input has to be made anew each time
    // the menu opens.
    in.embedded = EmbeddedMode;
    in.saveEnabled = saveEnabled;
    in.karaokeSizeMain = KARAOKE_SIZE_MAIN;
    in.karaokeSizeExt = KARAOKE_SIZE_EXT;
    in.karSizeItemCount = karSizeItemCount;
    in.karSizeExtItemCount = karSizeExtItemCount;
    in.monitorVisible = KaraokeMonitorVisible;
    in.songbookMode = SONGBOOKMODE_MAINSCREEN;
    return in;
}

std::optional<bool> ToolsMenuMonitorCheck(bool monitorExists, bool monitorVisible)
{
    if (!monitorExists)
        return std::nullopt;
    return monitorVisible;
}

QString OpenFileDialogFilter()
{
    // The literals join into one string. Each description needs a bar and its patterns after it,
    // since QtFileDialogFilter pairs the fields by position.
    return LngText("LngMenuOpenFileFilter",
                   "Supported Files "
                   "(*.mid;*.kar;*.mp3;*.wav;*.mp4;*.vmk;*.ytb;*.pdf;*.txt;*.jpg;*.jpeg;*.bmp;*.png;*.gif)|"
                   "*.MID;*.KAR;*.MP3;*.WAV;*.MP4;*.VMK;*.YTB;*.PDF;*.TXT;*.JPG;*.JPEG;*.BMP;*.PNG;*.GIF|"
                   "Files midi (*.mid;*.kar)|*.MID;*.KAR|Files audio (*.mp3;*.wav;*.vmk)|*.MP3;*.WAV;*.VMK|"
                   "Files video (*.mp4)|*.MP4");
}

QString QtFileDialogFilter(const QString &barFilter)
{
    // Matches only a bracketed list at the very end, so brackets earlier in a description stay.
    static const QRegularExpression trailingList(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList fields = barFilter.split(QLatin1Char('|'));
    QStringList entries;
    // Fields are taken two at a time, and a last one without a partner is dropped. "Files video
    // (*.mp4)|*.MP4" becomes "Files video (*.mp4 *.MP4)".
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString description = fields.at(i);
        description.remove(trailingList);
        description = description.trimmed();
        QStringList lower;
        QStringList upper;
        for (const QString &p : fields.at(i + 1).split(QLatin1Char(';'))) {
            const QString pattern = p.trimmed();
            if (pattern.isEmpty())
                continue;
            // Spellings that differ only in case count once: "*.mid;*.MID" leaves one lower-case
            // and one upper-case pattern.
            if (!lower.contains(pattern.toLower()))
                lower << pattern.toLower();
            if (!upper.contains(pattern.toUpper()))
                upper << pattern.toUpper();
        }
        if (lower.isEmpty())
            continue;
        QStringList patterns = lower;
        // A pattern without letters, such as "*.*", is the same in both cases and must not be
        // listed twice.
        for (const QString &u : std::as_const(upper))
            if (!patterns.contains(u))
                patterns << u;
        const QString list = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        entries << (description.isEmpty() ? list : description + QLatin1Char(' ') + list);
    }
    return entries.join(QStringLiteral(";;"));
}

std::optional<QString> LocateTarget(const QString &fileName)
{
    if (fileName.isEmpty())
        return std::nullopt;
    const QFileInfo info(fileName);
    // A link to a file passes too, and the path returned keeps the link's own name rather than its
    // target's.
    if (!info.isFile())
        return std::nullopt;
    return info.absoluteFilePath();
}

QStringList FileManagerShowItemsArguments(const QString &absolutePath)
{
    // dbus-send splits an array's text at commas: a comma in the name goes
    // percent-encoded, which the URI allows.
    QString uri = QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded);
    // This has to follow the encoding: a "%2C" put into the path earlier would have its percent
    // sign encoded again, to "%252C". "a,b.mid" ends as "a%2Cb.mid".
    uri.replace(QLatin1Char(','), QStringLiteral("%2C"));
    // The order matters to dbus-send: options first, then object path, method and the method's
    // arguments, here the array of URIs and the startup id. With --print-reply it waits for the
    // answer, here for up to 3 seconds.
    return {QStringLiteral("--session"),
            QStringLiteral("--print-reply"),
            QStringLiteral("--reply-timeout=3000"),
            QStringLiteral("--dest=org.freedesktop.FileManager1"),
            QStringLiteral("--type=method_call"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
            QStringLiteral("array:string:") + uri,
            QStringLiteral("string:")};
}
