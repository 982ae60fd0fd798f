/*
 * Shows the function keys as a grid of labels that act as buttons. showLabels brings text, colour
 * and enabled state up to date, and the panel, as event filter of its labels, turns a left click
 * into keyClicked with the key's number.
 */
#include "shell/widgets/fn_panel_widget.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

FnPanelWidget::FnPanelWidget(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelGridFn"));
    setStyleSheet(QStringLiteral("#PanelGridFn { background-color: rgba(0,0,0,200); border-radius: 6px; }"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    // Six keys to a row: i = 7 goes to row 1, column 1, as ButtFN8 with Tag 8, the number a click
    // reports.
    for (int i = 0; i < kFnKeyCount; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("ButtFN") + QString::number(i + 1));
        l->setProperty("Tag", i + 1);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setMinimumSize(90, 36);
        l->installEventFilter(this);
        grid->addWidget(l, i / 6, i % 6);
        labels_[static_cast<size_t>(i)] = l;
    }
}

void FnPanelWidget::showLabels(const std::array<FnKeyLabel, kFnKeyCount> &labels)
{
    for (int i = 0; i < kFnKeyCount; ++i) {
        const FnKeyLabel &k = labels[static_cast<size_t>(i)];
        QLabel *l = labels_[static_cast<size_t>(i)];
        // The colour's own alpha is multiplied by the opacity and halved for a disabled key: 1.0
        // at opacity 0.8 gives 0.4. HexArgb below carries that alpha into the style.
        QColor c = QColor::fromRgba(k.colour);
        c.setAlphaF(static_cast<float>(c.alphaF() * k.opacity * (k.enabled ? 1.0 : 0.5)));
        const QString style =
            QStringLiteral("color: %1; border: 1px solid rgba(255,255,255,60); border-radius: 4px;")
                .arg(c.name(QColor::HexArgb));
        if (l->text() != k.text)
            l->setText(k.text);
        // Setting a style sheet makes Qt restyle the label even if nothing changed, so equal
        // values are skipped.
        if (l->styleSheet() != style)
            l->setStyleSheet(style);
        l->setEnabled(k.enabled);
    }
}

bool FnPanelWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *l = qobject_cast<QLabel *>(watched);
        if (l && l->isEnabled() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            emit keyClicked(l->property("Tag").toInt());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Moving onto a label inside the panel sends the panel no leave event, so hovered_ stays true
// there.
void FnPanelWidget::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    QFrame::enterEvent(event);
}

void FnPanelWidget::leaveEvent(QEvent *event)
{
    hovered_ = false;
    QFrame::leaveEvent(event);
}
