/*
 * Turns a count of sung characters into an offset in the line, moved back to the start of any
 * grapheme it would cut.
 */
#include "karaoke/screen/sung_split.h"

#include <QTextBoundaryFinder>

#include <algorithm>

int SnapToGraphemeBoundary(const QString &text, int count)
{
    const int length = static_cast<int>(text.size());
    count = std::clamp(count, 0, length);
    if (count == 0 || count == length)
        return count;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(count);
    if (finder.isAtBoundary())
        return count;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : static_cast<int>(previous);
}

int SungCharCount(const QString &line, const QString &sung)
{
    qsizetype count = sung.size();
    // The sung text may hold line breaks: "ab", CR, LF, "c" has 5 characters but counts as 3.
    for (const QChar c : sung) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            --count;
    }
    return SnapToGraphemeBoundary(line, static_cast<int>(count));
}
