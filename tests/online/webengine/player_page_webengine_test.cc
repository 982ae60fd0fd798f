// The online-video player against a real QtWebEngine page served by the local
// test server: the pitch script is injected before the page's own script,
// the poll follows the page from ready to playing, the key reaches the page,
// and the end of the video is acted on once.

#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "local_http_server.h"
#include "online/http/http_transfers.h"
#include "online/player/online_videos.h"
#include "online/player/web_view_module.h"
#include "online/player/ytb_search.h"
#include "online/widgets/browser_panel.h"
#include "online/widgets/form_youtube.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QByteArray kPage = R"(<!DOCTYPE html><html><body><p>player</p><script>
var st = -1; var calls = [];
function getStatus() { return "ytb_stat:" + st; }
function getDuration() { return "ytb_cdur:120"; }
function getCurrentTime() { return "ytb_ctme:7"; }
function playVideo() { calls.push("play"); st = 1; }
function pauseVideo() { calls.push("pause"); st = 2; }
function pauseresumeVideo() { calls.push("pauseresume"); }
function stopVideo() { calls.push("stop"); }
function seekVideo(s) { calls.push("seek" + s); }
function setPlayerVolume(v) { calls.push("vol" + v); }
</script></body></html>)";

const QByteArray kPitchScript = "window.pitchCalls = []; function setPitch(n) { window.pitchCalls.push(n); }";

// Runs a script in the page and waits (bounded) for its text result.
QString evaluate(PageScriptHost &host, const QString &script)
{
    QString result;
    bool done = false;
    host.runScript(script, [&](const QString &r) {
        result = r;
        done = true;
    });
    for (int i = 0; i < 200 && !done; ++i)
        QTest::qWait(50);
    return result;
}

TEST(PlayerPageWebEngine, RealPagePlaysWithTheKeyAndEndsOnce)
{
    SetLoopbackOnly(true);
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route(QStringLiteral("/vlversfr.php"),
                 LocalHttpReply::text(QByteArray(45, 'v') + "00100" + QByteArray("<end>")));
    server.route(QStringLiteral("/youtube_pitch.js"), LocalHttpReply::text(kPitchScript));
    server.route(QStringLiteral("/youtube_android_view.php"), [] {
        LocalHttpReply r = LocalHttpReply::text(kPage);
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        return r;
    }());
    WebConfig config;
    config.setService(server.url());
    config.setSecondService(server.url());
    config.setThumbnails(server.url());

    QWidget stage;
    stage.resize(640, 360);
    stage.show();
    // The web view comes from the module built beside the program.
    WebViewModule module(QStringLiteral(VONLIRA_WEBVIEW_DIR));
    BrowserPanel browser(&stage, module);
    std::unique_ptr<TFormYoutube> form;
    OnlineVideos videos(config, [&form]() -> OnlineVideoWindow * { return form.get(); });
    videos.setProgramVersion(QString::fromLatin1(kProgramVersion));
    YtbSearch search(config);
    form = std::make_unique<TFormYoutube>(videos, search, &browser);

    CurrentMedia = MEDIA_FILE();
    CurrentMedia.tipo = mftYTBS;
    KeyShift = 2;
    NextSongCaption = QStringLiteral("STOP");
    SongEnded = false;
    videos.acceptTerms();
    videos.Youtube_PLAY(QStringLiteral("vid1"));

    QTRY_VERIFY_WITH_TIMEOUT(videos.page().playerState() == YtbPlayerState::Playing, 30000);
    EXPECT_TRUE(browser.isShown());
    EXPECT_TRUE(form->pollRunning());
    PageScriptHost *host = browser.host();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(module.state(), WebViewModule::State::Loaded);
    EXPECT_TRUE(module.problem().isEmpty());
    EXPECT_EQ(host->url(), server.url(QStringLiteral("youtube_android_view.php?id=vid1")));
    // The injected script ran before the page: the ready page got the key.
    EXPECT_EQ(evaluate(*host, QStringLiteral("JSON.stringify(window.pitchCalls)")), QStringLiteral("[2]"));
    EXPECT_TRUE(evaluate(*host, QStringLiteral("calls.join(',')")).contains(QStringLiteral("play")));
    QTRY_COMPARE_WITH_TIMEOUT(videos.page().duration(), 120, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form->timeLabel()->text(), QStringLiteral("00:07"), 10000);

    // The video ends: the page keeps answering "0", the end is acted on once.
    evaluate(*host, QStringLiteral("st = 0; 'ok'"));
    QTRY_VERIFY_WITH_TIMEOUT(SongEnded.load(), 10000);
    EXPECT_FALSE(form->pollRunning());
    EXPECT_EQ(evaluate(*host, QStringLiteral("calls.filter(function (c) { return c == 'stop'; }).length")),
              QStringLiteral("1"));

    form.reset();
    KeyShift = 0;
    SongEnded = false;
    NextSongCaption.clear();
    CurrentMedia = MEDIA_FILE();
}

} // namespace
