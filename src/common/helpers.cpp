/*
 * Splits, cleans and parses text, formats and limits numbers, deletes files and starts programs.
 * The routines are independent of one another and hand results back by return value or output
 * argument. DeleteTempFolder alone depends on shared state, the TempFolder and DataFolder paths.
 */
#include "common/helpers.h"

#include "common/log.h"
#include "common/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <limits>

void SplitString(QChar delimiter, const QString &text, QStringList &list)
{
    list.clear();
    const QChar quote('"');
    const qsizetype n = text.size();
    qsizetype p = 0;
    // A NUL ends the text, as in a C string.
    auto at = [&](qsizetype i) { return i < n ? text.at(i) : QChar(0); };
    while (at(p) != QChar(0)) {
        QString field;
        if (at(p) == quote) {
            ++p;
            while (at(p) != QChar(0)) {
                if (at(p) == quote) {
                    if (at(p + 1) == quote) {
                        field += quote;
                        p += 2;
                        continue;
                    }
                    // Text right after a closing quote becomes a field of its own: "ab"cd gives ab
                    // and cd. A quote left open runs to the end of the text.
                    ++p; // closing quote
                    break;
                }
                field += at(p);
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (at(p) != QChar(0) && at(p) != delimiter)
                ++p;
            field = text.mid(start, p - start);
        }
        list << field;
        if (at(p) == delimiter) {
            // The outer loop stops at the end of the text, so the empty field after a last
            // delimiter is added here: a,b, gives a, b and an empty field.
            if (at(p + 1) == QChar(0))
                list << QString();
            ++p;
        }
    }
}

void CleanNameText(const QString &text, const QString &extra, QString &result)
{
    QString r = text;
    r.remove('"');
    r.remove(QChar(0));
    r.remove('\n');
    r.remove('\r');
    if (!extra.isEmpty())
        r.remove(extra);
    // Done before trimming, so outer asterisks disappear: *Song* becomes Song.
    r.replace('*', ' ');
    result = r.trimmed();
}

void FoldAccents(const QString &text, bool keepBlanks, QString &result)
{
    struct Fold {
        const char16_t *from;
        const char16_t *plain;
        // Used when keepBlanks is set; it differs from `plain` just for the blank and the
        // underscore.
        const char16_t *keeping;
    };
    static const Fold kFolds[] = {
        {u" ", u"", u" "},  {u"à", u"a", u"a"}, {u"á", u"a", u"a"}, {u"è", u"e", u"e"}, {u"é", u"e", u"e"},
        {u"ì", u"i", u"i"}, {u"ï", u"i", u"i"}, {u"í", u"i", u"i"}, {u"ò", u"o", u"o"}, {u"ó", u"o", u"o"},
        {u"ú", u"u", u"u"}, {u"ù", u"u", u"u"}, {u"À", u"a", u"a"}, {u"É", u"e", u"e"}, {u"È", u"e", u"e"},
        {u"Ì", u"i", u"i"}, {u"Ò", u"o", u"o"}, {u"Ù", u"u", u"u"}, {u"'", u"", u""},   {u"_", u"", u" "},
        {u"(", u"", u""},   {u")", u"", u""},
    };
    QString r = text;
    // "Città_È" becomes "Citta e" with keepBlanks and "Cittae" without. The accented capitals
    // listed also turn lower case, while plain capitals stay.
    for (const Fold &f : kFolds)
        r.replace(QString::fromUtf16(f.from), QString::fromUtf16(keepBlanks ? f.keeping : f.plain));
    result = r;
}

int CountCharInText(const QString &character, const QString &text)
{
    if (character.size() != 1)
        return 0;
    return static_cast<int>(text.count(character.at(0)));
}

bool IsValidEmail(const QString &text)
{
    // A shape test, not a syntax check: at least six characters, exactly one "@", and a dot in any
    // place.
    return text.size() > 5 && text.count('@') == 1 && text.contains('.') && !text.contains('/') &&
           !text.contains('?') && !text.contains('&');
}

QString FormatMinSec(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Two digits are a minimum width: 125 seconds give "02:05" and 7500 give "125:00".
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QChar('0')).arg(seconds % 60, 2, 10, QChar('0'));
}

float ClampFloat(float value, float low, float high)
{
    if (value > high)
        return high;
    // Comparisons with NaN are false, so without the explicit test it would pass both limits and
    // be returned.
    if (std::isnan(value) || value < low)
        return low;
    return value;
}

void DeleteFilesInFolder(const QString &folder, const QString &mask)
{
    QDir dir(folder);
    // Hidden and system files must be asked for, as QDir otherwise leaves them out.
    const QStringList files = dir.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &f : files)
        QFile::remove(dir.filePath(f));
}

bool DeleteTempFolder()
{
    if (TempFolder.isEmpty() || DataFolder.isEmpty())
        return false;
    const QFileInfo temp(TempFolder);
    // The parent is compared by canonical path, so links or different spellings of the same data
    // folder still match.
    const QFileInfo data(DataFolder);
    // Only our own temp folder, never a link or a folder elsewhere.
    if (temp.isSymLink() || temp.fileName() != QLatin1String("temp") ||
        QFileInfo(temp.absolutePath()).canonicalFilePath() != data.canonicalFilePath()) {
        LogText(QStringLiteral("DeleteTempFolder"), QStringLiteral("refused: ") + TempFolder);
        return false;
    }
    // A folder that is already gone counts as deleted.
    if (!temp.exists())
        return true;
    if (!QDir(TempFolder).removeRecursively()) {
        LogText(QStringLiteral("Errore durante la cancellazione della directory: "), TempFolder);
        return false;
    }
    return true;
}

bool RunElevated(const QString &program, const QString &parameters, const QString &folder, int showMode)
{
    Q_UNUSED(showMode);
    // Quoted parameters stay together as one argument. True means the program started, not that it
    // finished well.
    return QProcess::startDetached(program, QProcess::splitCommand(parameters), folder);
}

qint64 LeadingWholeNumber(const QString &text, bool *found)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    qint64 value = 0;
    bool any = false;
    // Leaves room for one more digit without overflow. Once value reaches the bound, further
    // digits are read past but not added.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max() / 10 - 10;
    while (i < n && text.at(i) >= '0' && text.at(i) <= '9') {
        any = true;
        if (value < kMax)
            value = value * 10 + (text.at(i).unicode() - '0');
        ++i;
    }
    if (found)
        *found = any;
    return negative ? -value : value;
}
