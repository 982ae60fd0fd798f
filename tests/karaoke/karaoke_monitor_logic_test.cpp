// The karaoke monitor's plain rules: panel styles by BACK_STYLE, picture
// placements, the place kept across hiding and full screen, and the
// online-video picture's steps.

#include "karaoke/monitor/karaoke_monitor_logic.h"

#include <QRgb>

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(KaraokeMonitorLogic, PanelStyleByBackStyle)
{
    struct Case {
        quint32 backStyle;
        std::optional<int> style;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 3},
        {4, 4},
        {5, 5},
        {6, 5},
        {7, 5}, // black, also under a custom or random picture
        {8, std::nullopt},
        {0xFFFFFFFFu, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MonitorPanelStyleForBackStyle(c.backStyle), c.style) << c.backStyle;

    std::set<std::string> names;
    for (int i = 0; i < kMonitorPanelStyleCount; ++i) {
        const std::string name = MonitorPanelStyles()[static_cast<size_t>(i)].name;
        EXPECT_EQ(name, "PanelkaraokeSty" + std::to_string(i + 1));
        names.insert(name);
        // The panels that paint a style cover what lies beneath them.
        EXPECT_EQ(qAlpha(MonitorPanelStyles()[static_cast<size_t>(i)].topColor), 255) << name;
        EXPECT_EQ(qAlpha(MonitorPanelStyles()[static_cast<size_t>(i)].bottomColor), 255) << name;
    }
    EXPECT_EQ(names.size(), size_t(kMonitorPanelStyleCount));
}

TEST(KaraokeMonitorLogic, PicturePlacements)
{
    EXPECT_EQ(PicturePlacementForOption(0), PicturePlacement::Centre);
    EXPECT_EQ(PicturePlacementForOption(1), PicturePlacement::Fit);
    EXPECT_EQ(PicturePlacementForOption(2), PicturePlacement::Original);
    EXPECT_EQ(PicturePlacementForOption(3), PicturePlacement::Place);
    EXPECT_EQ(PicturePlacementForOption(4), PicturePlacement::Stretch);
    EXPECT_EQ(PicturePlacementForOption(5), PicturePlacement::Tile);
    EXPECT_EQ(PicturePlacementForOption(6), std::nullopt);

    const QSizeF area(400, 200);
    const QSizeF small(100, 50);  // smaller than the area, same aspect
    const QSizeF tall(100, 400);  // taller than the area
    const QSizeF large(800, 200); // wider than the area
    struct Case {
        PicturePlacement placement;
        QSizeF picture;
        QRectF expected;
    };
    const Case cases[] = {
        {PicturePlacement::Centre, small, {150, 75, 100, 50}},
        {PicturePlacement::Centre, tall, {150, -100, 100, 400}}, // reaches out, clipped when painted
        {PicturePlacement::Fit, small, {0, 0, 400, 200}},        // grows
        {PicturePlacement::Fit, tall, {175, 0, 50, 200}},
        {PicturePlacement::Fit, large, {0, 50, 400, 100}},
        {PicturePlacement::Original, tall, {0, 0, 100, 400}},
        {PicturePlacement::Place, small, {150, 75, 100, 50}}, // never grows
        {PicturePlacement::Place, large, {0, 50, 400, 100}},  // shrinks like Fit
        {PicturePlacement::Stretch, tall, {0, 0, 400, 200}},
        {PicturePlacement::Tile, small, {0, 0, 100, 50}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlacePicture(c.placement, c.picture, area), c.expected)
            << static_cast<int>(c.placement) << " " << c.picture.width() << "x" << c.picture.height();
    EXPECT_TRUE(PlacePicture(PicturePlacement::Fit, QSizeF(0, 10), area).isEmpty());
    EXPECT_TRUE(PlacePicture(PicturePlacement::Fit, small, QSizeF(0, 0)).isEmpty());

    EXPECT_DOUBLE_EQ(PictureOpacityForOption(60), 0.6);
    EXPECT_DOUBLE_EQ(PictureOpacityForOption(0), 0.0);
    EXPECT_DOUBLE_EQ(PictureOpacityForOption(250), 1.0);
    EXPECT_EQ(MelodyBarX(719, 360), 179);
    EXPECT_EQ(MelodyBarX(720, 300, 2.0), 60);
}

TEST(KaraokeMonitorLogic, PlaceIsKeptAcrossHidingAndFullScreen)
{
    MonitorPlacementMemory memory;
    EXPECT_EQ(memory.placeToRestore(), std::nullopt);

    const QRect userPlace(1930, 40, 719, 518);
    memory.hiding(userPlace, false);
    EXPECT_EQ(memory.placeToRestore(), userPlace);

    // Full screen, the window's geometry is the screen's: the place from
    // before it went full screen stays.
    const QRect moved(100, 120, 800, 600);
    memory.enteringFullScreen(moved);
    memory.hiding(QRect(1920, 0, 1920, 1080), true);
    EXPECT_EQ(memory.placeToRestore(), moved);

    // A window never laid out yet leaves the kept place alone.
    memory.hiding(QRect(), false);
    EXPECT_EQ(memory.placeToRestore(), moved);
}

TEST(KaraokeMonitorLogic, OnlineVideoPictureSteps)
{
    struct Case {
        bool monitorVisible, formVisible, onlineSong, playing;
        std::optional<bool> shown;
        bool request;
    };
    const Case cases[] = {
        {true, true, true, true, true, true},
        {true, false, true, true, std::nullopt, true},  // not shown, still fed
        {true, true, true, false, std::nullopt, false}, // paused: the last frame stays
        {true, true, false, true, false, false},        // another kind of song
        {false, true, true, true, false, false},        // the monitor is hidden
    };
    for (const Case &c : cases) {
        const OnlineVideoPictureStep step =
            OnlineVideoPictureStepFor(c.monitorVisible, c.formVisible, c.onlineSong, c.playing);
        EXPECT_EQ(step.shown, c.shown) << c.monitorVisible << c.formVisible << c.onlineSong << c.playing;
        EXPECT_EQ(step.requestFrame, c.request)
            << c.monitorVisible << c.formVisible << c.onlineSong << c.playing;
    }
}
