#include "library/shared_text.h"

namespace {

bool isAscii(QByteArrayView utf8)
{
    unsigned char bits = 0;
    for (const char c : utf8)
        bits |= static_cast<unsigned char>(c);
    return bits < 0x80;
}

qsizetype widenAscii(QByteArrayView ascii, char16_t *out)
{
    for (qsizetype i = 0; i < ascii.size(); ++i)
        out[i] = static_cast<unsigned char>(ascii[i]);
    return ascii.size();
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
    const qsizetype length = isAscii(utf8) ? widenAscii(utf8, start) : decode(utf8, start);
    // Terminated like every QString, so utf16() can hand out the text as is.
    start[length] = u'\0';
    used_ += length + 1;
    // A copy of the block's pointer takes a reference to the block.
    QString::DataPointer text(block_.data_ptr());
    text.ptr = start;
    text.size = length;
    return QString(std::move(text));
}
