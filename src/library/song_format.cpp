/*
 * Classifies media by file name or stored text and maps the kind to its stored name and to the
 * player's kind. The enum's ordinals tie this together: they index MimeNames, and an index found
 * from a text is cast back to the enum. Only GetSongFormatMime touches the disk, and only for an
 * MP3; GetMediaFileType can do without that look because MP3 and CDG both play as audio.
 */
#include "library/song_format.h"

#include "common/paths.h"

#include <QStringList>

// The order must follow the enum's ordinals: "WAV" at index 3 is WAVE, and the empty last name at
// 13 is NONE.
const std::array<const char *, kMimeKindCount> MimeNames{
    "MID", "KAR", "MP3", "WAV", "CDG", "PDF", "TXT", "IMG", "VID", "YTB", "YTC", "ZIP", "VMK", "",
};

QString MimeName(TVonliraSongFormatMime kind)
{
    const int i = static_cast<int>(kind);
    if (i < 0 || i >= kMimeKindCount)
        return QString();
    return QString::fromLatin1(MimeNames[i]);
}

int IndexOfMimePrefix(const QString &text)
{
    // The text is not trimmed: "midi" becomes "MID" and gives 0, while " MID" becomes " MI" and
    // gives -1.
    const QString prefix = text.left(3).toUpper();
    for (int i = 0; i < kMimeKindCount; ++i)
        if (prefix == QLatin1String(MimeNames[i]))
            return i;
    return -1;
}

TVonliraSongFormatMime MimeFromText(const QString &text)
{
    const int i = IndexOfMimePrefix(text);
    return i < 0 ? TVonliraSongFormatMime::Unknown : static_cast<TVonliraSongFormatMime>(i);
}

bool MimeTakesMedia(const QString &text)
{
    // The whole text is compared here, not its first three letters, so "MIDI" is refused although
    // MimeFromText reads it as MID.
    static const QStringList kinds{"MID", "KAR", "MP3", "CDG", "WAV", "VID", "ZIP", "VMK"};
    return kinds.contains(text.trimmed().toUpper());
}

TVonliraSongFormatMime SongFormatOfName(const QString &fileName)
{
    using M = TVonliraSongFormatMime;
    // The endings of the upper-cased name; no dot is required.
    static constexpr struct {
        const char *ending;
        M kind;
    } kEndings[] = {
        {"MP3", M::MP3}, {"MID", M::MID}, {"MIDI", M::MID}, {"KAR", M::KAR}, {"WAV", M::WAVE},
        {"TXT", M::TXT}, {"JPG", M::IMG}, {"JPEG", M::IMG}, {"GIF", M::IMG}, {"BMP", M::IMG},
        {"PNG", M::IMG}, {"PDF", M::PDF}, {"MP4", M::VID},  {"AVI", M::VID}, {"3GP", M::VID},
        {"YTB", M::YTB}, {"ZIP", M::ZIP}, {"VMK", M::VMK},
    };
    const QString up = fileName.toUpper();
    // No ending in the table is the tail of another, so the order of the entries does not affect
    // the result.
    for (const auto &e : kEndings)
        if (up.endsWith(QLatin1String(e.ending)))
            return e.kind;
    return M::NONE;
}

TVonliraSongFormatMime GetSongFormatMime(const QString &fileName, const QString &hint)
{
    using M = TVonliraSongFormatMime;
    const M kind = SongFormatOfName(fileName);
    if (kind != M::MP3)
        return kind;
    if (hint.toUpper() == QLatin1String("CDG"))
        return M::CDG;
    // The .cdg beside the song: the last three characters replaced.
    const QString cdg = fileName.left(fileName.size() - 3) + QStringLiteral("cdg");
    // For "/songs/a.mp3" this searches "/songs" for "a.cdg"; a bare name is searched for in the
    // current folder.
    const int slash = cdg.lastIndexOf('/');
    const QString folder = slash < 0 ? QStringLiteral(".") : cdg.left(slash);
    if (!FindFileInFolder(folder, cdg.mid(slash + 1)).isEmpty())
        return M::CDG;
    return M::MP3;
}

TMediaFileType MediaFileTypeOf(TVonliraSongFormatMime kind)
{
    using M = TVonliraSongFormatMime;
    switch (kind) {
    case M::MID:
    case M::KAR:
        return mftMidi;
    case M::MP3:
    case M::WAVE:
    case M::CDG:
    case M::ZIP:
        return mftAudio;
    case M::PDF:
        return mftPdf;
    case M::TXT:
        return mftTxt;
    case M::IMG:
        return mftImg;
    case M::VID:
        return mftVideo;
    case M::YTB:
        return mftYTB;
    case M::YTC:
        return mftYTBC;
    case M::VMK:
        return mftVMK;
    case M::NONE:
    case M::Unknown:
        break;
    }
    return mftnone;
}

TMediaFileType GetMediaFileType(const QString &fileName)
{
    return MediaFileTypeOf(SongFormatOfName(fileName));
}
