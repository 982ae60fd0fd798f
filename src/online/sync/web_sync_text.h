#pragma once
// The small text rules the library upload and download share: how a reply of
// the upload page reads, the quota and limit replies, the sync identifier,
// the account's identifying parameters, two-digit list folders and the
// address encoding of listed file names.
//
// Thread: any (pure functions).

#include "common/helpers.h" // LeadingWholeNumber

#include <QString>

// True when a reply of the upload page begins "OK " in any letter case.
bool WebReplyOk(const QString &reply);
// The megabytes after a successful request: the reply from its fifth
// character, trimmed, as a whole number; 0 when it is none.
qint64 WebReplyNumber(const QString &reply);

// A quota or file-size limit reply: "<number>|<text>", 1 to 31 characters.
// The number is a decimal in megabytes (either "." or "," as decimal mark),
// times 1,024 and rounded; 0 when it is no number. A reply of any other
// length gives -1 and no text.
struct WebLimitReply {
    qint64 value = -1;
    QString codice; // the second field, trimmed; empty when there is none
};
WebLimitReply ParseWebLimitReply(const QString &reply);

// The name of the account's folder in the online area: the first eight
// characters of the MD5 of the program's fixed prefix and the account code,
// "-", the code's last four characters.
inline constexpr char kWebSyncIdPrefix[] = "vg724";
QString WebSyncIdFromCode(const QString &accountCode);

// "&email=<user>&password=<password>", both percent-encoded: how the account
// code, quota and limit requests say whose account they ask about.
QString WebAccountQuery(const QString &user, const QString &password);

// "list01" to "list40" (at least two digits).
QString WebListFolder(int list);

// A download address made safe: every byte of its UTF-8 form outside "!" to
// "~" (blanks too) and every "%" as "%" + two upper-case hexadecimal digits,
// then every "#" as "%23". "\" stays a "\" here; QUrl sends it as %5C.
QString WebUrlEncode(const QString &address);

// The last `count` characters of a path, for status lines.
QString WebPathTail(const QString &path, int count = 64);
