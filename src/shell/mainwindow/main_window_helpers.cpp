/*
 * Turns option values and song kinds into what the main window shows, by fixed tables and a little
 * arithmetic. Values outside a table get a fallback, such as a default caption or an unset result,
 * so a stored option can be handed in unchecked. The functions hold no state between calls. Only
 * ClearCurrentSong changes shared state, and only SongKindColour looks at the disk.
 */
#include "shell/mainwindow/main_window_helpers.h"

#include "common/paths.h"
#include "common/texts.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

QString SongKindCaption(TMediaFileType kind)
{
    static constexpr std::array<const char *, 11> kCaptions{
        "Midi", "Audio", "Pdf", "Text", "Image", "Video", "Youtube", "Youtube", "Youtube", "VMK", "None"};
    // The unsigned cast turns a negative value into a huge index, so one comparison covers both
    // ends: 10 reads the last entry, and 11 falls back to the same "None".
    const auto i = static_cast<size_t>(kind);
    return QString::fromLatin1(i < kCaptions.size() ? kCaptions[i] : kCaptions.back());
}

quint32 SongKindColour(const MEDIA_FILE &media)
{
    switch (media.tipo) {
    case mftMidi:
        return 0xFFFFFFFF;
    case mftAudio: {
        // Comparing in upper case lets "song.zip" match as well, and answering here spares the
        // folder lookup below.
        if (media.filename.toUpper().endsWith(QLatin1String("ZIP")))
            return 0xFF1EB9FF;
        const QFileInfo f(media.filename);
        // Only the last suffix is dropped, so "a.b.mp3" looks for "a.b.cdg". An empty name is kept
        // out because it would leave just ".cdg" to look for.
        if (!media.filename.isEmpty() &&
            !FindFileInFolder(f.absolutePath(), f.completeBaseName() + QStringLiteral(".cdg")).isEmpty())
            return 0xFF1ED0FF;
        return 0xFFFE6A6A;
    }
    case mftPdf:
        return 0xFFFFD700;
    case mftTxt:
        return 0xFFDEB887;
    case mftImg:
        return 0xFFE9967A;
    case mftVideo:
        return 0xFF00FF00;
    case mftYTB:
    case mftYTBS:
    case mftYTBC:
        return 0xFF48D1CC;
    case mftVMK:
        return 0xFFFF4500;
    default:
        return 0xFFA9A9A9;
    }
}

void ClearCurrentSong(const std::function<void()> &view)
{
    // The shared song is emptied before the view runs, so a view that reads CurrentMedia already
    // finds the empty song.
    ClearMediaFile(CurrentMedia);
    if (view)
        view();
}

ChordBarLayout ChordBarLayoutFor(quint32 size, quint32 chordNum, int itemCount)
{
    ChordBarLayout l;
    if (size == 0)
        return l;
    l.visible = true;
    // Options are read as stored; a size this large is no bar anyone asked
    // for, so the arithmetic is kept within an int.
    const int s = static_cast<int>(std::min<quint32>(size, 100));
    // Size 2 gives a height of 32, an item font of 22 and a current font of 24.75.
    l.height = s * 6 + 20;
    l.itemFontSize = s * 5 + 12;
    l.currentFontSize = l.itemFontSize * 1.125;
    // The minimum is taken while still unsigned, so a huge stored number cannot turn negative in
    // the cast. With 9 items, a chordNum of 4 shows 5; 9 would give 10 and is cut back to 9 below.
    const int shown = static_cast<int>(std::min<quint32>(chordNum, static_cast<quint32>(itemCount))) + 1;
    l.itemsShown = std::min(shown, itemCount);
    l.columns = l.itemsShown;
    return l;
}

std::optional<ControlsScale> ControlsScaleFor(quint32 controlsSize)
{
    static constexpr std::array<ControlsScale, 5> kScales{ControlsScale{0.8, 10}, ControlsScale{1.0, 12},
                                                          ControlsScale{1.125, 15}, ControlsScale{1.25, 16},
                                                          ControlsScale{1.5, 16}};
    // The option is the table index itself: 0 to 4 name a row, 5 and above give no scale.
    if (controlsSize >= kScales.size())
        return std::nullopt;
    return kScales[controlsSize];
}

std::optional<SongListSize> SongListSizeFor(quint32 size)
{
    static constexpr std::array<SongListSize, 5> kSizes{SongListSize{20, 10, 180}, SongListSize{30, 12, 220},
                                                        SongListSize{40, 16, 280}, SongListSize{60, 20, 330},
                                                        SongListSize{80, 24, 380}};
    if (size >= kSizes.size())
        return std::nullopt;
    return kSizes[size];
}

std::pair<QString, QString> StartButtonCaptions(bool noAutostart)
{
    if (noAutostart)
        return {QStringLiteral("LOAD"), QStringLiteral("LOAD")};
    return {QStringLiteral("START / NEXT"), QStringLiteral("START")};
}

std::vector<std::pair<QString, QString>> MainWindowTexts()
{
    // Pairs a control's name with its text in the current language; nothing is cached, so new
    // texts need a new call.
    const auto t = [](const char *name, const char *key, const char *english) {
        return std::pair<QString, QString>(QString::fromLatin1(name), LngText(key, english));
    };
    return {
        t("ButtonBook", "LngBook", "BOOK"),
        t("ButtonWebGo", "LngSearch", "Search"),
        t("Label5", "LngTypeTitleArtistSearch", "Type title or artist to search a file over the web"),
        t("ButtonAddF10", "LngAddF10", "Add F10"),
        t("ButtonDelF10", "LngDelSong", "Del. Song"),
        t("ButtonClearF10", "LngClearF10", "Clear F10"),
        t("SlistSpButton11", "LngAllSonglists", "All Songlists"),
        t("CheckAllSonglist", "LngSearchEntireDatabase", "Search in the entire database"),
        t("CheckSearchEx", "LngSearchAlsoSingerMore", "Search also by Singer and more"),
    };
}
