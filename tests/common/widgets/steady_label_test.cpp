// A steady label's new text repaints the label and lays nothing out: its
// window's layout is not asked again; it grows for a wider text, never
// shrinks while held, and takes its text's own size once released.

#include "common/widgets/steady_label.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts the layout requests and paints a widget gets.
class EventCounter : public QObject {
public:
    int layouts = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        layouts += event->type() == QEvent::LayoutRequest;
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

class SteadyLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *row = new QHBoxLayout(&window);
        row->addWidget(new QLabel(QStringLiteral("Current"), &window));
        label = new QLabel(QStringLiteral("-"), &window);
        row->addWidget(label);
        row->addWidget(new QWidget(&window), 1);
        window.resize(400, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }
    // The window's layout requests and the label's paints while `step` runs
    // and the events it posted are handled.
    template <typename F> std::pair<int, int> count(F step)
    {
        EventCounter onWindow, onLabel;
        window.installEventFilter(&onWindow);
        label->installEventFilter(&onLabel);
        step();
        QApplication::processEvents();
        window.removeEventFilter(&onWindow);
        label->removeEventFilter(&onLabel);
        return {onWindow.layouts, onLabel.paints};
    }

    QWidget window;
    QLabel *label = nullptr;
};

TEST_F(SteadyLabelTest, NewTextsRepaintTheLabelAndLayNothingOut)
{
    // Held once at a wide text: one layout.
    SetSteadyLabelText(*label, QStringLiteral("88:88"));
    QApplication::processEvents();
    ASSERT_TRUE(IsSteadyLabel(*label));
    for (const char *text : {"1:2", "1:3", "1:4", "2:1", "1:1"}) {
        const auto [layouts, paints] = count([&] { SetSteadyLabelText(*label, QString::fromLatin1(text)); });
        EXPECT_EQ(layouts, 0) << text;
        EXPECT_GE(paints, 1) << text;
        EXPECT_EQ(label->text(), QString::fromLatin1(text));
    }
}

TEST_F(SteadyLabelTest, GrowsForAWiderTextAndNeverShrinksUntilReleased)
{
    SetSteadyLabelText(*label, QStringLiteral("9:4"));
    const int narrow = label->minimumWidth();
    EXPECT_EQ(narrow, label->sizeHint().width());

    const auto [layouts, paints] = count([&] { SetSteadyLabelText(*label, QStringLiteral("10:1")); });
    EXPECT_GE(layouts, 1);
    const int wide = label->minimumWidth();
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(label->width(), wide); // laid out at its new size: nothing cut

    SetSteadyLabelText(*label, QStringLiteral("1:1"));
    QApplication::processEvents();
    EXPECT_EQ(label->width(), wide);
    EXPECT_TRUE(IsSteadyLabel(*label));

    ReleaseSteadyLabel(*label);
    QApplication::processEvents();
    EXPECT_FALSE(IsSteadyLabel(*label));
    EXPECT_EQ(label->width(), label->sizeHint().width());
    EXPECT_LT(label->width(), wide);
}

} // namespace
