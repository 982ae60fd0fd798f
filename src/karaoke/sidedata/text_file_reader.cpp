#include "karaoke/sidedata/text_file_reader.h"

#include "common/ansi_codec.h"
#include "common/bounded_read.h"
#include "common/fileblocks/file_blocks.h"

#include <QStringDecoder>

bool IsWellFormedUtf8(const QByteArray &bytes)
{
    return IsValidUtf8(bytes, 0, bytes.size());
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
