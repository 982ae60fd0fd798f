// Starting, stopping and ending online videos: the version gate, the start
// offset, the terms, the one-time pitch script and the page calls, against
// the local test server and a fake window and page.

#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/transport.h"
#include "library/songlist_view.h"
#include "local_http_server.h"
#include "online/http/http_transfers.h"
#include "online/player/online_videos.h"
#include "online/videos/version_gate.h"
#include "player_fake_host.h"
#include "scripted_prompter.h"
#include "test_env.h"

#include <QTest>

#include "wait_for.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test builds an OnlineVideos through make(), calls Youtube_PLAY and waits with ASSERT_SOON,
// because the version page and the pitch script come in while events are processed. The
// navigations recorded by the page show that a video was really started, and its scripts show the
// calls made to it. A video stays pending until acceptTerms() is called, so tests that are not
// about the terms accept them first. The player also works from globals such as CurrentMedia,
// StartPoint and KeyShift, which the fixture sets before a test and resets after it.
class FakeWindow : public OnlineVideoWindow {
public:
    // Hands out the address of a member, so the page lives exactly as long as this window and the
    // player must not delete it.
    PageScriptHost *mainBrowser() override
    {
        ++browserAsked;
        return &host;
    }
    void showMainBrowser(bool show) override { browserShown = show; }
    void showForTerms() override { ++termsShown; }
    void showPlayerPanel() override { ++playerPanelShown; }
    void prepareForVideo(bool saveButtonVisible) override { saveVisible = saveButtonVisible; }
    void stopShown(const QUrl &songsPage) override { stoppedTo = songsPage; }
    void setPollRunning(bool running) override { polling = running; }
    void setMainSeekPercent(double percent) override { seekPercent = percent; }
    void playerStateShown(YtbPlayerState state) override { lastState = state; }

    FakePageHost host;
    int browserAsked = 0;
    bool browserShown = false;
    int termsShown = 0;
    int playerPanelShown = 0;
    bool saveVisible = false;
    QUrl stoppedTo;
    bool polling = false;
    // Starts at -1, which is no position on a seek bar, so finding 0 after a stop proves that the
    // player set it.
    double seekPercent = -1;
    YtbPlayerState lastState = YtbPlayerState::Stopped;
};

// The version page: five characters from the 46th on hold the minimum version.
QByteArray versionPage(const QByteArray &number)
{
    // The 45 filler bytes fill indexes 0 to 44, so the number begins at index 45. The text after
    // it makes sure that a reader taking more than five characters gets something that is no
    // number.
    return QByteArray(45, 'v') + number + QByteArray("<end>");
}

// The page asking for `version` as the service writes it ("01210" for 1.2.10).
QByteArray versionPageFor(const QString &version)
{
    // A plain number has no leading zeros, so 1210 is padded to five characters; without that, the
    // "<" of the closing text would slide into the part that is read.
    return versionPage(QByteArray::number(VersionToSchema(version)).rightJustified(5, '0'));
}

// The program's own version with one more build.
QString nextBuild()
{
    // Raises only the build, the smallest step up: 1.2.10 would give 1.2.11. The result is empty
    // when kProgramVersion cannot be parsed.
    const std::optional<VersionParts> own = ParseVersion(QString::fromLatin1(kProgramVersion));
    return own ? QStringLiteral("%1.%2.%3").arg(own->major).arg(own->minor).arg(own->build + 1) : QString();
}

// The player made here refers back to this fixture through its window callback, so it must be
// destroyed first. Tests keep it in a local variable, which is gone before TearDown() runs.
class OnlineVideosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLoopbackOnly(true);
        ASSERT_TRUE(server.isListening());
        // By default the page asks for exactly the running version, which passes the gate. A test
        // that needs another result routes the same path again before it plays.
        server.route(QStringLiteral("/vlversfr.php"),
                     LocalHttpReply::text(versionPageFor(QString::fromLatin1(kProgramVersion))));
        server.route(QStringLiteral("/youtube_pitch.js"), LocalHttpReply::text("function setPitch(n) {}"));
        config.setSecondService(server.url());
        config.setService(server.url());
        config.setServicePages(server.url());
        CurrentMedia = MEDIA_FILE();
        // The type decides what StopYoutube() does: with this one it pauses and rewinds, with
        // mftMidi it stops the page outright.
        CurrentMedia.tipo = mftYTBS;
        StartPoint = 0;
        KeyShift = 0;
        SetPrompter(&prompter);
        // The notifier is shared between tests, so a message left by an earlier one could
        // otherwise satisfy the check for an internet error.
        testenv::notifier().clear();
    }
    void TearDown() override
    {
        SetPrompter(nullptr);
        // A test may have registered its local player, which no longer exists at this point, so
        // the global pointer is cleared before anything can use it.
        SetOnlineVideoPlayer(nullptr);
        CurrentMedia = MEDIA_FILE();
        StartPoint = 0;
        KeyShift = 0;
    }
    // The program version has to be set before the first Youtube_PLAY, since the gate compares it
    // with the number on the version page.
    std::unique_ptr<OnlineVideos> make(OnlineVideos::Hooks hooks = {})
    {
        auto v = std::make_unique<OnlineVideos>(
            config, [this] { return &window; }, std::move(hooks));
        v->setProgramVersion(QString::fromLatin1(kProgramVersion));
        return v;
    }

    LocalHttpServer server;
    WebConfig config;
    FakeWindow window;
    ScriptedPrompter prompter;
};

TEST_F(OnlineVideosTest, FirstVideoPassesTheGateInjectsThePitchScriptAndWaitsForTheTerms)
{
    std::unique_ptr<OnlineVideos> owned = make();
    OnlineVideos &videos = *owned;
    videos.Youtube_PLAY(QStringLiteral("abc_-9?start=30"));
    // The checks below do not wait, so playPending() must turn true only after the gate has passed
    // and the script has been injected.
    ASSERT_SOON(videos.playPending());
    EXPECT_TRUE(videos.gatePassed());
    EXPECT_TRUE(videos.pitchScriptInjected());
    ASSERT_EQ(window.host.userScripts.size(), 1);
    EXPECT_TRUE(window.host.userScripts.first().endsWith(QStringLiteral("function setPitch(n) {}")));
    EXPECT_EQ(window.termsShown, 1);
    EXPECT_EQ(videos.startOffset(), 30);
    // The code is split at the question mark: abc_-9 becomes the id and 30 the start parameter.
    EXPECT_EQ(videos.pageUrl(), server.url(QStringLiteral("youtube_android_view.php?id=abc_-9&start=30")));
    EXPECT_TRUE(window.host.navigations.isEmpty()); // nothing plays before the terms

    videos.acceptTerms();
    EXPECT_FALSE(videos.playPending());
    EXPECT_EQ(window.playerPanelShown, 1);
    EXPECT_TRUE(window.saveVisible); // a search result can be saved
    EXPECT_TRUE(window.browserShown);
    EXPECT_TRUE(window.polling);
    ASSERT_EQ(window.host.navigations.size(), 1);
    EXPECT_EQ(window.host.navigations.first(), videos.pageUrl());

    // The next video asks neither the gate nor the script again.
    const int requests = server.requestCount();
    // The terms hold for later videos too, so this one navigates without a second acceptTerms().
    videos.Youtube_PLAY(QStringLiteral("second"));
    ASSERT_SOON(window.host.navigations.size() == 2);
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_EQ(window.host.userScripts.size(), 1);
}

// StartPoint counts milliseconds and the offset seconds, so 45000 gives 45, and it wins over a
// start written in the code. With StartPoint at 0 the code's own start counts, read up to the next
// "&", so "5&x=y" gives 5. Text that is no number gives 0, and an offset of 0 leaves the start
// parameter out of the address.
TEST_F(OnlineVideosTest, StartPointOfTheSongSetsTheOffset)
{
    struct Case {
        const char *code;
        qint32 startPoint;
        qint64 offset;
        const char *page;
    } cases[] = {
        {"abc", 45000, 45, "youtube_android_view.php?id=abc&start=45"},
        {"abc?start=30", 45000, 45, "youtube_android_view.php?id=abc&start=45"},
        {"abc?start=abc", 0, 0, "youtube_android_view.php?id=abc"},
        {"abc?start=5&x=y", 0, 5, "youtube_android_view.php?id=abc&start=5"},
        {"abc", 0, 0, "youtube_android_view.php?id=abc"},
    };
    std::unique_ptr<OnlineVideos> owned = make();
    OnlineVideos &videos = *owned;
    videos.acceptTerms();
    int shown = 0;
    for (const Case &c : cases) {
        StartPoint = c.startPoint;
        videos.Youtube_PLAY(QString::fromLatin1(c.code));
        ++shown;
        // The navigations add up over the cases, so waiting for the exact count makes sure that
        // the last entry belongs to this case.
        ASSERT_SOON(window.host.navigations.size() == shown);
        EXPECT_EQ(videos.startOffset(), c.offset) << c.code;
        EXPECT_EQ(window.host.navigations.last(), server.url(QString::fromLatin1(c.page))) << c.code;
    }
}

TEST_F(OnlineVideosTest, ACodeWithOtherCharactersNeverReachesTheAddress)
{
    std::unique_ptr<OnlineVideos> owned = make();
    OnlineVideos &videos = *owned;
    videos.acceptTerms();
    videos.Youtube_PLAY(QStringLiteral("abc/../x&y=1"));
    ASSERT_SOON(videos.gatePassed());
    QTest::qWait(0);
    for (const QUrl &u : window.host.navigations)
        EXPECT_FALSE(u.toString().contains(QStringLiteral(".."))) << u.toString().toStdString();
}

TEST_F(OnlineVideosTest, OlderProgramAsksToUpdate)
{
    server.route(QStringLiteral("/vlversfr.php"), LocalHttpReply::text(versionPageFor(nextBuild())));
    QUrl opened;
    bool ended = false;
    OnlineVideos::Hooks hooks;
    // A refused version opens the download page and ends the program, so both steps are only
    // recorded here. The lambdas write to opened and ended, which are declared before the player
    // and so outlive it.
    hooks.openUrl = [&](const QUrl &u) { opened = u; };
    hooks.endProgram = [&] { ended = true; };
    std::unique_ptr<OnlineVideos> owned = make(hooks);
    OnlineVideos &videos = *owned;
    // Set before the play, as the question comes up while ASSERT_SOON is waiting and nobody could
    // answer it then.
    prompter.nextAnswer = true;
    videos.Youtube_PLAY(QStringLiteral("abc"));
    // The address is checked without further waiting, so it must be opened before the program is
    // ended.
    ASSERT_SOON(ended);
    EXPECT_FALSE(videos.gatePassed());
    EXPECT_EQ(prompter.questions.size(), 1);
    EXPECT_TRUE(opened.toString().endsWith(QStringLiteral("download_new.php?code=14014")));
    EXPECT_EQ(window.termsShown, 0);
}

TEST_F(OnlineVideosTest, FailedVersionCheckShowsTheInternetErrorAndTriesAgain)
{
    // A server error is not a demand to update: the gate stays closed and the user gets a message,
    // but no question is asked.
    server.route(QStringLiteral("/vlversfr.php"), LocalHttpReply::text("gone", 500));
    std::unique_ptr<OnlineVideos> owned = make();
    OnlineVideos &videos = *owned;
    videos.Youtube_PLAY(QStringLiteral("abc"));
    ASSERT_SOON(videos.versionCheckFailed());
    EXPECT_FALSE(videos.gatePassed());
    EXPECT_TRUE(prompter.questions.isEmpty());
    ASSERT_FALSE(testenv::notifier().infos.isEmpty());
    EXPECT_TRUE(testenv::notifier().infos.last().startsWith(QStringLiteral("INTERNET ERROR")));
    // The next video asks again and plays once the page answers.
    server.route(QStringLiteral("/vlversfr.php"), LocalHttpReply::text(versionPage("01000")));
    videos.Youtube_PLAY(QStringLiteral("abc"));
    ASSERT_SOON(videos.gatePassed());
}

TEST_F(OnlineVideosTest, FailedPitchScriptPlaysWithoutKeyChangeAndRetriesNextTime)
{
    // The video does not depend on the script: when the request fails, the page is still opened.
    // The script counts as injected only after it has arrived, which is why the second play
    // fetches it again.
    server.route(QStringLiteral("/youtube_pitch.js"), LocalHttpReply::drop());
    std::unique_ptr<OnlineVideos> owned = make();
    OnlineVideos &videos = *owned;
    videos.acceptTerms();
    videos.Youtube_PLAY(QStringLiteral("abc"));
    ASSERT_SOON(window.host.navigations.size() == 1);
    EXPECT_FALSE(videos.pitchScriptInjected());
    EXPECT_TRUE(window.host.userScripts.isEmpty());

    server.route(QStringLiteral("/youtube_pitch.js"), LocalHttpReply::text("function setPitch(n) {}"));
    videos.Youtube_PLAY(QStringLiteral("abc"));
    ASSERT_SOON(window.host.navigations.size() == 2);
    EXPECT_TRUE(videos.pitchScriptInjected());
    EXPECT_EQ(window.host.userScripts.size(), 1);
}

TEST_F(OnlineVideosTest, StopPausesAndRewindsToTheOffset)
{
    std::unique_ptr<OnlineVideos> owned = make();
    OnlineVideos &videos = *owned;
    videos.setSongsPageUrl(server.url(QStringLiteral("youtubesongs.html")));
    videos.acceptTerms();
    videos.Youtube_PLAY(QStringLiteral("abc?start=12"));
    ASSERT_SOON(window.host.navigations.size() == 1);
    // Status 1 puts the page into the playing state, so that the stop has a state to change back.
    videos.page().JresultAction(QStringLiteral("ytb_stat:1"));
    window.host.scripts.clear();
    videos.StopYoutube();
    // The order matters: pause first, then seek. The video goes back to its own offset of 12
    // seconds, while the main seek bar goes to 0.
    EXPECT_EQ(window.host.scripts,
              (QStringList{QStringLiteral("pauseVideo()"), QStringLiteral("seekVideo(12)")}));
    EXPECT_EQ(window.stoppedTo, server.url(QStringLiteral("youtubesongs.html")));
    EXPECT_FALSE(window.browserShown);
    EXPECT_FALSE(window.polling);
    EXPECT_EQ(window.seekPercent, 0);
    EXPECT_EQ(videos.page().playerState(), YtbPlayerState::Stopped);

    // Another kind of song stops the page outright.
    CurrentMedia.tipo = mftMidi;
    window.host.scripts.clear();
    videos.StopYoutube();
    EXPECT_EQ(window.host.scripts, QStringList{QStringLiteral("stopVideo()")});
}

TEST_F(OnlineVideosTest, KeyChangeAndReadyPageSetThePitch)
{
    std::unique_ptr<OnlineVideos> owned = make();
    OnlineVideos &videos = *owned;
    videos.acceptTerms();
    videos.Youtube_PLAY(QStringLiteral("abc"));
    ASSERT_SOON(window.host.navigations.size() == 1);
    // SetSongKey() is given no player, so the one under test has to be registered before the key
    // is changed.
    SetOnlineVideoPlayer(&videos);
    // The transport's key change reaches the page.
    CurrentMedia.tipo = mftYTBC;
    SetSongKey(3);
    EXPECT_EQ(window.host.lastScript(), QStringLiteral("setPitch(3)"));
    // A ready page gets the song's key before it plays.
    KeyShift = -2;
    window.host.scripts.clear();
    // Status -1 reports a ready page. KeyShift was written directly, not through SetSongKey(), so
    // the -2 below must have been read when the page became ready.
    videos.page().JresultAction(QStringLiteral("ytb_stat:-1"));
    ASSERT_GE(window.host.scripts.size(), 1);
    EXPECT_EQ(window.host.scripts.first(), QStringLiteral("setPitch(-2)"));
    EXPECT_TRUE(window.host.scripts.contains(QStringLiteral("playVideo()")));
}

// YtbEnded() returns true only when the next video takes over; a loop and the end of the show both
// give false. The three parts use the same player one after the other, so each sets the globals it
// depends on.
TEST_F(OnlineVideosTest, EndOfVideoLoopsOrHandsOverToTheNextSong)
{
    std::unique_ptr<OnlineVideos> owned = make();
    OnlineVideos &videos = *owned;
    videos.acceptTerms();
    videos.Youtube_PLAY(QStringLiteral("abc"));
    ASSERT_SOON(window.host.navigations.size() == 1);

    // A looping list plays the video again.
    CurrentSongList = 3;
    // Looping is kept per list number, so the list switched on here has to be the one in
    // CurrentSongList.
    ListLoop.set(3, true);
    window.host.scripts.clear();
    EXPECT_FALSE(videos.YtbEnded());
    EXPECT_EQ(window.host.scripts,
              (QStringList{QStringLiteral("seekVideo(0)"), QStringLiteral("playVideo()")}));
    ListLoop.set(3, false);

    // No next song: the show ends, the poll stops.
    NextSongCaption = QStringLiteral("STOP");
    NextMedia = MEDIA_FILE();
    // Turned on by hand, so that finding it off afterwards shows that YtbEnded() stopped it.
    window.polling = true;
    EXPECT_FALSE(videos.YtbEnded());
    EXPECT_TRUE(SongEnded);
    EXPECT_FALSE(window.polling);

    // A next song that is a video: it takes over and the poll keeps running.
    NextSongCaption = QStringLiteral("Next one");
    NextMedia.tipo = mftYTBC;
    NextMedia.filename = QStringLiteral("nextcode");
    WAIT_ALWAYS = false;
    // Cleared first, so that a true afterwards can only come from the handover.
    EndOfSongPending = false;
    window.polling = true;
    EXPECT_TRUE(videos.YtbEnded());
    EXPECT_TRUE(EndOfSongPending);
    EXPECT_TRUE(window.polling);
    EXPECT_EQ(CurrentMedia.filename, QStringLiteral("nextcode"));
    // TearDown() does not reset these globals, so they are put back here for the tests that
    // follow.
    EndOfSongPending = false;
    SongEnded = false;
    NextSongCaption.clear();
    NextMedia = MEDIA_FILE();
    CurrentSongList = 0;
}

} // namespace
