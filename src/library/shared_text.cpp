#include "library/shared_text.h"

#include <cstring>

namespace {

// Decodes ASCII and two-byte sequences (the Latin, Greek, Cyrillic, Hebrew
// and Arabic letters most library texts are made of) straight to `out`; -1,
// with `out` to be written again, at anything else (longer or invalid
// sequences), which the full decoder then takes.
qsizetype decodeShortSequences(QByteArrayView utf8, char16_t *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Eight ASCII bytes at a time where they come in a row.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, in + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                out[length + k] = in[i + k];
            length += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = in[i];
        if (c < 0x80) {
            out[length++] = c;
            continue;
        }
        if (c < 0xC2 || c > 0xDF || i + 1 >= n || (in[i + 1] & 0xC0) != 0x80)
            return -1;
        out[length++] = static_cast<char16_t>(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
        ++i;
    }
    return length;
}

} // namespace

SharedTextBlocks::SharedTextBlocks(qsizetype blockChars)
    : blockChars_(std::max<qsizetype>(blockChars, 64)),
      // Stateless: every text decodes on its own, a leading byte-order mark
      // dropped as QString::fromUtf8 drops it.
      decoder_(QStringDecoder::Utf8, QStringConverter::Flag::Stateless)
{
}

void SharedTextBlocks::startBlock()
{
    block_ = QString(blockChars_, Qt::Uninitialized);
    base_ = reinterpret_cast<char16_t *>(block_.data());
    used_ = 0;
}

qsizetype SharedTextBlocks::decode(QByteArrayView utf8, char16_t *out)
{
    auto *begin = reinterpret_cast<QChar *>(out);
    return decoder_.appendToBuffer(begin, utf8) - begin;
}

QString SharedTextBlocks::fromUtf8(QByteArrayView utf8)
{
    if (utf8.isNull())
        return QString();
    if (utf8.isEmpty())
        return QString(0, Qt::Uninitialized); // empty, not null, no allocation
    const qsizetype room = decoder_.requiredSpace(utf8.size()) + 1;
    if (room > blockChars_ / 4)
        return QString::fromUtf8(utf8);
    if (!base_ || used_ + room > blockChars_)
        startBlock();
    char16_t *start = base_ + used_;
    qsizetype length = decodeShortSequences(utf8, start);
    if (length < 0)
        length = decode(utf8, start);
    // Terminated like every QString, so utf16() can hand out the text as is.
    start[length] = u'\0';
    used_ += length + 1;
    // A copy of the block's pointer takes a reference to the block.
    QString::DataPointer text(block_.data_ptr());
    text.ptr = start;
    text.size = length;
    return QString(std::move(text));
}
