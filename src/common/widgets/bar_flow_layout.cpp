/*
 * Answers Qt's size questions for a row of items and places them. Measuring and placing both go
 * through place(), which gathers the items that are not empty, gets their rectangles from
 * LayOutBarFlow and applies them only when asked, so heightForWidth and setGeometry agree for the
 * same width. The layout owns its items until takeAt hands one out.
 */
#include "common/widgets/bar_flow_layout.h"

#include "common/bar_flow.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace {

// A push button asks for a style's least button width even for "+"; packed
// by the width of its text it leaves room for more buttons on a row.
int compactWidth(const QLayoutItem *item, int hint)
{
    const auto *button = qobject_cast<const QPushButton *>(item->widget());
    if (!button || !button->icon().isNull())
        return hint;
    const QFontMetrics fm(button->font());
    // The text's advance plus two average characters and 8 pixels: a "+" 9 wide with characters
    // averaging 7 gives 9 + 14 + 8 = 31, which replaces a style hint of 80.
    const int text = fm.horizontalAdvance(button->text()) + 2 * fm.averageCharWidth() + 8;
    return std::max(std::min(hint, text), button->minimumWidth());
}

} // namespace

BarFlowLayout::BarFlowLayout(QWidget *parent) : QLayout(parent)
{
    setSpacing(4);
}

BarFlowLayout::~BarFlowLayout()
{
    // takeAt answers null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void BarFlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

int BarFlowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem *BarFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *BarFlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations BarFlowLayout::expandingDirections() const
{
    return {};
}

bool BarFlowLayout::hasHeightForWidth() const
{
    return true;
}

int BarFlowLayout::heightForWidth(int width) const
{
    // A dry run: no item moves, and the result includes the margins.
    return place(QRect(0, 0, width, 0), false);
}

QSize BarFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize BarFlowLayout::sizeHint() const
{
    // One row: the width of every button side by side.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    // Gaps lie only between shown items: three items at spacing 4 add 8, and the max keeps a bar
    // with none shown from going negative.
    width += std::max(0, shown - 1) * spacing();
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void BarFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int BarFlowLayout::place(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    std::vector<BarFlowItem> flow;
    std::vector<QLayoutItem *> shown;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
        const int max = item->maximumSize().width();
        // An item without a maximum width passes 0 for it. The style's full width goes along
        // beside the compact one.
        flow.push_back(BarFlowItem{compactWidth(item, hint.width()), hint.height(),
                                   max >= QWIDGETSIZE_MAX ? 0 : max, hint.width()});
        shown.push_back(item);
    }
    const BarFlowResult r = LayOutBarFlow(flow, area.x(), area.y(), area.width(), spacing());
    // flow and shown were filled in step, so r.rects[i] belongs to shown[i].
    if (apply)
        for (size_t i = 0; i < shown.size(); ++i)
            shown[i]->setGeometry(r.rects[i]);
    const QMargins m = contentsMargins();
    return r.height + m.top() + m.bottom();
}
