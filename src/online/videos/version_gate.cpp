#include "online/videos/version_gate.h"

#include "common/log.h"
#include "common/options.h"

qint64 ExtractNumberFromString(const QString &text, bool asVersion, bool *ok)
{
    if (ok)
        *ok = false;
    if (asVersion) {
        const qint64 v = VersionToSchema(text);
        if (ok)
            *ok = v > 0;
        return v;
    }
    QString digits;
    for (const QChar c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    if (digits.isEmpty() || digits.size() > 18)
        return 0;
    if (ok)
        *ok = true;
    return digits.toLongLong();
}

QString VersionPageField(const QString &pageText)
{
    return pageText.mid(45, 5);
}

VersionVerdict CheckVersionReply(const TextReply &reply, const QString &programVersion)
{
    if (!reply.ok())
        return VersionVerdict::Failed;
    const QString field = VersionPageField(reply.text);
    bool serverOk = false;
    bool programOk = false;
    const qint64 server = ExtractNumberFromString(field, false, &serverOk);
    const qint64 program = ExtractNumberFromString(programVersion, true, &programOk);
    LogText(QStringLiteral("getver"), field);
    LogText(QStringLiteral("ExtractNumberFromString"), QString::number(program));
    if (!serverOk || !programOk)
        return VersionVerdict::Failed;
    return program >= server ? VersionVerdict::Passed : VersionVerdict::TooOld;
}
