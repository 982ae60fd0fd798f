/*
 * Reads ID3v2 tags from a byte array and converts the integer forms they use. ParseId3Tag records
 * where each frame lies without copying its content; Id3FrameContent later cuts the content out,
 * so it needs the same bytes and the tag filled by that parse. FindAudioStart uses only the tag
 * length and needs no parse.
 */
#include "karaoke/textformats/id3_tag.h"

#include <algorithm>

namespace {

quint8 byteAt(const QByteArray &b, qint64 i)
{
    return quint8(b.at(i));
}

bool isFrameIdChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Drops a zero that follows an FF: FF 00 E0 becomes FF E0, and FF 00 00 becomes FF 00. An FF in
// the last place is kept as it is.
QByteArray undoUnsynchronisation(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qint64 i = 0; i < in.size(); ++i) {
        out.append(in.at(i));
        if (byteAt(in, i) == 0xFF && i + 1 < in.size() && in.at(i + 1) == 0)
            ++i;
    }
    return out;
}

} // namespace

// Seven bits count in each byte: 00 00 02 01 gives 2 * 128 + 1 = 257. The top bit is masked off
// without notice, so ParseId3Tag tests it beforehand for the tag size.
quint32 SyncsafeToUInt32(const char *b)
{
    return (quint32(quint8(b[0]) & 0x7F) << 21) | (quint32(quint8(b[1]) & 0x7F) << 14) |
           (quint32(quint8(b[2]) & 0x7F) << 7) | (quint32(quint8(b[3]) & 0x7F));
}

// Four bytes hold 28 bits here; higher bits of value are dropped, so it must stay below
// 0x10000000.
QByteArray UInt32ToSyncsafe(quint32 value)
{
    QByteArray out(4, '\0');
    out[0] = char((value >> 21) & 0x7F);
    out[1] = char((value >> 14) & 0x7F);
    out[2] = char((value >> 7) & 0x7F);
    out[3] = char(value & 0x7F);
    return out;
}

QByteArray UInt32ToBytesBE(quint32 value)
{
    QByteArray out(4, '\0');
    out[0] = char(value >> 24);
    out[1] = char(value >> 16);
    out[2] = char(value >> 8);
    out[3] = char(value);
    return out;
}

quint32 BytesBEToUInt32(const char *b)
{
    return (quint32(quint8(b[0])) << 24) | (quint32(quint8(b[1])) << 16) | (quint32(quint8(b[2])) << 8) |
           quint32(quint8(b[3]));
}

void AppendBytes(QByteArray &out, const QByteArray &bytes)
{
    out.append(bytes);
}

void AppendByte(QByteArray &out, quint8 byte)
{
    out.append(char(byte));
}

void AppendZeros(QByteArray &out, int count)
{
    if (count > 0)
        out.append(QByteArray(count, '\0'));
}

qint64 Id3TagLength(const QByteArray &bytes, qint64 offset)
{
    if (offset < 0 || bytes.size() - offset < kId3HeaderSize)
        return 0;
    if (bytes.mid(offset, 3) != "ID3")
        return 0;
    // The stored size leaves out header and footer, so each adds 10 bytes: a stored 257 gives 267,
    // or 277 with a footer. The result may exceed the bytes at hand.
    qint64 length = qint64(SyncsafeToUInt32(bytes.constData() + offset + 6)) + kId3HeaderSize;
    if (byteAt(bytes, offset + 5) & 0x10)
        length += kId3HeaderSize;
    return length;
}

qint64 FindAudioStart(const QByteArray &bytes)
{
    qint64 i = 0;
    if (bytes.startsWith("ID3"))
        i = Id3TagLength(bytes, 0);
    // A tag length past the end of the bytes skips the loop and gives -1.
    for (; i < qint64(bytes.size()) - 1; ++i) {
        if (byteAt(bytes, i) == 0xFF && byteAt(bytes, i + 1) > 0xDF)
            return i;
    }
    return -1;
}

bool ParseId3Tag(const QByteArray &bytes, Id3Tag &tag)
{
    tag = Id3Tag();
    if (bytes.size() < kId3HeaderSize || !bytes.startsWith("ID3"))
        return false;
    const int major = byteAt(bytes, 3);
    if (major != 3 && major != 4)
        return false;
    for (int i = 6; i < 10; ++i)
        if (byteAt(bytes, i) & 0x80)
            return false; // not a syncsafe size
    tag.major = major;
    tag.flags = byteAt(bytes, 5);
    tag.length = Id3TagLength(bytes, 0);
    // The footer is not part of the body, and a truncated file shortens the body to the bytes
    // present.
    const qint64 bodyEnd =
        std::min<qint64>(kId3HeaderSize + SyncsafeToUInt32(bytes.constData() + 6), bytes.size());
    qint64 pos = kId3HeaderSize;
    if (tag.hasExtendedHeader()) {
        if (pos + 4 > bodyEnd)
            return false;
        // Version 2.3 does not count the four size bytes themselves, version 2.4 does: a stored 6
        // means 10 bytes in the first and 6 in the second.
        const qint64 ext = major == 3 ? qint64(BytesBEToUInt32(bytes.constData() + pos)) + 4
                                      : qint64(SyncsafeToUInt32(bytes.constData() + pos));
        if (ext < 4 || pos + ext > bodyEnd)
            return false;
        pos += ext;
    }
    while (pos + kId3HeaderSize <= bodyEnd) {
        const char *h = bytes.constData() + pos;
        if (!std::all_of(h, h + 4, isFrameIdChar))
            break; // padding or garbage
        const qint64 size = major == 4 ? qint64(SyncsafeToUInt32(h + 4)) : qint64(BytesBEToUInt32(h + 4));
        // The sum is 64-bit, so a version 2.3 size near the 32-bit limit cannot wrap round and
        // pass this check.
        if (pos + kId3HeaderSize + size > bodyEnd)
            break;
        Id3Frame f;
        f.id = QByteArray(h, 4);
        f.offset = pos;
        f.size = size;
        f.statusFlags = quint8(h[8]);
        f.formatFlags = quint8(h[9]);
        tag.frames.push_back(f);
        pos += kId3HeaderSize + size;
    }
    tag.framesEnd = pos;
    return true;
}

// On false, content may still hold raw frame bytes, so it is to be used only after true.
bool Id3FrameContent(const QByteArray &bytes, const Id3Tag &tag, const Id3Frame &frame, QByteArray &content)
{
    content = bytes.mid(frame.offset + kId3HeaderSize, frame.size);
    qint64 skip = 0;
    bool unsync = false;
    if (tag.major == 3) {
        if (frame.formatFlags & 0xC0)
            return false; // compressed or encrypted
        if (frame.formatFlags & 0x20)
            skip += 1; // group identifier
        unsync = tag.unsynchronised();
    } else {
        if (frame.formatFlags & 0x0C)
            return false;
        if (frame.formatFlags & 0x40)
            skip += 1;
        if (frame.formatFlags & 0x01)
            skip += 4; // data length indicator
        unsync = tag.unsynchronised() || (frame.formatFlags & 0x02);
    }
    if (skip > content.size())
        return false;
    content.remove(0, skip);
    if (unsync)
        content = undoUnsynchronisation(content);
    return true;
}
