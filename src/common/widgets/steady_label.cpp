#include "common/widgets/steady_label.h"

#include <QLabel>

#include <algorithm>

bool IsSteadyLabel(const QLabel &label)
{
    return label.minimumSize() == label.maximumSize();
}

void SetSteadyLabelText(QLabel &label, const QString &text)
{
    const bool steady = IsSteadyLabel(label);
    if (label.text() == text) {
        if (steady)
            return; // held at a size its text fitted
    } else {
        label.setText(text); // held: a repaint, no layout
    }
    const QSize hint = label.sizeHint();
    if (steady && hint.width() <= label.minimumWidth() && hint.height() <= label.minimumHeight())
        return;
    // The layout centres a label lower than its row, and the text is centred
    // in the label: it stays where it was drawn before.
    const int width = steady ? std::max(label.minimumWidth(), hint.width()) : hint.width();
    const int height = steady ? std::max(label.minimumHeight(), hint.height()) : hint.height();
    label.setFixedSize(width, height);
}

void ReleaseSteadyLabel(QLabel &label)
{
    if (!IsSteadyLabel(label))
        return;
    label.setMinimumSize(0, 0);
    label.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A label's size hint takes in its minimum size, and it is measured
    // again only when the text changes: the held size would stay.
    const QString text = label.text();
    label.clear();
    label.setText(text);
}
