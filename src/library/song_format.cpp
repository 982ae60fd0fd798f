#include "library/song_format.h"

#include "common/paths.h"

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

TVonliraSongFormatMime GetSongFormatMime(const QString &fileName, const QString &hint)
{
    using M = TVonliraSongFormatMime;
    const QString up = fileName.toUpper();
    const QString ext3 = up.right(3);
    const QString ext4 = up.right(4);
    if (ext3 == QLatin1String("MP3")) {
        if (hint.toUpper() == QLatin1String("CDG"))
            return M::CDG;
        // The .cdg beside the song: the last three characters replaced.
        const QString cdg = fileName.left(fileName.size() - 3) + QStringLiteral("cdg");
        const int slash = cdg.lastIndexOf('/');
        const QString folder = slash < 0 ? QStringLiteral(".") : cdg.left(slash);
        if (!FindFileInFolder(folder, cdg.mid(slash + 1)).isEmpty())
            return M::CDG;
        return M::MP3;
    }
    if (ext3 == QLatin1String("MID") || ext4 == QLatin1String("MIDI"))
        return M::MID;
    if (ext3 == QLatin1String("KAR"))
        return M::KAR;
    if (ext3 == QLatin1String("WAV"))
        return M::WAVE;
    if (ext3 == QLatin1String("TXT"))
        return M::TXT;
    if (ext3 == QLatin1String("JPG") || ext4 == QLatin1String("JPEG") || ext3 == QLatin1String("GIF") ||
        ext3 == QLatin1String("BMP") || ext3 == QLatin1String("PNG"))
        return M::IMG;
    if (ext3 == QLatin1String("PDF"))
        return M::PDF;
    if (ext3 == QLatin1String("MP4") || ext3 == QLatin1String("AVI") || ext3 == QLatin1String("3GP"))
        return M::VID;
    if (ext3 == QLatin1String("YTB"))
        return M::YTB;
    if (ext3 == QLatin1String("ZIP"))
        return M::ZIP;
    if (ext3 == QLatin1String("VMK"))
        return M::VMK;
    return M::NONE;
}
