#include "common/stale_temporaries.h"

#include "common/log.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Taken during static initialisation, before main: nothing of this process
// can have written a file earlier.
const QDateTime processStartedAt = QDateTime::currentDateTimeUtc();

bool allOf(QStringView s, bool (*accept)(QChar))
{
    for (QChar c : s)
        if (!accept(c))
            return false;
    return true;
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

bool endsWithOneOf(QStringView base, const QStringList &endings)
{
    for (const QString &e : endings)
        if (base.size() > e.size() && base.endsWith(e, Qt::CaseInsensitive))
            return true;
    return false;
}

// QSaveFile names its temporary "<target>.XXXXXX", the X being ASCII letters.
bool isSavedTemporary(QStringView name, const QStringList &endings)
{
    constexpr qsizetype kRandom = 6;
    if (name.size() < kRandom + 2 || name[name.size() - kRandom - 1] != QLatin1Char('.'))
        return false;
    return allOf(name.right(kRandom), isAsciiLetter) && endsWithOneOf(name.chopped(kRandom + 1), endings);
}

// The song database writes "<target>.tmp-" and twelve digits of a UUID.
bool isDatabaseTemporary(QStringView name, const QStringList &endings)
{
    constexpr qsizetype kRandom = 12;
    const QLatin1String marker(".tmp-");
    if (name.size() < kRandom + marker.size() + 1)
        return false;
    const QStringView random = name.right(kRandom);
    const QStringView rest = name.chopped(kRandom);
    return allOf(random, isHexDigit) && rest.endsWith(marker) &&
           endsWithOneOf(rest.chopped(marker.size()), endings);
}

} // namespace

bool IsOwnTemporaryName(const TemporaryNameRule &rule, const QString &fileName)
{
    return isSavedTemporary(fileName, rule.savedTargetEndings) ||
           isDatabaseTemporary(fileName, rule.databaseTargetEndings);
}

QStringList SweepStaleTemporaries(const QList<TemporaryNameRule> &rules, const QDateTime &processStart)
{
    QStringList removed;
    for (const TemporaryNameRule &rule : rules) {
        if (rule.folder.isEmpty())
            continue;
        const QFileInfoList entries =
            QDir(rule.folder)
                .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (!entry.isFile() || entry.isSymLink() || !IsOwnTemporaryName(rule, entry.fileName()))
                continue;
            if (!(entry.lastModified() < processStart))
                continue;
            const QString path = entry.absoluteFilePath();
            if (QFile::remove(path)) {
                LogText(QStringLiteral("stale temporary removed"), path);
                removed << path;
            } else {
                LogText(QStringLiteral("stale temporary not removed"), path);
            }
        }
    }
    return removed;
}

QList<TemporaryNameRule> DataFolderTemporaryRules()
{
    // Each folder names the targets the program saves into it: the options,
    // lists and device names in the data folder; song settings, quick lists
    // and side texts in STORE; the history pair and its pending record; the
    // song database; the online-video catalogue in temp.
    QList<TemporaryNameRule> rules{
        {DataFolder, {QStringLiteral(".ini"), QStringLiteral(".json")}, {}},
        {StoreFolder, {QStringLiteral(".vls"), QStringLiteral(".f10"), QStringLiteral(".vtx")}, {}},
        {HistoryFolder, {QStringLiteral(".txt"), QStringLiteral(".csv"), QStringLiteral(".pending")}, {}},
        {DatabaseFolder, {QStringLiteral(".VLMDB")}, {QStringLiteral(".VLMDB")}},
        {TempFolder, {QStringLiteral(".ctg")}, {}},
    };
    rules.removeIf(
        [](const TemporaryNameRule &r) { return r.folder.isEmpty() || !QFileInfo(r.folder).isDir(); });
    return rules;
}

QDateTime ProcessStartTime()
{
    return processStartedAt;
}
