#include "karaoke/textformats/lrc_reader.h"

#include "common/log.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "karaoke/sidedata/text_file_reader.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace {

constexpr int kMinimumTextChars = 41;

// A two-character time field: decimal digits only.
std::optional<int> timeField(const QString &line, int from)
{
    const QString f = line.mid(from, 2);
    if (f.isEmpty())
        return std::nullopt;
    for (QChar c : f)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return std::nullopt;
    return f.toInt();
}

bool isDigitAt(const QString &s, int i)
{
    return i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9');
}

bool isCharAt(const QString &s, int i, QChar c)
{
    return i < s.size() && s.at(i) == c;
}

} // namespace

bool IsNumeric(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.startsWith(QLatin1Char('0')) && t != QLatin1String("0"))
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString FindLrcSideFile(const QString &songFile)
{
    if (songFile.size() < 3)
        return QString();
    const QFileInfo fi(songFile.left(songFile.size() - 3) + QStringLiteral("lrc"));
    return FindFileInFolder(fi.absolutePath(), fi.fileName());
}

int LoadLrcSideFile()
{
    const QString side = FindLrcSideFile(CurrentMedia.filename);
    if (side.isEmpty())
        return 0;
    return ParseTimedLyricLines(side, true) ? 1 : 0;
}

bool ParseTimedLyricLines(const QString &source, bool isLrcFile)
{
    CurrentLine = 0;
    AudioMarks.clear();
    const QString text = isLrcFile ? ReadTextFileAutoEncoding(source) : source;
    if (text.size() < kMinimumTextChars)
        return false;
    LogText(QStringLiteral("ParseTimedLyricLines"), text);

    QStringList lines = text.split(QLatin1Char('\r'));
    if (lines.size() < 2)
        lines = text.split(QLatin1Char('\n'));
    AudioMarks.assign(size_t(lines.size()), AUDIO_MARK());

    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        line.remove(QLatin1Char('\n'));
        if (line.size() <= 8)
            continue;
        const qsizetype bracket = line.indexOf(QLatin1Char('['));
        if (bracket > 0)
            line.remove(0, bracket);
        // 1-based positions 2-3 and 5-6 hold minutes and seconds.
        const std::optional<int> minutes = timeField(line, 1);
        const std::optional<int> seconds = timeField(line, 4);
        if (!minutes || !seconds)
            continue; // an information tag such as [ar:...]
        const quint32 time = quint32(*minutes) * 60000u + quint32(*seconds) * 1000u;
        QString rest = line.mid(7);
        if (LOG_ON) {
            LogBool(QStringLiteral("IsNumeric(Leftstr(tempLine, 1)"), isDigitAt(rest, 0));
            LogBool(QStringLiteral("Midstr(tempLine, 3, 1) = ]"), isCharAt(rest, 2, QLatin1Char(']')));
            LogBool(QStringLiteral("MidStr(tempLine, 4, 1) = ]"), isCharAt(rest, 3, QLatin1Char(']')));
        }
        if (isDigitAt(rest, 0) && isCharAt(rest, 2, QLatin1Char(']')))
            rest.remove(0, 3);
        else if (isDigitAt(rest, 0) && isCharAt(rest, 3, QLatin1Char(']')))
            rest.remove(0, 4);
        AudioMarks[size_t(i)] = AUDIO_MARK{time, QLatin1Char('\n') + rest};
        ++CurrentLine;
        LineTexts.set(CurrentLine, rest);
    }
    return true;
}
