#pragma once
// The application's style, with the standard icons that windows ask for while
// they are made but seldom draw made at their first use. Qt's own styles read
// a standard icon from a PNG file in Qt's resources, and reading a file whose
// format is not given asks every image-format plugin whether it reads it:
// the first one loads them all (SVG, GIF, ICO and JPEG, with the libraries
// they need). The menu bar asks for its overflow button's icon while it is
// made, so a plain main window loaded them before it showed. Here such an
// icon asks the base style for the real one when it is first drawn or
// measured; an icon never drawn loads nothing, and one drawn looks as the
// base style draws it.
//
// Threads: the UI thread, like every style.

#include <QProxyStyle>

class DeferredIconStyle : public QProxyStyle {
public:
    // Over the style the desktop picks (or the one -style names).
    DeferredIconStyle();
    // Over `base`, which it takes.
    explicit DeferredIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

    // Whether a standard icon is made at its first use (those asked for while
    // the main window is made and shown only in some states).
    static bool defers(StandardPixmap standardIcon);
};
