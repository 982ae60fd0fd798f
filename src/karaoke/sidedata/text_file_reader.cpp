#include "karaoke/sidedata/text_file_reader.h"

#include "common/ansi_codec.h"
#include "common/bounded_read.h"
#include "common/fileblocks/file_blocks.h"

#include <QStringDecoder>

bool IsWellFormedUtf8(const QByteArray &bytes)
{
    // The strict check: bytes that only look like UTF-8 (an overlong form, a
    // surrogate, a code past U+10FFFF) would decode to replacement marks and
    // lose the Windows-1252 text they are.
    return IsValidUtf8(bytes);
}

QString ReadTextFileAutoEncoding(const QString &fileName)
{
    QByteArray data;
    if (ReadWholeFileBounded(fileName, kMaxFileBlockBytes, data) != BoundedRead::Ok || data.isEmpty())
        return QString();
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.constData() + 3, data.size() - 3);
    if (data.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return dec.decode(QByteArrayView(data).sliced(2));
    }
    if (data.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return dec.decode(QByteArrayView(data).sliced(2));
    }
    if (IsWellFormedUtf8(data))
        return QString::fromUtf8(data);
    return DecodeAnsi(data);
}
