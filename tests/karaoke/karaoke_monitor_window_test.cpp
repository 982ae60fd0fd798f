// The karaoke monitor window on the offscreen platform: its options, the
// melody bar, full screen by double click, its place across hiding, its rows
// with and without a song, what a tick of the main window does to it, and the
// button's controller.

#include "common/options.h"
#include "common/player_state.h"
#include "common/widgets/stepped_progress.h"
#include "karaoke/lyric_model.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "karaoke/widgets/karaoke_screen_widget.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class KaraokeMonitorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        MainChannelState = 0;
        CurrentMedia = MEDIA_FILE();
        KaraokeMonitorVisible = false;
    }
    void TearDown() override
    {
        monitor_.reset();
        SetDefaultOptions();
        MainChannelState = 0;
        CurrentMedia = MEDIA_FILE();
        KaraokeMonitorVisible = false;
    }

    TFormKaraokeMonitor &monitor(KaraokeMonitorHooks hooks = {})
    {
        monitor_ = std::make_unique<TFormKaraokeMonitor>(std::move(hooks), [this] { return now_; });
        return *monitor_;
    }

    static void doubleClick(QWidget *w)
    {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    void fillSong()
    {
        const char *lines[] = {"first line here", "second line", "third line", "fourth line", "fifth line"};
        for (int i = 0; i < 5; ++i)
            lyrics_.LineTexts.set(i, QString::fromLatin1(lines[i]));
        cursor_.CurrentLine = 0;
        cursor_.SungText = QStringLiteral("first ");
    }

    // A tick of the main window that draws the song's lyrics.
    KaraokeMonitorTick lyricsTick(std::optional<quint32> melody, bool scroll) const
    {
        return {melody, true, scroll, &lyrics_, &cursor_};
    }

    static bool anyRowShown(const TKaraokeScreen &screen)
    {
        for (const TKaraokeLine &line : screen.FKaraokeLines)
            if (line.LabelFore.Visible || line.LabelBack.Visible || line.LabelShadow.Visible)
                return true;
        return false;
    }

    qint64 now_ = 0;
    LyricModel lyrics_;
    LyricCursor cursor_;
    std::unique_ptr<TFormKaraokeMonitor> monitor_;
};

TEST_F(KaraokeMonitorWindow, IsAnAlwaysOnTopWindowOfItsOwn)
{
    TFormKaraokeMonitor &m = monitor();
    EXPECT_TRUE(m.isWindow());
    EXPECT_EQ(m.parentWidget(), nullptr);
    EXPECT_TRUE(m.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(m.windowTitle(), "Karaoke Monitor");
    EXPECT_EQ(m.size(), QSize(719, 518));
    EXPECT_EQ(FormKaraokeMonitor, &m);
    monitor_.reset();
    EXPECT_EQ(FormKaraokeMonitor, nullptr);
}

TEST_F(KaraokeMonitorWindow, VisualOptionsSetStylePictureAndLyrics)
{
    TFormKaraokeMonitor &m = monitor();
    BACK_STYLE = 2;
    PIC_STRETCHMODE = 5;
    PIC_OPACITY = 40;
    KARAOKE_SIZE_EXT = 3;
    KARAOKE_SIZE_MAIN = 1;
    KARMONITOR_MODE_LINES = 2;
    KAR_MODE_LINES = 1;
    FORESYNCCOLOR = 0xFF112233;
    m.Apply_Visual_Option();
    EXPECT_EQ(m.panel()->styleName(), "PanelkaraokeSty3");
    EXPECT_EQ(m.imageBackground()->placement(), PicturePlacement::Tile);
    EXPECT_DOUBLE_EQ(m.imageBackground()->opacity(), 0.4);
    // The monitor's own size and mode; the colours are the main window's.
    EXPECT_EQ(m.MonitorKaraokeScreen().FKaraokeSize, 3);
    EXPECT_EQ(m.MonitorKaraokeScreen().FModeLines, 2);
    EXPECT_EQ(m.MonitorKaraokeScreen().FForeColor, 0xFF112233u);

    BACK_STYLE = 7;
    m.Apply_Visual_Option();
    EXPECT_EQ(m.panel()->styleName(), "PanelkaraokeSty6");
    BACK_STYLE = 8; // unknown: the style stays
    PIC_STRETCHMODE = 9;
    m.Apply_Visual_Option();
    EXPECT_EQ(m.panel()->styleName(), "PanelkaraokeSty6");
    EXPECT_EQ(m.imageBackground()->placement(), PicturePlacement::Tile);

    // The panel paints its style.
    BACK_STYLE = 0;
    m.Apply_Visual_Option();
    m.resize(200, 100);
    const QImage painted = m.panel()->grab().toImage();
    EXPECT_EQ(QColor(painted.pixel(100, 0)).rgb() & 0xFFFFFF, MonitorPanelStyles()[0].topColor & 0xFFFFFF);
}

TEST_F(KaraokeMonitorWindow, MelodyBarRunsAndHidesAtZero)
{
    TFormKaraokeMonitor &m = monitor();
    m.Show(false, false);
    EXPECT_FALSE(m.progressMelody()->isVisible());
    m.setProgressMelody(800);
    EXPECT_TRUE(m.progressMelody()->isVisible());
    // The bar starts full and empties over the time given.
    EXPECT_EQ(m.progressMelody()->value(), m.progressMelody()->maximum());
    EXPECT_TRUE(m.melodySweep()->running());
    EXPECT_EQ(m.melodySweep()->durationMs(), 800);
    EXPECT_EQ(m.progressMelody()->x(), 719 / 2 - TFormKaraokeMonitor::kMelodyBarWidth / 2);

    m.setProgressMelody(0);
    EXPECT_FALSE(m.progressMelody()->isVisible());
    EXPECT_FALSE(m.melodySweep()->running());

    // Showing the monitor again starts without the bar.
    m.setProgressMelody(500);
    m.Show(false, false);
    EXPECT_FALSE(m.progressMelody()->isVisible());
}

TEST_F(KaraokeMonitorWindow, DoubleClickTogglesFullScreenAndBack)
{
    TFormKaraokeMonitor &m = monitor();
    m.Show(true, true);
    m.move(120, 80);
    m.resize(640, 400);
    const QRect normal(m.pos(), m.size());

    // A double click over the logo, the CD+G picture and the lyrics still
    // reaches the panel.
    EXPECT_EQ(m.panel()->childAt(m.panel()->width() / 2, m.panel()->height() / 2), nullptr);

    doubleClick(m.panel());
    EXPECT_TRUE(m.isFullScreen());
    EXPECT_TRUE(m.windowState().testFlag(Qt::WindowFullScreen));
    doubleClick(m.panel());
    EXPECT_FALSE(m.isFullScreen());
    EXPECT_EQ(m.windowState(), Qt::WindowNoState);
    EXPECT_EQ(QRect(m.pos(), m.size()), normal);
}

TEST_F(KaraokeMonitorWindow, HidingAndShowingKeepsItsPlace)
{
    TFormKaraokeMonitor &m = monitor();
    m.Show(true, false);
    m.move(300, 200);
    m.resize(600, 450);
    const QRect place(m.pos(), m.size());
    m.hide();
    // What a window manager does to a window it maps again.
    m.setGeometry(0, 0, 719, 518);
    m.Show(true, false);
    EXPECT_EQ(QRect(m.pos(), m.size()), place);

    // Hidden in full screen, it comes back full screen, and then leaves it
    // for the place it had.
    m.PanelKaraokeDblClick();
    ASSERT_TRUE(m.isFullScreen());
    m.hide();
    m.Show(true, false);
    EXPECT_TRUE(m.isFullScreen());
    m.PanelKaraokeDblClick();
    EXPECT_EQ(QRect(m.pos(), m.size()), place);

    // Minimised, then hidden: the button brings back a window, not an icon.
    m.setWindowState(Qt::WindowMinimized);
    m.hide();
    m.Show(true, false);
    EXPECT_FALSE(m.isMinimized());
    EXPECT_EQ(QRect(m.pos(), m.size()), place);
}

TEST_F(KaraokeMonitorWindow, VisibleFlagAndHooksFollowShowAndHide)
{
    int reinits = 0;
    TFormKaraokeMonitor &m = monitor({[&reinits] { ++reinits; }, {}, {}, {}, {}});
    EXPECT_FALSE(KaraokeMonitorVisible);
    m.Show(true, false);
    EXPECT_TRUE(KaraokeMonitorVisible);
    EXPECT_EQ(reinits, 1);
    EXPECT_TRUE(m.timerDraw().isActive());
    EXPECT_EQ(m.timerDraw().interval(), 40);
    m.hide();
    EXPECT_FALSE(KaraokeMonitorVisible);
    EXPECT_FALSE(m.timerDraw().isActive());
    m.Show(true, false);
    EXPECT_TRUE(KaraokeMonitorVisible);
    EXPECT_EQ(reinits, 2);
    monitor_.reset(); // destroyed while shown
    EXPECT_FALSE(KaraokeMonitorVisible);
}

TEST_F(KaraokeMonitorWindow, RowsStayHiddenWithoutASong)
{
    fillSong();
    KARMONITOR_MODE_LINES = 1;
    TFormKaraokeMonitor &m = monitor();
    MainChannelState = 0;
    m.Show(true, false);
    EXPECT_FALSE(anyRowShown(m.MonitorKaraokeScreen()));

    // Shown while a song plays (or is paused), its rows start at once.
    for (int state : {1, 3}) {
        m.hide();
        m.MonitorKaraokeScreen().ClearScreen();
        MainChannelState = state;
        m.Show(false, false);
        const TKaraokeLines &rows = m.MonitorKaraokeScreen().FKaraokeLines;
        EXPECT_FALSE(rows[0].LabelBack.Visible) << state;
        EXPECT_TRUE(rows[1].LabelBack.Visible) << state;
        EXPECT_TRUE(rows[2].LabelBack.Visible) << state;
    }
}

// Opened mid-song, the monitor lays its rows out for the line sung now, before
// the next tick draws it: a line wider than the screen is fitted, not shown
// at the widest stretch of an empty line.
TEST_F(KaraokeMonitorWindow, OpenedMidSongItFitsTheLineSungNow)
{
    fillSong();
    lyrics_.LineTexts.set(0, QString(200, QLatin1Char('x')));
    MainChannelState = 1;
    KARMONITOR_MODE_LINES = 1;
    KaraokeMonitorHooks hooks;
    hooks.lyrics = [this] { return &lyrics_; };
    hooks.cursor = [this] { return &cursor_; };
    TFormKaraokeMonitor &m = monitor(std::move(hooks));
    m.Show(false, false);
    EXPECT_LT(m.MonitorKaraokeScreen().FKaraokeLines[1].LabelBack.ScaleX, 1.0);
}

TEST_F(KaraokeMonitorWindow, TickDrawsItsOwnModeNextToTheMainScreen)
{
    fillSong();
    MainChannelState = 1;
    KAR_MODE_LINES = 1;
    KARMONITOR_MODE_LINES = 3;
    KARMONITOR_SCROLL_TIME = 500;
    std::unique_ptr<KaraokeScreenWidget> mainWidget(
        CreateMainKaraokeScreenOnClock(nullptr, [] { return 0; }));
    mainWidget->resize(640, 400);
    ASSERT_EQ(KaraokeScreen, &mainWidget->screen());

    TFormKaraokeMonitor &m = monitor();
    // Fed only while shown.
    m.applyTick(lyricsTick(700, true));
    EXPECT_TRUE(m.MonitorKaraokeScreen().FKaraokeLines[2].LabelBack.Text.isEmpty());
    EXPECT_FALSE(m.progressMelody()->isVisible());

    m.Show(false, false);
    // A tick that does not say what to draw draws nothing.
    m.applyTick({std::nullopt, true, true});
    EXPECT_TRUE(m.MonitorKaraokeScreen().FKaraokeLines[2].LabelBack.Text.isEmpty());
    EXPECT_FALSE(m.MonitorKaraokeScreen().FAnimation.Running());

    KaraokeScreen->DrawKaraoke(lyrics_, cursor_);
    m.applyTick(lyricsTick(700, true));
    const TKaraokeScreen &mon = m.MonitorKaraokeScreen();
    // Scrolling mode on the monitor: the current line on row 2, sung part as tag.
    EXPECT_EQ(mon.FModeLines, 3);
    EXPECT_EQ(mon.FKaraokeLines[2].LabelBack.Text, "first line here");
    EXPECT_EQ(mon.FKaraokeLines[2].LabelBack.Tag, 6);
    EXPECT_EQ(mon.FKaraokeLines[3].LabelBack.Text, "second line");
    EXPECT_TRUE(mon.FAnimation.Running());
    EXPECT_DOUBLE_EQ(mon.FAnimation.Duration, 0.5);
    EXPECT_TRUE(m.progressMelody()->isVisible());
    EXPECT_EQ(m.melodySweep()->durationMs(), 700);
    // The main screen keeps its two-line mode and its own rows.
    EXPECT_EQ(KaraokeScreen->FModeLines, 1);
    EXPECT_EQ(KaraokeScreen->FKaraokeLines[1].LabelBack.Text, "first line here");
    EXPECT_EQ(KaraokeScreen->FKaraokeLines[1].LabelFore.Text, "first ");
    EXPECT_TRUE(KaraokeScreen->FKaraokeLines[3].LabelBack.Text.isEmpty());

    // A new monitor mode from the options dialog restarts its rows.
    KARMONITOR_MODE_LINES = 1;
    m.Apply_Visual_Option();
    EXPECT_FALSE(mon.FKaraokeLines[4].LabelBack.Visible);
    EXPECT_TRUE(mon.FKaraokeLines[1].LabelBack.Visible);
    m.applyTick(lyricsTick(0, false));
    EXPECT_EQ(mon.FKaraokeLines[1].LabelBack.Text, "first line here");
    EXPECT_FALSE(m.progressMelody()->isVisible());

    mainWidget.reset();
    EXPECT_EQ(KaraokeScreen, nullptr);
}

TEST_F(KaraokeMonitorWindow, PicturesOfTheEngineLayers)
{
    int requests = 0;
    bool playing = true;
    TFormKaraokeMonitor &m =
        monitor({{}, [&playing] { return playing; }, [&requests] { ++requests; }, {}, {}});
    m.Show(true, false);

    QImage cdg(300, 216, QImage::Format_ARGB32);
    cdg.fill(Qt::red);
    m.setCdgPicture(cdg);
    EXPECT_TRUE(m.imageCdg()->isVisible());
    EXPECT_EQ(m.imageCdg()->placement(), PicturePlacement::Stretch);
    EXPECT_EQ(m.imageCdg()->image().size(), QSize(300, 216));
    m.setLogoVisible(false);
    EXPECT_FALSE(m.imageLogo()->isVisible());
    ASSERT_NE(m.rectangleVideo(), nullptr);
    EXPECT_FALSE(m.rectangleVideo()->isVisible());
    EXPECT_EQ(m.rectangleVideo()->parentWidget(), m.panel());

    m.ShowBackgroundPicture(QStringLiteral("/no/such/picture.png"), 0.5);
    EXPECT_TRUE(m.imageBackground()->image().isNull());

    // The online-video picture shows and is fed only for an online video.
    m.TimerDrawTimer();
    EXPECT_FALSE(m.imageYtb()->isVisible());
    EXPECT_EQ(requests, 0);
    CurrentMedia.tipo = mftYTBS;
    m.TimerDrawTimer();
    EXPECT_TRUE(m.imageYtb()->isVisible());
    EXPECT_EQ(requests, 1);
    playing = false; // paused: the last frame stays, no new one is asked for
    m.TimerDrawTimer();
    EXPECT_TRUE(m.imageYtb()->isVisible());
    EXPECT_EQ(requests, 1);
    m.hide();
    EXPECT_FALSE(m.imageYtb()->isVisible());
}

// The draw timer only serves the online-video picture: without one on stage
// it stops at its next step instead of waking the program 25 times a second,
// and the tick that finds one starts it again.
TEST_F(KaraokeMonitorWindow, DrawTimerRestsWithoutAnOnlineVideo)
{
    int requests = 0;
    TFormKaraokeMonitor &m = monitor({{}, [] { return true; }, [&requests] { ++requests; }, {}, {}});
    m.Show(true, false);
    m.TimerDrawTimer();
    EXPECT_FALSE(m.timerDraw().isActive());
    m.applyTick({});
    EXPECT_FALSE(m.timerDraw().isActive());
    CurrentMedia.tipo = mftYTB;
    m.applyTick({});
    EXPECT_TRUE(m.timerDraw().isActive());
    m.TimerDrawTimer();
    EXPECT_TRUE(m.timerDraw().isActive());
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(m.imageYtb()->isVisible());
    CurrentMedia.tipo = mftMidi; // the next song is no online video
    m.TimerDrawTimer();
    EXPECT_FALSE(m.timerDraw().isActive());
    EXPECT_FALSE(m.imageYtb()->isVisible());
}

TEST(KaraokeMonitorControllerTest, CreatesOnceTogglesAndGivesTheFocusBack)
{
    KaraokeMonitorVisible = false;
    int created = 0;
    int activations = 0;
    KaraokeMonitorController controller([&activations] { ++activations; },
                                        [&created] {
                                            ++created;
                                            return std::make_unique<TFormKaraokeMonitor>();
                                        });
    EXPECT_EQ(controller.monitor(), nullptr);

    controller.ButtonKarMonClick(true, false);
    ASSERT_NE(controller.monitor(), nullptr);
    TFormKaraokeMonitor *first = controller.monitor();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(KaraokeMonitorVisible);
    EXPECT_TRUE(first->imageLogo()->isVisible());
    EXPECT_FALSE(first->imageCdg()->isVisible());
    EXPECT_EQ(activations, 1);

    controller.ButtonKarMonClick(true, false);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(KaraokeMonitorVisible);
    EXPECT_EQ(activations, 2);

    controller.ButtonKarMonClick(false, true);
    EXPECT_EQ(controller.monitor(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->imageLogo()->isVisible());
    EXPECT_TRUE(first->imageCdg()->isVisible());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(activations, 3);

    // Hooks given before or after the window exists reach it.
    int reinits = 0;
    controller.setHooks({[&reinits] { ++reinits; }, {}, {}, {}, {}});
    controller.ButtonKarMonClick(false, false);
    controller.ButtonKarMonClick(false, false);
    EXPECT_EQ(reinits, 1);
    controller.ButtonKarMonClick(false, false); // hide before the controller goes
}

} // namespace
