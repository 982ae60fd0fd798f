// The window placer on real windows: a window the program hides and shows
// again comes back where it was, even when something placed it elsewhere
// while it was hidden (a window manager does so when it maps the window
// again).

#include "shell/widgets/window_placer.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowPlacerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main_ = std::make_unique<QWidget>();
        main_->setObjectName(QStringLiteral("PlacerMain"));
        main_->resize(400, 300);
        transport_ = new QWidget(main_.get());
        transport_->setGeometry(0, 270, 400, 30);
        placer_ = new WindowPlacer(main_.get(), transport_);
        qApp->installEventFilter(placer_);
    }

    void TearDown() override
    {
        qApp->removeEventFilter(placer_);
        main_.reset();
    }

    // As on X11: the window is off the screen before its hide event arrives.
    static void hideLikeTheWindowSystem(QWidget *w)
    {
        w->setAttribute(Qt::WA_Mapped, false);
        w->hide();
    }

    void showAt(QWidget *w, QPoint at)
    {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        w->move(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->pos() == at; }));
    }

    std::unique_ptr<QWidget> main_;
    QWidget *transport_ = nullptr;
    WindowPlacer *placer_ = nullptr;
};

TEST_F(WindowPlacerTest, TheMainWindowComesBackWhereItWasAfterBeingPlacedElsewhereWhileHidden)
{
    showAt(main_.get(), QPoint(200, 150));
    hideLikeTheWindowSystem(main_.get());
    main_->move(520, 410);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return main_->pos() == QPoint(200, 150); }))
        << main_->pos().x() << "," << main_->pos().y();
    EXPECT_EQ(main_->size(), QSize(400, 300));
}

TEST_F(WindowPlacerTest, AToolWindowComesBackWhereTheUserLeftIt)
{
    showAt(main_.get(), QPoint(0, 0));
    QWidget tool(main_.get(), Qt::Window);
    tool.setObjectName(QStringLiteral("PlacerTool"));
    tool.resize(200, 100);
    showAt(&tool, QPoint(300, 40));
    hideLikeTheWindowSystem(&tool);
    tool.move(10, 500);
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tool.pos() == QPoint(300, 40); }))
        << tool.pos().x() << "," << tool.pos().y();
}

TEST_F(WindowPlacerTest, AToolWindowThatPlacedItselfOverTheTransportButtonsGoesBesideThem)
{
    showAt(main_.get(), QPoint(0, 0));
    QWidget tool(main_.get(), Qt::Window);
    tool.setObjectName(QStringLiteral("PlacerBrowser"));
    tool.resize(200, 100);
    tool.move(100, 220); // centred on the main window, over its bottom bar
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    const QRect transport(transport_->mapToGlobal(QPoint(0, 0)), transport_->size());
    EXPECT_FALSE(tool.frameGeometry().intersects(transport));
    EXPECT_EQ(tool.size(), QSize(200, 100));
}

} // namespace
