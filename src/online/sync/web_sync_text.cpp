/*
 * Turns the service's text replies into values and builds the identifiers, queries and folder
 * names that requests are made of. The functions keep no state and report unreadable input through
 * plain results such as 0 or an empty text, not through errors. InitWebService combines several of
 * them: the account query fetches the replies, the limit parser reads them, and the account code
 * yields the sync identifier.
 */
#include "online/sync/web_sync_text.h"

#include "online/account/saved_login.h"
#include "online/http/http_transfers.h"

#include <QByteArray>

#include <cmath>
#include <limits>

bool WebReplyOk(const QString &reply)
{
    return reply.left(3).compare(QLatin1String("OK "), Qt::CaseInsensitive) == 0;
}

qint64 WebReplyNumber(const QString &reply)
{
    bool ok = false;
    // The whole rest must be a number: "OK :12" gives 12, "OK :12 MB" gives 0.
    const qint64 v = reply.mid(4).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

namespace {

// A decimal number written with either mark: the last "." or "," is the
// decimal mark, any earlier one groups thousands.
double ReadDecimal(const QString &field, bool *ok)
{
    QString t = field.trimmed();
    // "1.234,5" becomes "1234.5". A single mark is always the decimal one, so "1,024" reads as
    // 1.024.
    const qsizetype mark = std::max(t.lastIndexOf('.'), t.lastIndexOf(','));
    if (mark >= 0) {
        QString whole = t.left(mark);
        whole.remove('.');
        whole.remove(',');
        t = whole + '.' + t.mid(mark + 1);
    }
    return t.toDouble(ok);
}

} // namespace

WebLimitReply ParseWebLimitReply(const QString &reply)
{
    WebLimitReply r;
    if (reply.isEmpty() || reply.size() > 31)
        return r;
    const qsizetype bar = reply.indexOf('|');
    const QString first = bar < 0 ? reply : reply.left(bar);
    bool ok = false;
    const double mb = ReadDecimal(first, &ok);
    // A number no account can have reads as none.
    r.value = ok && std::isfinite(mb) && std::fabs(mb) < 1e12 ? std::llround(mb * 1024.0) : 0;
    if (bar >= 0) {
        const qsizetype next = reply.indexOf('|', bar + 1);
        // "2|AB12|x" gives "AB12"; without a second bar, the length -1 takes the rest.
        r.codice = reply.mid(bar + 1, next < 0 ? -1 : next - bar - 1).trimmed();
    }
    return r;
}

QString WebSyncIdFromCode(const QString &accountCode)
{
    // Depends on the code alone, so the same account gets the same identifier again; code "12345"
    // ends it with "-2345".
    return MD5OfText(QLatin1String(kWebSyncIdPrefix) + accountCode).left(8) + '-' + accountCode.right(4);
}

QString WebAccountQuery(const QString &user, const QString &password)
{
    // Encoding keeps a "&" inside a value from starting a new field. "&email=" must stay first, as
    // WebAccountCode cuts it off by length.
    return QStringLiteral("&email=") + PercentEncodeValue(user) + QStringLiteral("&password=") +
           PercentEncodeValue(password);
}

QString WebListFolder(int list)
{
    // 7 gives "list07", 12 gives "list12".
    return QStringLiteral("list") + QString::number(list).rightJustified(2, '0');
}

QString WebUrlEncode(const QString &address)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = address.toUtf8();
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        // "%" is encoded too, so an already encoded "%20" becomes "%2520"; pass raw addresses.
        // Separators such as "/", "?" and "&" stay as they are.
        if (b < '!' || b > '~' || b == '%') {
            out += '%';
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        } else if (b == '#') {
            out += QStringLiteral("%23");
        } else {
            out += QLatin1Char(static_cast<char>(b));
        }
    }
    return out;
}

QString WebPathTail(const QString &path, int count)
{
    // Counts characters, not folders; a shorter path comes back whole.
    return path.right(count);
}
