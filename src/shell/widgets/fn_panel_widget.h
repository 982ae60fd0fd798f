#pragma once
// The function-key panel PanelGridFn: eighteen key labels (ButtFN1 to
// ButtFN18, Tags 1 to 18) in three rows, showing what FnPanel says and
// reporting clicks and whether the pointer is over it.
//
// Thread: UI thread.

#include "shell/mainwindow/fn_panel.h"

#include <QFrame>

#include <array>

class QLabel;

class FnPanelWidget : public QFrame {
    Q_OBJECT
public:
    explicit FnPanelWidget(QWidget *parent = nullptr);
    void showLabels(const std::array<FnKeyLabel, kFnKeyCount> &labels);
    bool hovered() const { return hovered_; }
    QLabel *keyLabel(int index) const { return labels_[static_cast<size_t>(index)]; }

signals:
    void keyClicked(int tag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::array<QLabel *, kFnKeyCount> labels_{};
    bool hovered_ = false;
};
