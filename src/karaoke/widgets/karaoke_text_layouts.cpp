/*
 * Finds a laid-out line by text, pixel size and bold flag, or shapes it once and stores it.
 */
#include "karaoke/widgets/karaoke_text_layouts.h"

#include <QTextLine>
#include <QTextOption>

const QTextLayout &KaraokeTextLayouts::line(const QString &text, int pixelSize, bool bold, const QFont &font)
{
    auto key = std::make_tuple(text, pixelSize, bold);
    if (const auto found = lines_.find(key); found != lines_.end())
        return *found->second;
    // The 65th different line destroys the 64 layouts held, so a reference returned earlier must
    // not be kept across calls.
    if (lines_.size() >= kMaxLines)
        lines_.clear();
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    ++laidOut_;
    return *lines_.emplace(std::move(key), std::move(layout)).first->second;
}
