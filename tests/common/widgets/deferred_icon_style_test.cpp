#include "common/widgets/deferred_icon_style.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Qt's Fusion style, counting the standard icons asked of it.
class CountingStyle : public QProxyStyle {
public:
    explicit CountingStyle(std::map<int, int> &asked)
        : QProxyStyle(QStyleFactory::create("Fusion")), asked_(asked)
    {
    }
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        ++asked_[which];
        return QProxyStyle::standardIcon(which, option, widget);
    }

private:
    std::map<int, int> &asked_;
};

// The icons a menu bar, a line edit with a clear button and a media button
// ask for while they are made.
int madeAtConstructionAsked(std::map<int, int> &asked)
{
    return asked[QStyle::SP_ToolBarHorizontalExtensionButton] +
           asked[QStyle::SP_ToolBarVerticalExtensionButton] + asked[QStyle::SP_LineEditClearButton] +
           asked[QStyle::SP_MediaPlay];
}

QImage image(const QIcon &icon, int size, QIcon::Mode mode)
{
    return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A main window with a menu bar, a search box with a clear button and a
// media button is made and shown without the base style reading one of the
// deferred icons; each is read once, when first drawn, and gives the pixels
// the base style's own icon gives.
TEST(DeferredIconStyle, ReadsAStandardIconWhenFirstDrawnAndDrawsItAsTheBaseStyle)
{
    std::map<int, int> asked;
    QApplication::setStyle(new DeferredIconStyle(new CountingStyle(asked)));
    {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("File"));
        auto *search = new QLineEdit(&window);
        search->setClearButtonEnabled(true);
        window.setCentralWidget(search);
        auto *play = new QToolButton(&window);
        play->setIcon(window.style()->standardIcon(QStyle::SP_MediaPlay));
        play->hide();
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(madeAtConstructionAsked(asked), 0);
        // The clear button shows with text, and draws its icon.
        search->setText(QStringLiteral("x"));
        window.grab();
        EXPECT_EQ(asked[QStyle::SP_LineEditClearButton], 1);
    }

    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    for (const auto which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaSkipBackward,
          QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward, QStyle::SP_TrashIcon,
          QStyle::SP_DirIcon}) {
        SCOPED_TRACE(which);
        ASSERT_TRUE(DeferredIconStyle::defers(which));
        asked.clear();
        const QIcon deferred = QApplication::style()->standardIcon(which);
        const QIcon copy = deferred; // shares the stand-in
        EXPECT_FALSE(deferred.isNull());
        EXPECT_EQ(asked[which], 0);
        const QIcon own = fusion->standardIcon(which);
        for (const int size : {16, 24, 32})
            for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                EXPECT_EQ(image(deferred, size, mode), image(own, size, mode)) << size << " " << mode;
                EXPECT_EQ(deferred.actualSize(QSize(size, size), mode),
                          own.actualSize(QSize(size, size), mode));
            }
        EXPECT_EQ(deferred.availableSizes(), own.availableSizes());
        EXPECT_EQ(image(copy, 16, QIcon::Normal), image(own, 16, QIcon::Normal));
        EXPECT_EQ(asked[which], 1);
    }
    // A standard icon not deferred is asked of the base style at once.
    asked.clear();
    EXPECT_FALSE(DeferredIconStyle::defers(QStyle::SP_MessageBoxWarning));
    QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    EXPECT_EQ(asked[QStyle::SP_MessageBoxWarning], 1);
}

} // namespace
