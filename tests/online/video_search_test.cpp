// The online search's reply, read by key names, and the thumbnail policy.

#include "http_test_util.h"
#include "online/videos/search_reply.h"
#include "online/videos/thumbnails.h"

#include <gtest/gtest.h>

using httptest::HttpTest;
using httptest::spinUntil;

namespace {

// Checks how search replies become result lists and which picture addresses may be fetched.
// ParseYoutubeResults gets nested JSON, a flat array and text that is not valid JSON; its return
// value tells whether the reply was readable, and the list holds the entries found. Picture
// addresses are first tested against the address rules alone, then fetched from a local server.
// Fetch results arrive through a callback, so that test must keep events running until each one
// has come.
TEST(VideoSearchReply, NestedJsonFoundByName)
{
    // Four items go in and two come out: one id holds characters a code may not have, and one item
    // has no id. The channelTitle stands before the title to show that a key must match by its
    // whole name.
    const QString reply = QStringLiteral(R"({
      "kind": "searchListResponse",
      "pageInfo": {"totalResults": 2, "resultsPerPage": 15},
      "items": [
        {"id": {"kind": "video", "videoId": "abc123"},
         "snippet": {"channelTitle": "Chan", "title": "Volare \"live\" caff\u00e8",
                     "description": "A \\ slash / and more",
                     "thumbnails": {"default": {"url": "https://i.example/vi/abc123/default.jpg"},
                                    "high": {"url": "https://i.example/vi/abc123/hq.jpg"}}}},
        {"id": {"videoId": "bad code!"}, "snippet": {"title": "dropped"}},
        {"snippet": {"title": "no id"}},
        {"id": {"videoId": "def-456"}, "snippet": {"title": "Second", "description": ""}}
      ]})");
    QList<VideoSearchResult> r;
    ASSERT_TRUE(ParseYoutubeResults(reply, &r));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].id, "abc123");
    EXPECT_EQ(r[0].title, QString::fromUtf8("Volare \"live\" caff\xc3\xa8"));
    EXPECT_EQ(r[0].desc, "A \\ slash / and more");
    // Two picture addresses are offered, and the one under "default" is taken.
    EXPECT_EQ(r[0].thumbUrl, "https://i.example/vi/abc123/default.jpg");
    EXPECT_EQ(r[1].id, "def-456");
    // A missing picture leaves the address empty but does not cost the entry its place in the
    // list.
    EXPECT_EQ(r[1].thumbUrl, "");
}

TEST(VideoSearchReply, FlatArrayAndAtMostFifteen)
{
    QString reply = QStringLiteral("[");
    for (int i = 0; i < 20; ++i)
        reply +=
            QStringLiteral(R"({"videoId":"v%1","title":"T%1","description":"D","url":"http://h/%1.jpg"},)")
                .arg(i);
    // The loop leaves a comma after the last object. It has to go, or the array would not be valid
    // JSON and this would no longer test the JSON path.
    reply.chop(1);
    reply += ']';
    QList<VideoSearchResult> r;
    ASSERT_TRUE(ParseYoutubeResults(reply, &r));
    // Twenty entries are offered and the first ones are kept in their order, so index 14 holds
    // v14.
    ASSERT_EQ(r.size(), kYtbMaxSearchResults);
    EXPECT_EQ(r[14].id, "v14");
    EXPECT_EQ(r[14].title, "T14");
}

TEST(VideoSearchReply, TextSearchWhenNotJson)
{
    // The service's own layout, with a stray unescaped quote in a title and a
    // trailing part that is not JSON.
    const QString reply = QStringLiteral(
        "garbage {\"totalResults\": 2, \"items\": [\n"
        "{\"videoId\": \"abc123\", \"title\": \"Say \"hello\" now\", \"description\": \"d1 \\u00e8\", "
        "\"url\": \"https://i.example/1.jpg\", },\n"
        "{\"videoId\": \"def456\", \"title\": \"Two\", \"description\": \"d2\", \"url\": "
        "\"http://i.example/2.jpg\", }\n"
        "<br>warning");
    QList<VideoSearchResult> r;
    ASSERT_TRUE(ParseYoutubeResults(reply, &r));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].id, "abc123");
    // The title runs on to the quote that really closes it; stopping at the first inner quote
    // would leave only "Say ".
    EXPECT_EQ(r[0].title, "Say \"hello\" now");
    EXPECT_EQ(r[0].desc, QString::fromUtf8("d1 \xc3\xa8"));
    EXPECT_EQ(r[0].thumbUrl, "https://i.example/1.jpg");
    EXPECT_EQ(r[1].id, "def456");
}

TEST(VideoSearchReply, NoResultsAndUnreadableReplies)
{
    QList<VideoSearchResult> r;
    // Nothing found is still a readable reply: the result is true with an empty list. The false
    // results below let a caller report a failed search instead of an empty one.
    EXPECT_TRUE(ParseYoutubeResults(R"({"totalResults": 0, "items": []})", &r));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(ParseYoutubeResults("-2", &r));
    EXPECT_FALSE(ParseYoutubeResults("", &r));
    EXPECT_FALSE(ParseYoutubeResults("<html>busy</html>", &r));
    // Being valid JSON is not enough: a total that is not a number makes the reply unreadable.
    EXPECT_FALSE(ParseYoutubeResults(R"({"totalResults": "many"})", &r));
    // More announced than present: what is there.
    EXPECT_TRUE(ParseYoutubeResults(
        R"(x "totalResults": 9, "videoId": "a1", "title": "T", "description": "D", "url": "u", )", &r));
    EXPECT_EQ(r.size(), 1);
}

TEST(VideoThumbnails, Policy)
{
    struct Case {
        const char *address;
        const char *fetched;
    };
    // The scheme is matched without regard to case, and https is rewritten to http. Only the
    // scheme changes, so the "https" folder in the third row's path stays. Other schemes and
    // addresses without a host give an empty URL.
    const Case cases[] = {
        {"http://i.example/vi/a/default.jpg", "http://i.example/vi/a/default.jpg"},
        {"https://i.example/vi/a/default.jpg", "http://i.example/vi/a/default.jpg"},
        {"HTTPS://i.example/https/x.jpg", "http://i.example/https/x.jpg"},
        {"file:///etc/passwd", ""},
        {"file://host/share/x.jpg", ""},
        {"ftp://i.example/x.jpg", ""},
        {"data:image/png;base64,AAAA", ""},
        {"javascript:alert(1)", ""},
        {"/relative/x.jpg", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ThumbnailFetchUrl(QString::fromLatin1(c.address)).toString(),
                  QString::fromLatin1(c.fetched))
            << c.address;

    WebConfig config;
    // Without a configured picture address there is nothing to build on, so the result is empty
    // and not a relative path.
    EXPECT_TRUE(CatalogueThumbnailUrl(config, "abc").isEmpty());
    config.setThumbnails(QUrl("http://127.0.0.1:9/"));
    // The start offset belongs to playback and is dropped: "abc?start=30" uses the picture of
    // "abc".
    EXPECT_EQ(CatalogueThumbnailUrl(config, "abc?start=30").toString(),
              "http://127.0.0.1:9/vi/abc/default.jpg");
    // A code with a slash or dots would lead out of the /vi/ folder, so it yields no address.
    EXPECT_TRUE(CatalogueThumbnailUrl(config, "../x").isEmpty());
}

class VideoThumbnailFetch : public HttpTest {};

TEST_F(VideoThumbnailFetch, PlaceholderUnlessASmallPictureArrives)
{
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0") + QByteArray(1000, 'j');
    server.route("/vi/ok/default.jpg", LocalHttpReply::text(jpeg));
    server.route("/vi/big/default.jpg", LocalHttpReply::text(QByteArray(kThumbnailMaxBytes + 1, 'j')));
    server.route("/vi/gone/default.jpg", LocalHttpReply::text("", 404));
    struct Case {
        QUrl url;
        bool placeholder;
    };
    const Case cases[] = {
        {server.url("vi/ok/default.jpg"), false},
        {server.url("vi/big/default.jpg"), true},
        {server.url("vi/gone/default.jpg"), true},
        {QUrl("file:///etc/passwd"), true},
        {QUrl(), true},
    };
    QObject context;
    for (const Case &c : cases) {
        bool done = false;
        Thumbnail got;
        // The callback writes to locals of this loop round by reference, so the round must not end
        // normally before it has run; the wait below sees to that.
        FetchThumbnailAsync(c.url, &context, [&](const Thumbnail &t) {
            got = t;
            done = true;
        });
        // This holds for the refused addresses too, although they need no transfer: a caller can
        // finish its own setup before the answer comes.
        EXPECT_FALSE(done) << "answers later, not inside the call";
        ASSERT_TRUE(spinUntil([&] { return done; }));
        EXPECT_EQ(got.placeholder, c.placeholder) << c.url.toString().toStdString();
        if (!c.placeholder) {
            EXPECT_EQ(got.bytes, jpeg);
        }
    }
    // Five fetches make three requests: the file address and the empty one are turned down before
    // anything is sent.
    EXPECT_EQ(server.requestCount(), 3);
}

} // namespace
