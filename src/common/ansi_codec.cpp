/*
 * Reads bytes as UTF-8 where they are valid and as Windows-1252 otherwise, and writes Windows-1252
 * with a check for loss. The fallback readers end in DecodeAnsi, which EncodeAnsi also runs over
 * its own output to prove nothing was lost. Each call builds its own converter, so no state
 * carries over.
 */
#include "common/ansi_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

bool IsValidUtf8(const QByteArray &bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the conversion; hasError() knows nothing of the bytes before
    // that.
    const QString decoded = dec.decode(bytes);
    (void)decoded;
    return !dec.hasError();
}

QString DecodeAnsi(const QByteArray &bytes)
{
    QStringDecoder dec("windows-1252", QStringDecoder::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(bytes); // never expected: Qt's ICU build has the codec
    return dec.decode(bytes);
}

QByteArray EncodeAnsi(const QString &text, bool *ok)
{
    QStringEncoder enc("windows-1252", QStringEncoder::Flag::Stateless);
    QByteArray out;
    if (enc.isValid())
        out = enc.encode(text);
    else
        out = text.toLatin1();
    // The round trip also catches a character replaced without an error being raised.
    const bool fits = !enc.hasError() && DecodeAnsi(out) == text;
    if (ok)
        *ok = fits;
    if (!fits) {
        // Map character by character so what does not fit is a single "?".
        out.clear();
        // Steps through UTF-16 units, so a character stored as a surrogate pair becomes two "?".
        for (QChar c : text) {
            const QString one(c);
            QStringEncoder e1("windows-1252", QStringEncoder::Flag::Stateless);
            QByteArray b = e1.encode(one);
            if (e1.hasError() || b.size() != 1 || DecodeAnsi(b) != one)
                out.append('?');
            else
                out.append(b);
        }
    }
    return out;
}

bool FitsAnsi(const QString &text)
{
    bool ok = false;
    EncodeAnsi(text, &ok);
    return ok;
}

QString DecodeUtf8OrAnsi(const QByteArray &bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    if (IsValidUtf8(b))
        return QString::fromUtf8(b);
    return DecodeAnsi(b);
}

QString DecodeStoredText(const QByteArray &bytes)
{
    // Without ConvertInitialBom the decoder would swallow a leading U+FEFF.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? DecodeAnsi(bytes) : text;
}
