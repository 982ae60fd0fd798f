// The online-video window with its real widgets, offscreen: the terms, the
// search list from the local test server with thumbnails that fill in, the
// "more" entry, and the poll of a (fake) player page.

#include "../player_fake_host.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "local_http_server.h"
#include "online/http/http_transfers.h"
#include "online/player/online_videos.h"
#include "online/player/ytb_search.h"
#include "online/widgets/browser_panel.h"
#include "online/widgets/form_youtube.h"
#include "shell/mainwindow/window_commands.h"
#include "test_env.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "wait_for.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The main window's browser without the web engine.
class FakeBrowser : public MainBrowser {
public:
    // The fake page stands in for the web view; the tests read its navigations and answer its
    // scripts by hand.
    PageScriptHost *host() override { return &page; }
    void setShown(bool s) override { shown = s; }
    bool isShown() const override { return shown; }
    // A filled picture is never null, which lets the poll test tell that a picture really reached
    // the monitor.
    QImage picture() const override
    {
        QImage image(16, 9, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    }
    // With no browser of its own to use, the window has to play its videos through this shared
    // one.
    std::unique_ptr<WebView> makeOwnBrowser(QWidget *) override { return nullptr; }
    QString problem() const override { return {}; }

    FakePageHost page;
    bool shown = false;
};

// Encodes a one-colour picture as PNG in memory. The buffer writes straight into bytes, and the
// colour survives because PNG is lossless, so the tests can compare icon pixels exactly.
QByteArray pngOf(QColor colour)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Samples the icon midway across but near the top, at (40, 12) of 80 by 60. The placeholder is
// sampled at the same point, so the two colours can be compared.
QColor iconCentre(const QListWidgetItem *item)
{
    return item->icon().pixmap(80, 60).toImage().pixelColor(40, 12);
}

class FormYoutubeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLoopbackOnly(true);
        ASSERT_TRUE(server.isListening());
        server.route(QStringLiteral("/vlversfr.php"),
                     LocalHttpReply::text(QByteArray(45, 'v') + "00100" + QByteArray("<end>")));
        server.route(QStringLiteral("/youtube_pitch.js"), LocalHttpReply::text("function setPitch(n) {}"));
        // The catalogue has an id before the first comma and the title after it. The blank line
        // and the line without a comma must not become results, and a second comma, as in tw2,
        // ends the title.
        server.route(QStringLiteral("/ytb_list777.txt"),
                     LocalHttpReply::text("tw1,Twinkle Twinkle Little Star\r\n"
                                          "\r\n"
                                          "no comma line\r\n"
                                          "tw2,Little Star Shine, the remix\r\n"
                                          "zz9,Another song entirely\r\n"));
        server.route(QStringLiteral("/vi/tw1/default.jpg"), LocalHttpReply::text(pngOf(Qt::red)));
        server.route(QStringLiteral("/vi/tw2/default.jpg"), LocalHttpReply::text(pngOf(Qt::blue)));
        server.route(QStringLiteral("/vi/on1/default.jpg"), LocalHttpReply::text(pngOf(Qt::yellow)));
        const QByteArray thumbOn1 = server.url(QStringLiteral("vi/on1/default.jpg")).toEncoded();
        // The online answer has two results: on1 with escaped quotes in its description and a
        // picture on the test server, on2 with a picture address that points to a local file.
        server.route(
            QStringLiteral("/yt001.php"),
            LocalHttpReply::text("{\"totalResults\": 2, \"items\": ["
                                 "{\"id\": {\"videoId\": \"on1\"}, \"snippet\": {\"title\": \"Online One\", "
                                 "\"description\": \"First \\\"quoted\\\"\", \"thumbnails\": {\"default\": "
                                 "{\"url\": \"" +
                                 thumbOn1 +
                                 "\"}}}},"
                                 "{\"id\": {\"videoId\": \"on2\"}, \"snippet\": {\"title\": \"Online Two\", "
                                 "\"description\": \"Second\", \"thumbnails\": {\"default\": "
                                 "{\"url\": \"file:///etc/hostname\"}}}}]}"));
        config.setService(server.url());
        config.setSecondService(server.url());
        config.setThumbnails(server.url());
        // The catalogue file lies in an emptied folder, so each test starts without one left by an
        // earlier test.
        YtbCatalogFile = testenv::emptyHomeFolder(QStringLiteral("ytbtmp")) + QStringLiteral("/ytbcat.ctg");
        // The window is looked up at each call, not captured as a pointer, because it is created
        // after videos and needs videos in its constructor. Until then the callback returns null.
        videos =
            std::make_unique<OnlineVideos>(config, [this]() -> OnlineVideoWindow * { return form.get(); });
        videos->setProgramVersion(QString::fromLatin1(kProgramVersion));
        search = std::make_unique<YtbSearch>(config);
        form = std::make_unique<TFormYoutube>(*videos, *search, &browser);
        CurrentMedia = MEDIA_FILE();
        testenv::notifier().clear();
    }
    void TearDown() override
    {
        // The window goes first because it was built on references to videos and search; the other
        // order would leave it with dangling references while it is destroyed.
        form.reset();
        videos.reset();
        search.reset();
        CurrentMedia = MEDIA_FILE();
        NextSongCaption.clear();
        CurrentSongCaption.clear();
        KaraokeMonitorVisible = false;
        // The poll test installs a callback that captures a local image by reference, so it must
        // not outlive that test.
        GlobalWindowCommands().showMonitorPicture = nullptr;
    }

    LocalHttpServer server;
    WebConfig config;
    FakeBrowser browser;
    std::unique_ptr<OnlineVideos> videos;
    std::unique_ptr<YtbSearch> search;
    std::unique_ptr<TFormYoutube> form;
};

TEST_F(FormYoutubeTest, TermsComeFirstThenTheCatalogueListsWithThumbnails)
{
    form->show();
    EXPECT_TRUE(form->termsPanel()->isVisible());
    EXPECT_FALSE(form->searchPanel()->isEnabled());
    form->ButtonAgreeClick();
    EXPECT_FALSE(form->termsPanel()->isVisible());
    EXPECT_TRUE(form->searchPanel()->isEnabled());

    form->searchEdit()->setText(QStringLiteral("little star"));
    form->runSearch();
    QListWidget *list = form->resultsList();
    // Three rows are the two titles containing "little star" plus the "Search more..." entry; zz9
    // does not match.
    ASSERT_SOON(list->count() == 3);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Twinkle Twinkle Little Star")));
    // The title ends at its first comma.
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("Little Star Shine\n")));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Search more..."));
    // The pictures replace the placeholders as they arrive.
    ASSERT_SOON(iconCentre(list->item(0)) == QColor(Qt::red));
    ASSERT_SOON(iconCentre(list->item(1)) == QColor(Qt::blue));

    // "more" replaces the list by the online results; a file: picture
    // address is never fetched and keeps the placeholder.
    form->chooseItem(list->item(2));
    // The count falls from 3 to 2 because the online results replace the catalogue rows and no
    // further "more" entry follows them.
    ASSERT_SOON(list->count() == 2);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Online One")));
    ASSERT_SOON(iconCentre(list->item(0)) == QColor(Qt::yellow));
    const QColor placeholder = TFormYoutube::placeholderThumb().toImage().pixelColor(40, 12);
    EXPECT_EQ(iconCentre(list->item(1)), placeholder);
    // The unchanged icon alone would not prove that nothing was asked for, so the server's request
    // log is searched as well.
    for (const LocalHttpRequest &r : server.requests())
        EXPECT_FALSE(r.target.contains("hostname")) << r.target.constData();
}

// The two letters "tw" skip the catalogue: both rows are online results, whereas the longer
// "twinkle" in the next test finds a catalogue title.
TEST_F(FormYoutubeTest, AShortWordGoesStraightOnline)
{
    form->show();
    form->ButtonAgreeClick();
    form->searchEdit()->setText(QStringLiteral("tw"));
    form->runSearch();
    ASSERT_SOON(form->resultsList()->count() == 2);
    EXPECT_TRUE(form->resultsList()->item(1)->text().startsWith(QStringLiteral("Online Two")));
}

TEST_F(FormYoutubeTest, ChosenResultPlaysAndThePollFollowsThePage)
{
    form->show();
    form->ButtonAgreeClick();
    form->searchEdit()->setText(QStringLiteral("twinkle"));
    form->runSearch();
    // One matching title and the "Search more..." entry make two rows, so item 0 is the tw1 video.
    ASSERT_SOON(form->resultsList()->count() == 2);
    form->PlaySearchResult(form->resultsList()->item(0));
    EXPECT_EQ(CurrentMedia.tipo, mftYTBS);
    EXPECT_EQ(CurrentMedia.filename, QStringLiteral("tw1"));
    EXPECT_EQ(CurrentSongCaption, QStringLiteral("Twinkle Twinkle Little Star"));
    ASSERT_SOON(browser.page.navigations.size() == 1);
    EXPECT_TRUE(browser.shown);
    EXPECT_FALSE(form->isVisible()); // the video plays on the main window's stage
    // The window is hidden by now, so isVisible() would be false for any child; isVisibleTo() asks
    // whether the button would show if the window did.
    EXPECT_TRUE(form->saveButton()->isVisibleTo(form.get()));
    EXPECT_TRUE(form->pollRunning());

    // The page gets ready, plays, reports its duration and time.
    browser.page.pending.clear();
    // The page's messages are fed in directly, since the fake page runs no script.
    videos->page().JresultAction(QStringLiteral("ytb_stat:-1"));
    form->TimerEventTimer(); // asks the duration
    ASSERT_TRUE(browser.page.answer(QStringLiteral("ytb_cdur:200")));
    videos->page().JresultAction(QStringLiteral("ytb_stat:1"));
    EXPECT_EQ(form->playButton()->text(), QStringLiteral("Pause"));
    videos->page().JresultAction(QStringLiteral("ytb_ctme:100"));

    KaraokeMonitorVisible = true;
    QImage shownOnMonitor;
    GlobalWindowCommands().showMonitorPicture = [&](const QImage &p) { shownOnMonitor = p; };
    NextSongCaption = QStringLiteral("Next Song");
    // The poll copies the reported values into the widgets: 100 seconds become 01:40, 200 seconds
    // become 03:20, and 100 of 200 puts the seek position at 50 per cent.
    form->TimerEventTimer();
    EXPECT_EQ(form->timeLabel()->text(), QStringLiteral("01:40"));
    EXPECT_EQ(form->durationLabel()->text(), QStringLiteral("03:20"));
    EXPECT_DOUBLE_EQ(form->mainSeekPercent(), 50.0);
    EXPECT_TRUE(form->startNextButton()->isEnabled());
    EXPECT_FALSE(shownOnMonitor.isNull());

    // Clicking the time shows the time left.
    form->toggleRemainingTime();
    // The time left is 200 - 100 = 100 seconds, so halfway through the video only the minus sign
    // differs from the elapsed time.
    EXPECT_EQ(form->timeLabel()->text(), QStringLiteral("-01:40"));
}

} // namespace
