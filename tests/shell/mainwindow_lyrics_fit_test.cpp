// The main window on the real engine playing a karaoke song whose lines are
// long: lines that wrap into two rows, a word too wide for any row, and short
// lines, in the scrolling mode with the chord bar over the lyrics. The window is grabbed
// while the lines scroll and once each scroll has come to rest:
// - no pixel of the lyric colours lies outside the lyrics panel;
// - at rest no lyric pixel touches the panel's edges (a line cut by the
//   chord bar, the control bar or a side would leave ink there);
// - at rest nothing of the lines that scrolled away is left above the first
//   line shown.
//
// With VONLIRA_SCREENSHOT set to a folder, every checked frame is saved there.

#include "engine_window_world.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/soundbanks/sound_banks.h"
#include "karaoke/lyric_model.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/widgets/karaoke_screen_widget.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/demo_songs.h"
#include "shell/mainwindow/engine_wiring.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/startup/command_line.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/song_grid_view.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr quint32 kSung = 0xFFFF0000;
constexpr quint32 kUnsung = 0xFF00FF00;
constexpr int kScrollMs = 300;

// One note of a beat per syllable; "-" joins the syllables of a word.
DemoSongLine songLine(const QString &text)
{
    static const int pitches[] = {60, 62, 64, 65, 67, 69};
    DemoSongLine line;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int w = 0; w < words.size(); ++w) {
        const QStringList syllables = words[w].split(QLatin1Char('-'), Qt::SkipEmptyParts);
        for (int k = 0; k < syllables.size(); ++k) {
            DemoSongNote note;
            note.pitch = pitches[line.notes.size() % 6];
            note.syllable = syllables[k];
            if (k + 1 == syllables.size() && w + 1 < words.size())
                note.syllable += QLatin1Char(' ');
            line.notes << note;
        }
    }
    line.chords = {QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("G")};
    return line;
}

// Lines as MIDI files give them (the lyric builder breaks a line after about
// 50 characters, at a blank): capitals that wrap into two rows, a word too
// long for any row, short lines between them.
DemoSong longLinesSong()
{
    DemoSong song;
    song.title = QStringLiteral("Long Lines");
    song.bpm = 300;
    const QStringList texts = {
        QStringLiteral("Short first line"),
        QStringLiteral("ALONG THE WIND-ING RIV-ER WHERE THE QUI-ET WIL-LOWS BEND"),
        QStringLiteral("Pyg-my quips jog by"),
        QStringLiteral("Won-der-wom-ble-wag-gle-wig-gle-wob-ble-wum-ble-wom-ble-wag-gle-wig-gle-"
                       "wob-ble-wum-ble-wom-ble-wag-gle-wig-gle"),
        QStringLiteral("WE SANG TO-GETH-ER EV-ERY EVE-NING UN-TIL THE STARS CAME"),
        QStringLiteral("Glyphs queue up for judg-ing"),
        QStringLiteral("MOM-MY WOW WOW MOM-MY WOW WOW MOM-MY WOW WOW MOM-MY WOW"),
        QStringLiteral("quite e-nough"),
        QStringLiteral("the end of the song"),
    };
    for (const QString &t : texts)
        song.lines << songLine(t);
    return song;
}

struct WindowCase {
    int width;
    int height;
    quint32 karaokeSize; // font size = size x 8 + 12
};

class MainWindowLyricsFit : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        if (!enginewindow::haveGmFont())
            GTEST_SKIP() << "no General MIDI SoundFont (timgm6mb-soundfont)";
        enginewindow::prepare([this](QWidget *parent) {
            return CreateMainKaraokeScreenOnClock(parent, [this] { return now_; });
        });
        window_ = std::make_unique<TwMainW>();
        ASSERT_TRUE(StartupDone);
        window_->timerEvent().stop(); // the test ticks by hand
        window_->resize(GetParam().width, GetParam().height);
        window_->show();

        KAR_MODE_LINES = 3;
        KAR_SCROLL_TIME = kScrollMs;
        KARAOKE_SIZE_MAIN = GetParam().karaokeSize;
        CENTERED_KARAOKE = true;
        FORESYNCCOLOR = kSung;
        BACKCOLORACTIVE = kUnsung;
        BACKCOLORUNACTIVE = kUnsung;
        ASSERT_TRUE(KaraokeScreen);
        ApplyKaraokeScreenOptions(*KaraokeScreen);

        // A folder of its own, emptied: other suites of the process put their
        // songs in the private home too.
        const QString folder = testenv::privateHome() + QStringLiteral("/LYRICS FIT");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const DemoSong song = longLinesSong();
        ASSERT_TRUE(WriteDemoKar(song, QDir(folder).filePath(QStringLiteral("Long Lines.kar"))));
        ListFolders.set(kDemoList, folder + QLatin1Char('/'));
        shots_ = QString::fromLocal8Bit(qgetenv("VONLIRA_SCREENSHOT"));
    }
    void TearDown() override
    {
        window_.reset();
        enginewindow::tearDown();
    }

    void start()
    {
        CurrentSongList = kDemoList;
        OPEN_SONGLIST(QString(), false);
        ASSERT_EQ(SongListSongs.size(), 1);
        window_->songGrid()->selectGridCell(GridCell{0, 0});
        window_->StringGrid1CellDblClick();
        ASSERT_EQ(CurrentMedia.KarType, ktLyrics);
    }

    // 100 ms of sound, the posted events, one timer tick.
    void tick()
    {
        audio::pump(static_cast<quint32>(100 * kRate / 1000));
        QCoreApplication::processEvents();
        window_->TimerEventTimer();
    }

    // The window as shown now, the scroll at `now_`.
    QImage frame(const QString &name)
    {
        KaraokeScreen->AdvanceAnimation();
        const QImage image = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (!shots_.isEmpty())
            image.save(QDir(shots_).filePath(name + QStringLiteral(".png")));
        return image;
    }

    // The lyrics panel in window coordinates.
    QRect panel() const
    {
        const QWidget *screen = window_->karaokeScreen();
        return QRect(screen->mapTo(window_.get(), QPoint(0, 0)), screen->size());
    }

    std::unique_ptr<TwMainW> window_;
    qint64 now_ = 1000;
    QString shots_;
};

bool isLyricPixel(QRgb p)
{
    return p == kSung || p == kUnsung;
}

// Lyric pixels of `image` in `area` that lie outside `inside`.
int lyricPixelsOutside(const QImage &image, const QRect &area, const QRect &inside)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!inside.contains(x, y) && isLyricPixel(image.pixel(x, y)))
                ++count;
        }
    }
    return count;
}

int lyricPixelsIn(const QImage &image, const QRect &area)
{
    return lyricPixelsOutside(image, area, QRect());
}

TEST_P(MainWindowLyricsFit, LinesStayInsideThePanelWhileTheyScroll)
{
    start();
    int lines = 0;
    while (!SongOnStage().lyrics().LineTexts[lines].isEmpty())
        ++lines;
    ASSERT_EQ(lines, 9);
    // The line the window's tick follows.
    auto currentLine = [this] { return window_->mainTimer().lyricCursor().CurrentLine; };
    int last = currentLine();
    int restFrames = 0;
    bool wrapped = false;
    bool shrunk = false;
    for (int t = 0; t < 600 && currentLine() < lines - 1; ++t) {
        tick();
        if (currentLine() == last || currentLine() >= kKaraokeLastDrawableLine)
            continue;
        last = currentLine();
        const QString name = QStringLiteral("%1x%2-size%3-line%4")
                                 .arg(GetParam().width)
                                 .arg(GetParam().height)
                                 .arg(GetParam().karaokeSize)
                                 .arg(currentLine());
        // Halfway through the scroll: lines move in and out at the edges, but
        // never outside the panel.
        now_ += kScrollMs / 2;
        const QImage moving = frame(name + QStringLiteral("-scrolling"));
        const QRect p = panel();
        EXPECT_EQ(lyricPixelsOutside(moving, moving.rect(), p), 0) << name.toStdString();

        // At rest.
        now_ += kScrollMs;
        const QImage rest = frame(name);
        ++restFrames;
        EXPECT_EQ(lyricPixelsOutside(rest, rest.rect(), p), 0) << name.toStdString();
        const QRect frameInside = p.adjusted(1, 1, -1, -1);
        EXPECT_EQ(lyricPixelsOutside(rest, p, frameInside), 0) << name.toStdString() << ": a line is cut";

        // Nothing above the first line shown.
        double firstTop = p.height();
        const std::vector<KaraokeTextRun> runs = KaraokeScreen->TextRuns();
        for (const KaraokeTextRun &run : runs) {
            if (run.Y >= 0.0)
                firstTop = std::min(firstTop, run.Y);
            shrunk = shrunk || run.FontSize < KaraokeScreen->FontSize();
        }
        const auto shownLines =
            std::count_if(KaraokeScreen->FKaraokeLines.begin(), KaraokeScreen->FKaraokeLines.end(),
                          [](const TKaraokeLine &l) { return !l.LabelBack.Text.isEmpty(); });
        wrapped = wrapped || static_cast<qsizetype>(runs.size()) > shownLines;
        const QRect above(p.left(), p.top(), p.width(), static_cast<int>(std::floor(firstTop)));
        EXPECT_EQ(lyricPixelsIn(rest, above), 0) << name.toStdString() << ": a line that scrolled away";
    }
    EXPECT_GE(restFrames, lines - 2);
    // The song did put the fitting to work.
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(shrunk);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowLyricsFit,
                         ::testing::Values(WindowCase{1280, 720, 3}, WindowCase{1024, 700, 3},
                                           WindowCase{1024, 700, 6}),
                         [](const ::testing::TestParamInfo<WindowCase> &info) {
                             return QStringLiteral("W%1H%2Size%3")
                                 .arg(info.param.width)
                                 .arg(info.param.height)
                                 .arg(info.param.karaokeSize)
                                 .toStdString();
                         });

} // namespace
