// Digests and encodings of the transfer layer (no network).

#include "online/http/http_transfers.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// Appended to an account code before it is digested; the pages that check
// the signature hold the same text.
constexpr char kAccountSignSuffix[] = "VLG7K2M9Q4T8X";

} // namespace

QString Base64OfText(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString MD5OfText(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
}

QString MD5OfFile(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash h(QCryptographicHash::Md5);
    if (!h.addData(&f) || f.error() != QFileDevice::NoError)
        return QString();
    return QString::fromLatin1(h.result().toHex().toUpper());
}

QString AccountSignParam(const QString &code)
{
    if (code.isEmpty() || code.size() > 10)
        return QString();
    for (const QChar c : code) {
        if (c < '0' || c > '9')
            return QString();
    }
    bool ok = false;
    const qint64 value = code.toLongLong(&ok);
    if (!ok || value > 2147483647LL)
        return QString();
    const QString padded = QString::number(value).rightJustified(8, '0');
    return QStringLiteral("sip=") + padded.left(4) + MD5OfText(code + QLatin1String(kAccountSignSuffix)) +
           padded.right(4);
}
