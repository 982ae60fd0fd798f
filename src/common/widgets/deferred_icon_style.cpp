#include "common/widgets/deferred_icon_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include <variant>

namespace {

// Stands in for a standard icon of `base` until something needs its pixels.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle *base, QStyle::StandardPixmap which, const QStyleOption *option,
                         const QWidget *widget)
        : base_(base), which_(which), option_(keep(option)), widget_(const_cast<QWidget *>(widget))
    {
    }

    // The option as the base style will read it: none, a plain one or a
    // frame's (QStyleOption's destructor is not virtual: kept by value).
    using KeptOption = std::variant<std::monostate, QStyleOption, QStyleOptionFrame>;
    static KeptOption keep(const QStyleOption *option)
    {
        if (!option)
            return {};
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option))
            return *frame;
        return *option;
    }
    const QStyleOption *kept() const
    {
        if (const auto *frame = std::get_if<QStyleOptionFrame>(&option_))
            return frame;
        return std::get_if<QStyleOption>(&option_);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The outer icon has already fitted `rect` to actualSize(), which is
        // the real icon's: the real one paints it whole.
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // `size` is in device pixels already: the real icon's own engine is
        // asked for the same size.
        return real().pixmap(size, 1.0, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return real().availableSizes(mode, state);
    }

    QString iconName() override { return real().name(); }

    // The deferred icons are among those every Qt style has: not null, and
    // saying so loads nothing.
    bool isNull() override { return made_ ? real_.isNull() : false; }

    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }

    QIconEngine *clone() const override { return new DeferredStandardIcon(*this); }

private:
    const QIcon &real()
    {
        if (!made_) {
            made_ = true;
            if (base_)
                real_ = base_->standardIcon(which_, kept(), widget_.data());
        }
        return real_;
    }

    QPointer<QStyle> base_;
    QStyle::StandardPixmap which_;
    KeptOption option_;
    QPointer<QWidget> widget_; // only read
    bool made_ = false;
    QIcon real_;
};

} // namespace

DeferredIconStyle::DeferredIconStyle() = default;

DeferredIconStyle::DeferredIconStyle(QStyle *base) : QProxyStyle(base) {}

bool DeferredIconStyle::defers(StandardPixmap standardIcon)
{
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton:
    case SP_MediaPlay:
    case SP_MediaPause:
    case SP_MediaSkipBackward:
    case SP_MediaSeekBackward:
    case SP_MediaSeekForward:
    case SP_TrashIcon:
    case SP_LineEditClearButton:
    case SP_DirIcon:
        return true;
    default:
        return false;
    }
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                      const QWidget *widget) const
{
    // A plain or a frame's option (a line edit's, for its clear button) is
    // kept for later; another kind is used now.
    const bool keptOption = !option || option->type == QStyleOption::SO_Default ||
                            qstyleoption_cast<const QStyleOptionFrame *>(option) != nullptr;
    if (!keptOption || !defers(standardIcon))
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    return QIcon(new DeferredStandardIcon(baseStyle(), standardIcon, option, widget));
}
