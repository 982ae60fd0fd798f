/*
 * Turns a VMK_HEADER into one flat record and back, with the VmkLayout offsets as the shared map.
 * Encoding fills a zeroed buffer field by field through putText and putNumber; decoding checks the
 * length once and then picks the same fields out with getText and getNumber. Both directions spell
 * out the same offsets and widths, so a layout change has to be made in both.
 */
#include "engine/multitrack/vmk_header.h"

#include "common/ansi_codec.h"

#include <QtEndian>

using namespace VmkLayout;

namespace {

// Expects `out` to be zeroed already: it copies the text's bytes and leaves the rest of the field
// as padding. A field is named once however many ways it fails, and a null `changed` turns the
// reporting off.
void putText(QByteArray &out, int offset, int width, const QString &text, const QString &field,
             QStringList *changed)
{
    bool ok = true;
    QByteArray bytes = EncodeAnsi(text, &ok);
    if (bytes.size() > width) {
        // A five-letter key such as "C#min" is cut to the four bytes "C#mi" and reported. Without
        // the cut the copy would run into the next field.
        bytes.truncate(width);
        ok = false;
    }
    // Windows-1252 bytes that are valid UTF-8 as well (a byte-order mark
    // among them) read back as another text.
    if (ok && DecodeStoredText(bytes) != text)
        ok = false;
    if (!ok && changed)
        changed->append(field);
    std::copy(bytes.cbegin(), bytes.cend(), out.begin() + offset);
}

QString getText(const QByteArray &in, int offset, int width)
{
    QByteArray bytes = in.mid(offset, width);
    // The cut at the first zero comes before decoding, so padding never becomes text. A field
    // without a zero is taken at full width.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = DecodeStoredText(bytes);
    qsizetype end = text.size();
    // Control characters up to U+0020 count as blanks too; leading ones stay.
    while (end > 0 && text.at(end - 1) <= QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// T sets how many bytes are written. The Qt call accepts unaligned addresses, which odd offsets
// such as 6029 need.
template <typename T> void putNumber(QByteArray &out, int offset, T value)
{
    qToLittleEndian<T>(value, out.data() + offset);
}

template <typename T> T getNumber(const QByteArray &in, int offset)
{
    return qFromLittleEndian<T>(in.constData() + offset);
}

} // namespace

QByteArray EncodeVmkHeader(const VMK_HEADER &header, QStringList *changedFields)
{
    QByteArray out(kSize, '\0');
    putText(out, kTitle, kTextWidth, header.Title, QStringLiteral("Title"), changedFields);
    putText(out, kArtist, kTextWidth, header.Artist, QStringLiteral("Artist"), changedFields);
    putText(out, kAuthor, kTextWidth, header.Author, QStringLiteral("Author"), changedFields);
    putText(out, kGenNote, kTextWidth, header.GenNote, QStringLiteral("GenNote"), changedFields);
    putText(out, kKey, kKeyWidth, header.Key, QStringLiteral("Key"), changedFields);
    putText(out, kMainTrack, kTextWidth, header.MainTrack, QStringLiteral("MainTrack"), changedFields);
    for (int i = 0; i < kTrackCount; ++i) {
        putText(out, kTrackNames + i * kTextWidth, kTextWidth, header.TrackNames[i],
                QStringLiteral("TrackNames[%1]").arg(i), changedFields);
    }
    // Names and positions sit in two separate tables: marker 3 has its name at 5869 + 3 * 16 =
    // 5917 and its position at 6029 + 3 * 4 = 6041.
    for (int i = 0; i < kMarkerCount; ++i) {
        putText(out, kMarkerNames + i * kMarkerNameWidth, kMarkerNameWidth, header.MarkerNames[i],
                QStringLiteral("MarkerNames[%1]").arg(i), changedFields);
        putNumber<qint32>(out, kMarkerPositions + i * 4, header.MarkerPositions[i]);
    }
    putNumber<quint32>(out, kNotTransposedMask, header.NotTransposedMask & 0xFFFFu);
    // True is stored as -1, both bytes FF; the reader takes any non-zero value as true.
    putNumber<qint16>(out, kHasSyncLyrics, header.HasSyncLyrics ? -1 : 0);
    putNumber<qint16>(out, kHasChords, header.HasChords ? -1 : 0);
    return out;
}

bool DecodeVmkHeader(const QByteArray &bytes, VMK_HEADER &header)
{
    // getNumber reads through a raw pointer without a bounds check, so this test must come first.
    // Extra bytes are ignored, and a short record leaves `header` untouched.
    if (bytes.size() < kSize)
        return false;
    header.Title = getText(bytes, kTitle, kTextWidth);
    header.Artist = getText(bytes, kArtist, kTextWidth);
    header.Author = getText(bytes, kAuthor, kTextWidth);
    header.GenNote = getText(bytes, kGenNote, kTextWidth);
    header.Key = getText(bytes, kKey, kKeyWidth);
    header.MainTrack = getText(bytes, kMainTrack, kTextWidth);
    for (int i = 0; i < kTrackCount; ++i)
        header.TrackNames[i] = getText(bytes, kTrackNames + i * kTextWidth, kTextWidth);
    for (int i = 0; i < kMarkerCount; ++i) {
        header.MarkerNames[i] = getText(bytes, kMarkerNames + i * kMarkerNameWidth, kMarkerNameWidth);
        header.MarkerPositions[i] = getNumber<qint32>(bytes, kMarkerPositions + i * 4);
    }
    // One bit per track: bits past the sixteenth name no track, and the
    // writer does not keep them either.
    header.NotTransposedMask = getNumber<quint32>(bytes, kNotTransposedMask) & 0xFFFFu;
    header.HasSyncLyrics = getNumber<qint16>(bytes, kHasSyncLyrics) != 0;
    header.HasChords = getNumber<qint16>(bytes, kHasChords) != 0;
    return true;
}

QList<VmkMarker> VmkHeaderMarkers(const VMK_HEADER &header)
{
    QList<VmkMarker> markers;
    for (int i = 0; i < kMarkerCount; ++i) {
        // The position alone decides: a named slot at 0 is skipped, an unnamed one above 0 is
        // kept. List indexes are not slot numbers, as slots 0 and 4 become entries 0 and 1.
        if (header.MarkerPositions[i] > 0)
            markers.append({header.MarkerNames[i], header.MarkerPositions[i]});
    }
    return markers;
}
