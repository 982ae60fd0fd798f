#pragma once
// The layout of a window's button bar: one row while the bar is wide
// enough, more rows when it is not (LayOutBarFlow), so the bar never makes
// its window wider than the screen. Its minimum width is its widest button.
//
// Thread: UI thread.

#include <QLayout>
#include <QList>

class BarFlowLayout : public QLayout {
public:
    explicit BarFlowLayout(QWidget *parent = nullptr);
    ~BarFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the shown items out in `rect`; their places are set when `apply`.
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
};
