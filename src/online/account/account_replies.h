#pragma once
// The account service's replies and requests as plain text rules: the login
// reply, the reply naming the account's online file list, the support
// message's checks and its request.
//
// Thread: any (pure functions).

#include <QString>

// What a login reply says.
struct LoginReply {
    enum class Kind {
        LoggedIn, // "0|minutes|end date|code" or "1|..." (1: with the AI service)
        Rejected, // "ERR|text": wrong e-mail or password
        Failed,   // anything else, or a malformed "0"/"1" reply
    };
    Kind kind = Kind::Failed;
    bool aiAvailable = false;
    int minutesLeft = 0;
    QString aiEndDate;
    QString code;       // the account code
    QString rejectText; // the service's text of a rejection
};

// Reads a login reply. A "0" or "1" reply needs its four fields, a whole
// number of minutes and a non-empty account code (trimmed); one without
// them is a failed login, so it changes nothing.
LoginReply ParseLoginReply(const QString &reply);

// The login request of the first service, both values percent-encoded.
QString LoginRequest(const QString &email, const QString &password);

// The name of the account's online file list from the "list_golddesk"
// reply: accepted when its first three characters are "OK " in any letter
// case and it has at most 48 characters; the text from the fifth character,
// trimmed. "" when refused.
QString ListGoldDeskName(const QString &reply);
inline constexpr int kListGoldDeskMaxReply = 48;

// The header text of the "list_golddesk" request.
QString ListGoldDeskHeader(const QString &accountCode, const QString &syncId);

// A support message as typed in the account window.
struct SupportMessage {
    QString name;
    QString mail;
    QString whatsapp; // optional
    QString message;
};

// Which fields stop the message from being sent.
struct SupportCheck {
    bool nameBad = false;
    bool mailBad = false;
    bool messageBad = false;
    bool ok() const { return !nameBad && !mailBad && !messageBad; }
};
SupportCheck CheckSupportMessage(const SupportMessage &m);

// The mail page's request: subject "Support [<product>] from <name>", the
// message followed by a blank line and "WA:" + the WhatsApp number; every
// value percent-encoded.
QString SupportMailRequest(const SupportMessage &m, const QString &supportAddress);
inline constexpr char kSupportProduct[] = "Vonlira Gold WIN";
