// Where the program's windows go, as plain functions of the screens and the
// window sizes: the four screen sizes a host meets (1600x1000, 1366x768,
// 1280x720, 1024x700), a window larger than its screen, a place remembered
// off a screen that is now smaller, the transport bar kept free, and the
// karaoke monitor on a second screen. Button bars wrap instead of widening
// their window, and a button wider than the bar gets the whole bar.

#include "common/bar_flow.h"
#include "shell/mainwindow/window_placement.h"
#include "shell/widgets/browser_import_panel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Screen {
    const char *name;
    QRect area;
};

const Screen kScreens[] = {
    {"1600x1000", QRect(0, 0, 1600, 1000)},
    {"1366x768", QRect(0, 0, 1366, 768)},
    {"1280x720", QRect(0, 0, 1280, 720)},
    {"1024x700", QRect(0, 0, 1024, 700)},
};

// The main window filling the screen, its transport bar along the bottom.
QRect transportBarOf(const QRect &screen)
{
    return QRect(screen.left(), screen.bottom() - 63, screen.width(), 64);
}

TEST(WindowPlacement, ToolWindowsStayOnTheScreenAndOffTheTransportBar)
{
    // The tool windows' sizes: PDF, monitor, background songs, song
    // settings, events, editor.
    const QSize sizes[] = {QSize(601, 752), QSize(800, 600), QSize(460, 560),
                           QSize(620, 640), QSize(820, 560), QSize(1200, 682)};
    for (const Screen &s : kScreens) {
        for (const QSize &size : sizes) {
            ToolWindowRequest r;
            r.screens = {s.area};
            r.transport = transportBarOf(s.area);
            r.size = size;
            r.minimum = QSize(300, 200);
            const QRect placed = PlaceToolWindow(r);
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            EXPECT_TRUE(s.area.contains(placed)) << placed.x() << "," << placed.y();
            EXPECT_FALSE(placed.intersects(r.transport));
            // Shrunk only where the screen above the bar is smaller.
            EXPECT_EQ(placed.width(), std::min(size.width(), s.area.width()));
            EXPECT_EQ(placed.height(), std::min(size.height(), s.area.height() - 64));
        }
    }
}

TEST(WindowPlacement, AWindowComesBackWhereItWasInsideTheScreen)
{
    struct Row {
        const char *name;
        QRect remembered;
        QRect screen;
        QRect expected;
    };
    const Row rows[] = {
        {"where it was", QRect(145, 100, 800, 500), QRect(0, 0, 1600, 1000), QRect(145, 100, 800, 500)},
        {"bottom below the screen", QRect(2, 315, 1366, 740), QRect(0, 0, 1600, 1000),
         QRect(2, 260, 1366, 740)},
        {"wider and taller than the screen", QRect(-20, -30, 1700, 1100), QRect(0, 0, 1024, 700),
         QRect(0, 0, 1024, 700)},
        {"right of a smaller screen", QRect(1400, 900, 300, 200), QRect(0, 0, 1280, 720),
         QRect(980, 520, 300, 200)},
    };
    for (const Row &row : rows) {
        ToolWindowRequest r;
        r.screens = {row.screen};
        r.size = row.remembered.size();
        r.remembered = row.remembered;
        // A remembered place keeps to itself even over the bar.
        r.transport = transportBarOf(row.screen);
        EXPECT_EQ(PlaceToolWindow(r), row.expected) << row.name;
        EXPECT_EQ(FitRectInScreen(row.remembered, row.screen), row.expected) << row.name;
    }
}

TEST(WindowPlacement, TheMonitorTakesASecondScreenWhenThereIsOne)
{
    ToolWindowRequest r;
    r.screens = {QRect(0, 0, 1366, 768), QRect(1366, 0, 1024, 700)};
    r.mainScreen = 0;
    r.transport = transportBarOf(r.screens[0]);
    r.size = QSize(800, 1000);
    r.ownScreen = true;
    const QRect placed = PlaceToolWindow(r);
    EXPECT_TRUE(r.screens[1].contains(placed));
    EXPECT_EQ(placed.size(), QSize(800, 700));

    // The main window on the second screen: the monitor takes the first.
    r.mainScreen = 1;
    EXPECT_TRUE(r.screens[0].contains(PlaceToolWindow(r)));

    // One screen: beside the bar like any tool window.
    r.screens = {QRect(0, 0, 1024, 700)};
    r.mainScreen = 0;
    r.transport = transportBarOf(r.screens[0]);
    const QRect alone = PlaceToolWindow(r);
    EXPECT_TRUE(r.screens[0].contains(alone));
    EXPECT_FALSE(alone.intersects(r.transport));
}

TEST(WindowPlacement, ARememberedPlaceOnAScreenNowGoneMovesToTheMainScreen)
{
    ToolWindowRequest r;
    r.screens = {QRect(0, 0, 1280, 720)};
    r.size = QSize(400, 300);
    r.remembered = QRect(2000, 100, 400, 300);
    const QRect placed = PlaceToolWindow(r);
    EXPECT_TRUE(r.screens[0].contains(placed));
    EXPECT_EQ(placed.size(), QSize(400, 300));
    EXPECT_EQ(ScreenHolding({QRect(0, 0, 100, 100), QRect(100, 0, 100, 100)}, QRect(90, 0, 50, 10), 0), 1);
}

TEST(WindowPlacement, TooLittleRoomBesideTheBarStillKeepsTheWindowOnTheScreen)
{
    // A bar covering nearly the whole screen and a window that cannot
    // shrink: it goes over the bar, but inside the screen.
    ToolWindowRequest r;
    r.screens = {QRect(0, 0, 1024, 700)};
    r.transport = QRect(0, 50, 1024, 600);
    r.size = QSize(500, 400);
    r.minimum = QSize(500, 400);
    EXPECT_TRUE(r.screens[0].contains(PlaceToolWindow(r)));
}

TEST(BarFlow, ButtonsWrapInsteadOfWideningTheBar)
{
    // Fourteen buttons of the extended bar, 1,597 pixels in one row.
    std::vector<BarFlowItem> items(14, BarFlowItem{110, 30, 0});
    for (const int width : {1600, 1366, 1280, 1024, 300}) {
        const BarFlowResult r = LayOutBarFlow(items, 4, 2, width - 8, 4);
        int rows = 0;
        int lastTop = -1;
        for (const QRect &rect : r.rects) {
            EXPECT_GE(rect.left(), 4) << width;
            EXPECT_LE(rect.right(), width - 5) << width;
            EXPECT_GE(rect.width(), 110) << width;
            if (rect.top() != lastTop) {
                ++rows;
                lastTop = rect.top();
            }
        }
        const int perRow = std::max(1, (width - 8 + 4) / 114);
        EXPECT_EQ(rows, (14 + perRow - 1) / perRow) << width;
        EXPECT_EQ(r.height, rows * 30 + (rows - 1) * 4) << width;
    }
}

TEST(BarFlow, SpareWidthIsSharedUpToEachButtonsLargestWidth)
{
    const std::vector<BarFlowItem> items = {{100, 20, 0}, {100, 20, 120}, {500, 40, 0}};
    const BarFlowResult r = LayOutBarFlow(items, 0, 0, 400, 0);
    // Row one: 100 + 100, 200 spare: the second stops at 120.
    EXPECT_EQ(r.rects[0], QRect(0, 0, 280, 20));
    EXPECT_EQ(r.rects[1], QRect(280, 0, 120, 20));
    // A button wider than the bar gets the whole bar on a row of its own.
    EXPECT_EQ(r.rects[2], QRect(0, 20, 400, 40));
    EXPECT_EQ(r.height, 60);
    EXPECT_EQ(LayOutBarFlow({}, 0, 0, 400, 4).height, 0);

    // The last of several rows grows only to the widths asked for.
    const std::vector<BarFlowItem> wrapped = {{150, 20, 0, 180}, {150, 20, 0, 180}, {60, 20, 0, 90}};
    const BarFlowResult w = LayOutBarFlow(wrapped, 0, 0, 320, 10);
    EXPECT_EQ(w.rects[0], QRect(0, 0, 155, 20));
    EXPECT_EQ(w.rects[1], QRect(165, 0, 155, 20));
    EXPECT_EQ(w.rects[2], QRect(0, 30, 90, 20));
}

TEST(BrowserImport, TheBarEndsAtOneHundredPercent)
{
    EXPECT_EQ(ImportProgressPercent(0, 0), 0);
    EXPECT_EQ(ImportProgressPercent(29, 30), 96);
    EXPECT_EQ(ImportProgressPercent(30, 30), 100);
    EXPECT_EQ(ImportProgressPercent(31, 30), 100);
}

} // namespace
