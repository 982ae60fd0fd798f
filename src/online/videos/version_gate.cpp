/*
 * Compares this program's version with the minimum given on a version page. The page text is cut
 * down to a short field, the field and the program's own version become VersionParts, and
 * CheckVersionReply compares the two. If either cannot be read, the verdict is Failed and not
 * TooOld.
 */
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
    // Eighteen digits are sure to fit into a qint64; longer text is refused so that it cannot
    // overflow.
    if (digits.isEmpty() || digits.size() > 18)
        return 0;
    if (ok)
        *ok = true;
    return digits.toLongLong();
}

QString VersionPageField(const QString &pageText)
{
    // Position 45 counts from 0. A page that is too short gives a shorter or empty field.
    return pageText.mid(45, 5);
}

std::optional<VersionParts> ParseVersion(const QString &version)
{
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    qint64 numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString &part = parts[i];
        if (part.isEmpty() || part.size() > 9)
            return std::nullopt;
        // Signs, blanks and letters are refused here, so "1.-2.3" is no version.
        for (const QChar c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
        numbers[i] = part.toLongLong();
    }
    return VersionParts{numbers[0], numbers[1], numbers[2]};
}

std::optional<VersionParts> MinimumVersionFromField(const QString &field)
{
    // A dotted field without three valid parts falls through to its digits: "1.10" gives 110,
    // padded to "00110", which is 0.1.10.
    if (field.contains(QLatin1Char('.')))
        if (std::optional<VersionParts> dotted = ParseVersion(field))
            return dotted;
    bool ok = false;
    const qint64 number = ExtractNumberFromString(field, false, &ok);
    if (!ok)
        return std::nullopt;
    // The digits as the service wrote them, leading zeros included.
    QString digits = QString::number(number).rightJustified(5, QLatin1Char('0'));
    // Major and build take two digits each and the minor takes the rest. For "01210" that is 5 - 4
    // = 1 digit, giving 1, 2 and 10.
    const qsizetype minorDigits = digits.size() - 4;
    return VersionParts{digits.left(2).toLongLong(), digits.mid(2, minorDigits).toLongLong(),
                        digits.right(2).toLongLong()};
}

VersionVerdict CheckVersionReply(const TextReply &reply, const QString &programVersion)
{
    if (!reply.ok())
        return VersionVerdict::Failed;
    const QString field = VersionPageField(reply.text);
    const std::optional<VersionParts> minimum = MinimumVersionFromField(field);
    const std::optional<VersionParts> program = ParseVersion(programVersion);
    LogText(QStringLiteral("getver"), field);
    LogText(QStringLiteral("ExtractNumberFromString"),
            QString::number(ExtractNumberFromString(programVersion, true)));
    if (!minimum || !program)
        return VersionVerdict::Failed;
    return *program >= *minimum ? VersionVerdict::Passed : VersionVerdict::TooOld;
}
