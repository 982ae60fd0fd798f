/*
 * Turns the account service's text replies into typed results and builds the request texts that go
 * the other way. A reply that does not fit its pattern yields a failed login or an empty name, so
 * the caller has one plain value to test. The support message is judged by one function and put
 * into a request by another, which does not repeat the checks; callers must run the check first.
 */
#include "online/account/account_replies.h"

#include "common/helpers.h"
#include "online/account/saved_login.h"
#include "online/web_service.h"

#include <QStringList>

namespace {

bool isWholeNumber(const QString &text)
{
    // Nine digits at most: 999,999,999 fits an int, so the later toInt() cannot overflow.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text) {
        // Only ASCII digits pass, so a sign, a decimal point or an inner blank refuses the whole
        // text.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

LoginReply ParseLoginReply(const QString &reply)
{
    LoginReply r;
    if (reply.startsWith(QLatin1String(webservice::kReplyError))) {
        QStringList fields;
        SplitString(QLatin1Char('|'), reply, fields);
        r.kind = LoginReply::Kind::Rejected;
        r.rejectText = fields.size() > 1 ? fields[1].trimmed() : QString();
        return r;
    }
    // The result still has its initial kind, Failed. An empty reply, which the session passes in
    // for a failed transfer, leaves here too.
    if (!reply.startsWith(QLatin1Char('0')) && !reply.startsWith(QLatin1Char('1')))
        return r;
    QStringList fields;
    SplitString(QLatin1Char('|'), reply, fields);
    // The leading flag stands alone ("10|..." is not a login reply), and
    // every field the login takes must be there and well formed.
    if (fields.size() < 4 || (fields[0] != QLatin1String("0") && fields[0] != QLatin1String("1")))
        return r;
    const QString minutes = fields[1].trimmed();
    const QString code = fields[3].trimmed();
    if (!isWholeNumber(minutes) || code.isEmpty())
        return r;
    // "1|45|June|AB7" gives the AI service on, 45 minutes, end date "June" and code "AB7". The
    // kind is set only after all checks, so a malformed reply hands over no partial data.
    r.kind = LoginReply::Kind::LoggedIn;
    r.aiAvailable = fields[0] == QLatin1String("1");
    r.minutesLeft = minutes.toInt();
    r.aiEndDate = fields[2].trimmed();
    r.code = code;
    return r;
}

QString LoginRequest(const QString &email, const QString &password)
{
    // Encoding keeps a "&" or "=" inside the password from being read as the start of another
    // parameter.
    return QLatin1String(webservice::kLoginTools) + PercentEncodeValue(email) + QStringLiteral("&password=") +
           PercentEncodeValue(password);
}

QString ListGoldDeskName(const QString &reply)
{
    // Only the reply is put in capitals, so the constant must be in capitals itself. The length is
    // measured before trimming.
    if (reply.size() > kListGoldDeskMaxReply ||
        reply.left(3).toUpper() != QLatin1String(webservice::kReplyOk))
        return QString();
    return reply.mid(webservice::kReplyValueOffset, 255).trimmed();
}

QString ListGoldDeskHeader(const QString &accountCode, const QString &syncId)
{
    return QStringLiteral("version: 20240301|codice:") + accountCode + QStringLiteral("|id:") + syncId;
}

SupportCheck CheckSupportMessage(const SupportMessage &m)
{
    SupportCheck c;
    c.nameBad = m.name.trimmed().isEmpty();
    c.mailBad = !IsValidEmail(m.mail.trimmed());
    c.messageBad = m.message.trimmed().isEmpty();
    return c;
}

QString SupportMailRequest(const SupportMessage &m, const QString &supportAddress)
{
    // Trimmed as in CheckSupportMessage, so the address sent is the one that was checked.
    const QString mail = m.mail.trimmed();
    const QString subject = QStringLiteral("Support [") + QLatin1String(kSupportProduct) +
                            QStringLiteral("] from ") + m.name.trimmed();
    // The message goes out as typed, outer blanks included. The "WA:" line is there even when no
    // number was given.
    const QString body = m.message + QStringLiteral("\r\n\r\nWA:") + m.whatsapp.trimmed();
    return QLatin1String(webservice::kSendEmail) + QStringLiteral("from=") + PercentEncodeValue(mail) +
           QStringLiteral("&reply=") + PercentEncodeValue(mail) + QStringLiteral("&to=") +
           PercentEncodeValue(supportAddress) + QStringLiteral("&obj=") + PercentEncodeValue(subject) +
           QStringLiteral("&msg=") + PercentEncodeValue(body) + QStringLiteral("&aruba=1&pwd=qj");
}
