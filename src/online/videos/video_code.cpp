/*
 * Splits video codes from their start suffix, checks them and builds the player page request.
 * ParseVideoCode does the splitting and records whether the code is valid, and PlayerPageRequest
 * relies on that flag. The suffix is written anew from a parsed number, so the original text after
 * "?" is not carried over.
 */
#include "online/videos/video_code.h"

#include "online/web_service.h"

#include <QStringList>

bool IsValidVideoCode(const QString &code)
{
    if (code.isEmpty())
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges are compared, so an accented letter is refused.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

QString VideoCodeBase(const QString &codeWithSuffix)
{
    const qsizetype q = codeWithSuffix.indexOf('?');
    return q < 0 ? codeWithSuffix : codeWithSuffix.left(q);
}

namespace {

// A whole number of seconds made of digits only; 0 for anything else.
qint64 secondsOf(const QString &text)
{
    // At most nine digits are read; a longer number counts as no offset.
    if (text.isEmpty() || text.size() > 9)
        return 0;
    for (const QChar c : text) {
        if (c < '0' || c > '9')
            return 0;
    }
    return text.toLongLong();
}

} // namespace

ParsedVideoCode ParseVideoCode(const QString &codeWithSuffix, qint64 startPointMs)
{
    ParsedVideoCode p;
    const QString text = codeWithSuffix.trimmed();
    const qsizetype q = text.indexOf('?');
    p.code = q < 0 ? text : text.left(q);
    p.valid = IsValidVideoCode(p.code);
    if (q >= 0) {
        const QStringList items = text.mid(q + 1).split('&');
        for (const QString &item : items) {
            if (item.startsWith(QLatin1String("start="))) {
                p.startOffset = secondsOf(item.mid(6));
                // The first "start=" item decides, even when its value is unreadable and gives 0.
                break;
            }
        }
    }
    // Whole seconds only: 90,500 ms gives 90, while 500 ms gives 0 and so removes an offset from
    // the text as well.
    if (startPointMs > 0)
        p.startOffset = startPointMs / 1000;
    if (p.startOffset > 0)
        p.suffix = QStringLiteral("&start=") + QString::number(p.startOffset);
    return p;
}

QString PlayerPageRequest(const ParsedVideoCode &parsed)
{
    if (!parsed.valid)
        return QString();
    return QString::fromLatin1(webservice::kYtbPlayerPage) + parsed.code + parsed.suffix;
}

QString YtbCodeSubstitution(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // The remainder wraps around the end of the range: "n" is 13, and (13 + 13) % 26 = 0 gives
        // "a"; "7" becomes (7 + 5) % 10 = 2.
        if (u >= 'a' && u <= 'z')
            c = QChar(u'a' + (u - u'a' + 13) % 26);
        else if (u >= 'A' && u <= 'Z')
            c = QChar(u'A' + (u - u'A' + 13) % 26);
        else if (u >= '0' && u <= '9')
            c = QChar(u'0' + (u - u'0' + 5) % 10);
    }
    return out;
}
