#include "karaoke/textformats/lrc_reader.h"

#include "common/log.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "karaoke/sidedata/text_file_reader.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr int kMinimumTextChars = 41;
// A line of this many characters or fewer holds no timed text.
constexpr int kShortestTimedLine = 8;
// Line 0 is the text before the first line break, so a song shows at most
// this many timed lines; later ones could not be drawn.
constexpr int kMaxLines = kLineTextCount - 1;
// Repeated tags times word stamps could multiply a small hostile file into
// billions of marks; no song comes near this.
constexpr size_t kMaxMarks = 100000;
// Minutes of more digits than this would not fit a song position anyway.
constexpr int kMaxMinuteDigits = 5;
// An offset beyond this would move every line out of any song.
constexpr qint64 kMaxOffsetMs = qint64(1) << 40;

constexpr qint64 kLastPosition = std::numeric_limits<quint32>::max();

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int digitAt(QStringView s, qsizetype i)
{
    return s[i].unicode() - '0';
}

// A time tag at s[at]: `open`, minutes (digits), ":", two digits of seconds
// below 60, optionally "." or ":" followed by a fraction of a second, then
// `close`. The fraction is a decimal one ("5" is 500 ms, "50" 500 ms, "505"
// 505 ms); digits past the milliseconds are ignored. Gives the time in ms
// and sets `next` just past the tag.
std::optional<qint64> readTimeTag(QStringView s, qsizetype at, QChar open, QChar close, qsizetype &next)
{
    qsizetype i = at;
    if (i >= s.size() || s[i] != open)
        return std::nullopt;
    ++i;
    qint64 minutes = 0;
    int minuteDigits = 0;
    for (; i < s.size() && isAsciiDigit(s[i]); ++i) {
        if (++minuteDigits > kMaxMinuteDigits)
            return std::nullopt;
        minutes = minutes * 10 + digitAt(s, i);
    }
    if (minuteDigits == 0 || i >= s.size() || s[i] != QLatin1Char(':'))
        return std::nullopt;
    ++i;
    if (i + 1 >= s.size() || !isAsciiDigit(s[i]) || !isAsciiDigit(s[i + 1]))
        return std::nullopt;
    const int seconds = digitAt(s, i) * 10 + digitAt(s, i + 1);
    if (seconds >= 60)
        return std::nullopt;
    i += 2;
    qint64 millis = 0;
    if (i < s.size() && (s[i] == QLatin1Char('.') || s[i] == QLatin1Char(':'))) {
        ++i;
        const qsizetype first = i;
        int scale = 100;
        for (; i < s.size() && isAsciiDigit(s[i]); ++i) {
            millis += digitAt(s, i) * scale;
            scale /= 10;
        }
        if (i == first)
            return std::nullopt;
    }
    if (i >= s.size() || s[i] != close)
        return std::nullopt;
    next = i + 1;
    return minutes * 60000 + seconds * 1000 + millis;
}

// The value of an "[offset:N]" tag in ms, in any letter case, N signed.
std::optional<qint64> readOffsetTag(QStringView line)
{
    const QStringView tag = line.trimmed();
    static const QLatin1String kOpen("[offset:");
    if (!tag.startsWith(kOpen, Qt::CaseInsensitive) || !tag.endsWith(QLatin1Char(']')))
        return std::nullopt;
    bool ok = false;
    const qint64 n = tag.sliced(kOpen.size(), tag.size() - kOpen.size() - 1).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::clamp(n, -kMaxOffsetMs, kMaxOffsetMs);
}

// A piece of a line sung from a word stamp on.
struct Syllable {
    qint64 stamp;
    QString text;
};

// One timed line as written: its tag times, the text before its first word
// stamp, the syllables after each stamp and the whole text shown.
struct TimedLine {
    std::vector<qint64> times;
    QString lead;
    std::vector<Syllable> syllables;
    QString text;

    // The tag time the word stamps were written against: the latest tag not
    // after the first stamp, else the first tag. A line with several tags
    // sings its words at the same distances from each of them.
    qint64 stampReference() const
    {
        if (syllables.empty())
            return times.front();
        const qint64 firstStamp = syllables.front().stamp;
        std::optional<qint64> best;
        for (qint64 t : times)
            if (t <= firstStamp && (!best || t > *best))
                best = t;
        return best.value_or(times.front());
    }
};

// The time tags at the start of a line (blanks between tags allowed), the
// word stamps "<mm:ss.xx>" inside it. Nothing when the line does not begin
// with a valid time tag.
std::optional<TimedLine> readTimedLine(QStringView line)
{
    TimedLine out;
    qsizetype i = 0;
    for (;;) {
        qsizetype next = 0;
        if (const std::optional<qint64> t = readTimeTag(line, i, QLatin1Char('['), QLatin1Char(']'), next)) {
            out.times.push_back(*t);
            i = next;
            continue;
        }
        if (out.times.empty())
            return std::nullopt;
        qsizetype j = i;
        while (j < line.size() && (line[j] == QLatin1Char(' ') || line[j] == QLatin1Char('\t')))
            ++j;
        if (j == i || !readTimeTag(line, j, QLatin1Char('['), QLatin1Char(']'), next))
            break;
        i = j;
    }

    QString *piece = &out.lead;
    qsizetype from = i;
    for (qsizetype k = i; k < line.size(); ++k) {
        if (line[k] != QLatin1Char('<'))
            continue;
        qsizetype next = 0;
        const std::optional<qint64> stamp = readTimeTag(line, k, QLatin1Char('<'), QLatin1Char('>'), next);
        if (!stamp)
            continue;
        piece->append(line.sliced(from, k - from));
        out.syllables.push_back(Syllable{*stamp, QString()});
        piece = &out.syllables.back().text;
        from = next;
        k = next - 1;
    }
    piece->append(line.sliced(from));

    out.text = out.lead;
    for (const Syllable &s : out.syllables)
        out.text += s.text;
    return out;
}

// One showing of a line: a line with several tags is shown at each time.
struct Showing {
    qint64 time;
    size_t line;
};

quint32 songPosition(qint64 writtenTime, qint64 offset)
{
    return quint32(std::clamp(writtenTime - offset, qint64(0), kLastPosition));
}

// The marks of one showing starting at `start`: a line feed followed by the
// text before the first word stamp, then one mark per stamped syllable. A
// syllable's time never goes back, nor past `limit` (where the next line
// starts), so the marks stay in time order and each line's words are sung on
// that line. A first syllable sung as the line starts shares the line's mark.
void appendShowing(std::vector<AUDIO_MARK> &marks, const TimedLine &line, qint64 writtenTime, qint64 offset,
                   quint32 start, quint32 limit)
{
    marks.push_back(AUDIO_MARK{start, QLatin1Char('\n') + line.lead});
    bool bareLineMark = line.lead.isEmpty();
    const qint64 reference = line.stampReference();
    quint32 last = start;
    for (const Syllable &s : line.syllables) {
        if (s.text.isEmpty())
            continue;
        const quint32 at = std::clamp(songPosition(writtenTime + (s.stamp - reference), offset), last, limit);
        if (bareLineMark && at == start)
            marks.back().text += s.text;
        else
            marks.push_back(AUDIO_MARK{at, s.text});
        bareLineMark = false;
        last = at;
    }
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

int LoadLrcSideFile(LyricModel &model, const QString &songFile)
{
    const QString side = FindLrcSideFile(songFile);
    if (side.isEmpty())
        return 0;
    return ParseTimedLyricLines(model, side, true) ? 1 : 0;
}

bool ParseTimedLyricLines(LyricModel &model, const QString &source, bool isLrcFile, int *lineCount)
{
    int CurrentLine = 0;
    if (lineCount)
        *lineCount = 0;
    model.AudioMarks.clear();
    const QString text = isLrcFile ? ReadTextFileAutoEncoding(source) : source;
    if (text.size() < kMinimumTextChars)
        return false;
    LogText(QStringLiteral("ParseTimedLyricLines"), text);

    QStringList rawLines = text.split(QLatin1Char('\r'));
    if (rawLines.size() < 2)
        rawLines = text.split(QLatin1Char('\n'));

    std::vector<TimedLine> lines;
    std::vector<Showing> showings;
    qint64 offset = 0;
    for (QString &raw : rawLines) {
        raw.remove(QLatin1Char('\n'));
        if (raw.size() <= kShortestTimedLine)
            continue;
        // Whatever precedes the first tag (blanks, a stray byte-order mark)
        // is not part of the line.
        const qsizetype bracket = raw.indexOf(QLatin1Char('['));
        if (bracket < 0)
            continue;
        const QStringView line = QStringView(raw).sliced(bracket);
        if (const std::optional<qint64> n = readOffsetTag(line)) {
            offset = *n;
            continue;
        }
        std::optional<TimedLine> timed = readTimedLine(line);
        if (!timed)
            continue; // an information tag such as [ar:...], or a time that is none
        for (qint64 t : timed->times)
            showings.push_back(Showing{t, lines.size()});
        lines.push_back(std::move(*timed));
    }
    if (offset != 0)
        LogText(QStringLiteral("LRC offset"), QString::number(offset));

    // Lines in time order; lines of the same time keep the file's order.
    std::stable_sort(showings.begin(), showings.end(),
                     [](const Showing &a, const Showing &b) { return a.time < b.time; });
    std::vector<AUDIO_MARK> marks;
    for (size_t k = 0; k < showings.size() && CurrentLine < kMaxLines; ++k) {
        const TimedLine &line = lines[showings[k].line];
        if (marks.size() + 1 + line.syllables.size() > kMaxMarks)
            break;
        const quint32 start = songPosition(showings[k].time, offset);
        const quint32 limit =
            k + 1 < showings.size() ? songPosition(showings[k + 1].time, offset) : quint32(kLastPosition);
        appendShowing(marks, line, showings[k].time, offset, start, limit);
        ++CurrentLine;
        model.LineTexts.set(CurrentLine, line.text);
    }
    model.AudioMarks = std::move(marks);
    if (lineCount)
        *lineCount = CurrentLine;
    return true;
}
