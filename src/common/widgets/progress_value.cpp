#include "common/widgets/progress_value.h"

#include <QProgressBar>

#include <algorithm>

int ProgressFilledLength(const QProgressBar &bar, int value)
{
    const qint64 span = qint64(bar.maximum()) - bar.minimum();
    const int length = bar.orientation() == Qt::Horizontal ? bar.width() : bar.height();
    if (span <= 0 || length <= 0)
        return 0;
    const qint64 done = std::clamp<qint64>(qint64(value) - bar.minimum(), 0, span);
    return static_cast<int>(length * done / span);
}

void SetProgressValue(QProgressBar &bar, int value)
{
    const int before = bar.value();
    if (before == value)
        return;
    if (!bar.updatesEnabled()) {
        bar.setValue(value);
        return;
    }
    // With updates off the bar's own repaint does nothing; turning them on
    // again would ask for a paint of the whole bar, so the attribute is put
    // back by hand and the paint asked for only when it shows a change.
    bar.setAttribute(Qt::WA_UpdatesDisabled, true);
    bar.setValue(value);
    bar.setAttribute(Qt::WA_UpdatesDisabled, false);
    if (ProgressFilledLength(bar, bar.value()) != ProgressFilledLength(bar, before))
        bar.update();
}

void ShowProgressValue(QProgressBar &bar, int value)
{
    if (bar.isVisible() && ProgressFilledLength(bar, value) == ProgressFilledLength(bar, bar.value()))
        return;
    SetProgressValue(bar, value);
}
