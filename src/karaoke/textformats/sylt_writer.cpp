/*
 * Assembles a synchronised-lyrics tag in memory and rewrites an MP3 file's leading tag. The tag
 * bytes built first are meant to be handed to the merge, which either puts them whole before the
 * audio or cuts off their tag header and appends the frame to the existing ones. Both rewriting
 * functions load the entire file, locate the audio and write everything back in one call.
 */
#include "karaoke/textformats/sylt_writer.h"

#include "common/ansi_codec.h"
#include "karaoke/textformats/id3_tag.h"

#include <QFile>

namespace {

constexpr int kTailZeros = 256;
// The largest value that four 7-bit groups can hold, 28 bits.
constexpr quint32 kMaxSyncsafe = 0x0FFFFFFF;

} // namespace

bool BuildSyltTag(const std::vector<TSyllableEntry> &entries, bool withTrailer, QByteArray &bytes,
                  QList<int> *notAnsi)
{
    bool allFit = true;
    QByteArray syllables;
    bool pendingBreak = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TSyllableEntry &e = entries[i];
        if (e.Text == QLatin1String("\n")) {
            // Consecutive breaks collapse into one, and a break after the last syllable adds
            // nothing because the tail brings its own line feed.
            pendingBreak = true;
            continue;
        }
        if (e.Text.isEmpty())
            continue;
        if (pendingBreak) {
            AppendByte(syllables, 0x0A);
            pendingBreak = false;
        }
        bool fits = true;
        AppendBytes(syllables, EncodeAnsi(e.Text, &fits));
        if (!fits) {
            allFit = false;
            if (notAnsi)
                notAnsi->append(int(i));
        }
        AppendByte(syllables, 0);
        AppendBytes(syllables, UInt32ToBytesBE(e.Pos == 0 ? 1 : e.Pos));
    }
    if (syllables.startsWith('\x0A'))
        syllables.remove(0, 1);

    // DecodeSyltFrame stops at an entry of line feeds only at time 0, which the closing 0x0A and
    // the zeros after it form.
    QByteArray tail;
    AppendByte(tail, 0x0A);
    if (withTrailer) {
        AppendBytes(tail, QByteArray(kSyltTrailerText));
        AppendByte(tail, 0);
        AppendBytes(tail, UInt32ToBytesBE(kSyltTrailerTime));
        AppendByte(tail, 0x0A);
    }
    AppendZeros(tail, kTailZeros);

    const QByteArray descriptor(kSyltDescriptor);
    // Excludes the 10-byte frame header: with no entries and no trailer it is 1 + 31 + 1 + 0 + 257
    // = 290, and the tag header stores 300.
    const quint32 frameSize = quint32(1 + descriptor.size() + 1 + syllables.size() + tail.size());
    bytes.clear();
    AppendBytes(bytes, "ID3");
    AppendByte(bytes, 3);
    AppendByte(bytes, 0);
    AppendByte(bytes, 0);
    AppendBytes(bytes, UInt32ToSyncsafe(frameSize + kId3HeaderSize));
    AppendBytes(bytes, "SYLT");
    AppendBytes(bytes, UInt32ToBytesBE(frameSize));
    AppendZeros(bytes, 2);
    AppendByte(bytes, 0);
    AppendBytes(bytes, descriptor);
    AppendByte(bytes, 0);
    AppendBytes(bytes, syllables);
    AppendBytes(bytes, tail);
    return allFit;
}

int StripId3Tag(const QString &fileName, FileBlockStatus *status)
{
    QByteArray data;
    if (!ReadWholeSongFile(fileName, data, status))
        return 0;
    SetFileBlockStatus(status, FileBlockStatus::Ok);
    const qint64 start = FindAudioStart(data);
    if (start <= 0)
        return 1;
    return WriteWholeSongFile(fileName, data.mid(start), status) ? 1 : 0;
}

bool MergeSyltTagIntoFile(const QString &fileName, const QByteArray &syltTag, FileBlockStatus *status)
{
    QByteArray data;
    if (!ReadWholeSongFile(fileName, data, status))
        return false;
    const qint64 audioStart = FindAudioStart(data);

    // Frames are copied raw under a header with zero flags, so tags whose flags change how their
    // bytes are read cannot be merged.
    Id3Tag tag;
    if (!ParseId3Tag(data, tag) || tag.unsynchronised() || tag.hasExtendedHeader() ||
        syltTag.size() < 2 * kId3HeaderSize) {
        const QByteArray rest = audioStart > 0 ? data.mid(audioStart) : data;
        return WriteWholeSongFile(fileName, syltTag + rest, status);
    }

    QByteArray body;
    for (const Id3Frame &f : tag.frames)
        if (f.id != "SYLT")
            body += data.mid(f.offset, kId3HeaderSize + f.size);
    QByteArray frame = syltTag.mid(kId3HeaderSize);
    // Version 2.4 needs the size regrouped: 290 goes from 00 00 01 22 to 00 00 02 22.
    if (tag.major == 4) {
        const quint32 size = BytesBEToUInt32(frame.constData() + 4);
        frame.replace(4, 4, UInt32ToSyncsafe(size));
    }
    body += frame;
    // Checked before writing, so an oversized tag leaves the file untouched.
    if (quint64(body.size()) > kMaxSyncsafe) {
        SetFileBlockStatus(status, FileBlockStatus::TooLarge);
        return false;
    }
    QByteArray out;
    AppendBytes(out, "ID3");
    AppendByte(out, quint8(tag.major));
    AppendByte(out, 0);
    AppendByte(out, 0);
    AppendBytes(out, UInt32ToSyncsafe(quint32(body.size())));
    out += body;
    // Without an audio start, the old tag's length marks where the rest begins, so its frames are
    // not duplicated.
    const qint64 restStart = audioStart > 0 ? audioStart : std::min<qint64>(tag.length, data.size());
    out += data.mid(restStart);
    return WriteWholeSongFile(fileName, out, status);
}
