#pragma once
// ID3v2 tag layout: the header, sizes (plain and syncsafe), the frames of a
// version 2.3 or 2.4 tag walked by their headers, and the byte helpers the
// tag writer uses. Every size read from the bytes is checked against them.
//
// Thread: any; no shared state.

#include <QByteArray>

#include <vector>

inline constexpr int kId3HeaderSize = 10;

struct Id3Frame {
    QByteArray id;     // four characters
    qint64 offset = 0; // of the frame header in the tag's bytes
    qint64 size = 0;   // bytes after the 10-byte frame header
    quint8 statusFlags = 0;
    quint8 formatFlags = 0;
};

struct Id3Tag {
    int major = 0;        // 3 or 4
    quint8 flags = 0;     // header flags
    qint64 length = 0;    // whole tag: header, frames, padding, footer
    qint64 framesEnd = 0; // where the frames end (padding or the end of the tag)
    std::vector<Id3Frame> frames;
    bool unsynchronised() const { return flags & 0x80; }
    bool hasExtendedHeader() const { return flags & 0x40; }
};

// Walks the leading ID3v2.3 or v2.4 tag of `bytes` (which must hold the tag
// whole, or as much of it as the file has). False when the bytes do not
// begin with such a tag. Frames stop at padding, at an identifier that is
// not four of A-Z and 0-9, or at a frame whose size runs past the tag.
bool ParseId3Tag(const QByteArray &bytes, Id3Tag &tag);

// The content of a frame: unsynchronisation undone, grouping and data-length
// bytes skipped. False for compressed or encrypted frames.
bool Id3FrameContent(const QByteArray &bytes, const Id3Tag &tag, const Id3Frame &frame, QByteArray &content);

// Total length of an ID3v2 tag that starts at offset (header included,
// footer included when flagged); 0 when there is none.
qint64 Id3TagLength(const QByteArray &bytes, qint64 offset);

// Index of the first MPEG audio frame sync (FF followed by a byte above DF),
// searched after a leading ID3v2 tag; -1 when none.
qint64 FindAudioStart(const QByteArray &bytes);

quint32 SyncsafeToUInt32(const char *b);
QByteArray UInt32ToSyncsafe(quint32 value);
QByteArray UInt32ToBytesBE(quint32 value);
quint32 BytesBEToUInt32(const char *b);
void AppendBytes(QByteArray &out, const QByteArray &bytes);
void AppendByte(QByteArray &out, quint8 byte);
void AppendZeros(QByteArray &out, int count);
