#include "karaoke/textformats/sylt_reader.h"

#include "common/ansi_codec.h"
#include "common/fileblocks/file_blocks.h"
#include "common/log.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/id3_tag.h"
#include "karaoke/textformats/sync_text_blocks.h"

#include <QFile>
#include <QStringDecoder>

namespace {

constexpr qint64 kSyltSearchLimit = 1048576;
constexpr qint64 kSyltMaxLength = 256000;
constexpr int kMaxLineEntries = 8000;
// Everything the fallback search's limits can accept lies in this head.
constexpr qint64 kSyltSearchHead = kSyltSearchLimit + kSyltMaxLength + 4;

// Reads at most `limit` bytes from the start of the file (the whole file,
// up to kMaxFileBlockBytes, when limit is 0 or less).
bool readHead(const QString &fileName, qint64 limit, QByteArray &data)
{
    data.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 n = limit > 0 ? std::min(limit, f.size()) : f.size();
    if (n > kMaxFileBlockBytes)
        return false;
    data = f.read(n);
    return f.error() == QFileDevice::NoError;
}

bool isOwnFrame(const QByteArray &data)
{
    return data.size() > 4 && data.at(0) == 0 && data.mid(1, 3) == "XXX" &&
           data.mid(4).startsWith("Converted from");
}

// The layout this program writes: the descriptor ends at the first zero at
// or after data offset 2; each entry is text bytes, a zero and a 4-byte time.
// A byte 0xFF empties the entry's text. The writer gives every syllable a
// text and a time of at least 1 ms, so an entry of line feeds only at 0 ms is
// the tail's closing line feed and zero padding: the entries end there.
void decodeOwnEntries(const QByteArray &data, std::vector<AUDIO_MARK> &entries)
{
    qint64 p = data.indexOf('\0', 2);
    if (p < 0)
        return;
    ++p;
    QByteArray text;
    while (p < data.size()) {
        const quint8 b = quint8(data.at(p));
        if (b == 0) {
            if (p + 4 >= data.size())
                break;
            const quint32 time = BytesBEToUInt32(data.constData() + p + 1);
            if (time == 0 && text.count('\n') == text.size())
                break;
            entries.push_back({time, DecodeAnsi(text)});
            text.clear();
            p += 5;
            continue;
        }
        if (b == 0xFF)
            text.clear();
        else
            text.append(char(b));
        ++p;
    }
}

// One text of the given ID3 encoding from p, with its terminator; p moves
// past the terminator. False when the text has no terminator.
bool readId3Text(const QByteArray &data, qint64 &p, int encoding, QString &text)
{
    const bool wide = encoding == 1 || encoding == 2;
    qint64 end = -1;
    if (wide) {
        for (qint64 i = p; i + 1 < data.size(); i += 2)
            if (data.at(i) == 0 && data.at(i + 1) == 0) {
                end = i;
                break;
            }
    } else {
        end = data.indexOf('\0', p);
    }
    if (end < 0)
        return false;
    const QByteArrayView raw = QByteArrayView(data).sliced(p, end - p);
    switch (encoding) {
    case 0:
        text = DecodeAnsi(raw.toByteArray());
        break;
    case 1: {
        QStringDecoder::Encoding enc = QStringDecoder::Utf16LE;
        QByteArrayView body = raw;
        if (raw.size() >= 2 && quint8(raw[0]) == 0xFE && quint8(raw[1]) == 0xFF) {
            enc = QStringDecoder::Utf16BE;
            body = raw.sliced(2);
        } else if (raw.size() >= 2 && quint8(raw[0]) == 0xFF && quint8(raw[1]) == 0xFE) {
            body = raw.sliced(2);
        }
        QStringDecoder dec(enc, QStringDecoder::Flag::Stateless);
        text = dec.decode(body);
        break;
    }
    case 2: {
        QStringDecoder dec(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        text = dec.decode(raw);
        break;
    }
    default:
        text = QString::fromUtf8(raw);
        break;
    }
    p = end + (wide ? 2 : 1);
    return true;
}

// The ID3 layout: encoding, language, time-stamp format, content type,
// descriptor, then entries of text and a 4-byte time.
bool decodeId3Entries(const QByteArray &data, std::vector<AUDIO_MARK> &entries)
{
    if (data.size() < 6)
        return false;
    const int encoding = quint8(data.at(0));
    if (encoding > 3 || quint8(data.at(4)) != 2)
        return false; // unknown encoding, or time stamps not in milliseconds
    qint64 p = 6;
    QString text;
    if (!readId3Text(data, p, encoding, text))
        return false;
    while (p < data.size()) {
        if (!readId3Text(data, p, encoding, text) || p + 4 > data.size())
            break;
        entries.push_back({BytesBEToUInt32(data.constData() + p), text});
        p += 4;
    }
    return true;
}

// Read_Sylt_Frame on the file's first kSyltSearchHead bytes (or all of a
// shorter file).
QByteArray syltFrameInHead(const QByteArray &head, QByteArray &bytes)
{
    bytes.clear();
    const qint64 a = std::max<qint64>(FindBytes(head, "SYLT", 0), 0);
    LogInt(QStringLiteral("Sylt Inizio"), qint32(a));
    if (a - 1 <= 0 || a - 1 > kSyltSearchLimit)
        return bytes;
    qint64 c = FindBytes(head, QByteArray("\xFF\xFB", 2), 0);
    if (c < 1 || c > kSyltMaxLength)
        c = FindBytes(head, QByteArray("\xFF\xFA", 2), 0);
    const qint64 length = c - (a - 1);
    if (c < 1 || length < 2 || length > kSyltMaxLength)
        return bytes;
    LogInt(QStringLiteral("Sylt Fine"), qint32(c));
    bytes = head.mid(a - 1, length);
    LogLine(QStringLiteral("ReadFilePortion ok"));
    return bytes;
}

// The first bytes of a file, read once for the look-ups that follow: the
// ID3v2 header, a tag that fits and the search of a file without a tag that
// fits. A look-up beyond them reads the file again.
class FileHead {
public:
    explicit FileHead(const QString &fileName) : fileName_(fileName)
    {
        read_ = readHead(fileName_, kFirstReadBytes, first_);
    }
    // What readHead(fileName, limit, data) gives.
    bool get(qint64 limit, QByteArray &data) const
    {
        // The first read holds those bytes, or the whole file is in it.
        if (read_ && limit > 0 && (limit <= first_.size() || first_.size() < kFirstReadBytes)) {
            data = first_.left(limit);
            return true;
        }
        return readHead(fileName_, limit, data);
    }

private:
    // Most tags, and most files without one that carry a frame of ours.
    static constexpr qint64 kFirstReadBytes = 64 * 1024;
    const QString fileName_;
    QByteArray first_;
    bool read_ = false;
};

} // namespace

quint32 DecodeSize4(const char *bytes, bool syncsafe)
{
    return syncsafe ? SyncsafeToUInt32(bytes) : BytesBEToUInt32(bytes);
}

qint64 FindInFile(const QString &fileName, const QByteArray &text, qint64 firstBytes)
{
    QByteArray data;
    if (!readHead(fileName, firstBytes, data))
        return 0;
    const qint64 p = FindBytes(data, text, 0);
    return p < 0 ? 0 : p;
}

QByteArray ReadFilePortion(const QString &fileName, qint64 start, qint64 end, QByteArray &bytes)
{
    bytes.clear();
    QFile f(fileName);
    if (start < 0 || end < start || !f.open(QIODevice::ReadOnly) || end > f.size() || !f.seek(start))
        return bytes;
    bytes = f.read(end - start);
    if (bytes.size() != end - start)
        bytes.clear();
    return bytes;
}

QByteArray Read_Sylt_Frame(const QString &fileName, QByteArray &bytes)
{
    bytes.clear();
    // Everything the limits below can accept lies in this head of the file.
    QByteArray head;
    if (!readHead(fileName, kSyltSearchHead, head))
        return bytes;
    return syltFrameInHead(head, bytes);
}

QByteArray FindSyltFrame(const QString &fileName)
{
    const FileHead file(fileName);
    QByteArray header;
    if (file.get(kId3HeaderSize, header)) {
        const qint64 length = Id3TagLength(header, 0);
        QByteArray tagBytes;
        Id3Tag tag;
        if (length > 0 && file.get(length, tagBytes) && ParseId3Tag(tagBytes, tag)) {
            for (const Id3Frame &f : tag.frames) {
                if (f.id != "SYLT")
                    continue;
                QByteArray content;
                if (!Id3FrameContent(tagBytes, tag, f, content))
                    return QByteArray();
                return tagBytes.mid(f.offset, kId3HeaderSize) + content;
            }
            return QByteArray();
        }
    }
    QByteArray bytes;
    QByteArray head;
    if (file.get(kSyltSearchHead, head))
        syltFrameInHead(head, bytes);
    if (bytes.size() >= kId3HeaderSize) {
        const qint64 size = BytesBEToUInt32(bytes.constData() + 4);
        if (kId3HeaderSize + size <= bytes.size())
            bytes.truncate(kId3HeaderSize + size);
    }
    return bytes;
}

bool DecodeSyltFrame(const QByteArray &frame, std::vector<AUDIO_MARK> &entries)
{
    entries.clear();
    if (frame.size() < kId3HeaderSize + 1 || !frame.startsWith("SYLT"))
        return false;
    const QByteArray data = frame.mid(kId3HeaderSize);
    if (isOwnFrame(data)) {
        decodeOwnEntries(data, entries);
        return true;
    }
    return decodeId3Entries(data, entries);
}

int LoadSyltLyrics(LyricModel &model, const QString &songFile)
{
    std::vector<AUDIO_MARK> &AudioMarks = model.AudioMarks;
    AudioMarks.clear();
    const QByteArray frame = FindSyltFrame(songFile);
    if (frame.size() < 5)
        return 0;
    std::vector<AUDIO_MARK> entries;
    if (!DecodeSyltFrame(frame, entries))
        return 0;
    AudioMarks = std::move(entries);
    const int count = int(AudioMarks.size());
    model.AudioMarkCount = count;
    int line = 0;
    if (count > 1 && count < kMaxLineEntries) {
        for (AUDIO_MARK &m : AudioMarks)
            AddMarkToLines(model, line, m.text);
    }
    return 1;
}
