// libFuzzer target for the readers of the online-video service's replies:
// the search reply (JSON and the text search), the catalogue list, the
// version page and video codes with their start suffix.

#include "fuzz_support.h"

#include "online/http/http_types.h"
#include "online/videos/search_reply.h"
#include "online/videos/thumbnails.h"
#include "online/videos/version_gate.h"
#include "online/videos/video_code.h"
#include "online/videos/ytb_catalogue.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = fuzz::setUp("online_replies");
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(input);

    QList<VideoSearchResult> results;
    if (ParseYoutubeResults(text, &results)) {
        for (const VideoSearchResult &r : results) {
            if (!IsValidVideoCode(r.id) || results.size() > kYtbMaxSearchResults)
                __builtin_trap();
            (void)ThumbnailFetchUrl(r.thumbUrl);
        }
    }

    const QList<yType> catalogue = ParseYtbCatalogue(input);
    QStringList titles;
    for (const yType &e : catalogue)
        titles << e.title;
    (void)RankYtbTitles(titles, text.left(64));

    TextReply page;
    page.text = text;
    (void)CheckVersionReply(page, QStringLiteral("1.2.10"));

    const ParsedVideoCode parsed = ParseVideoCode(text.left(256), 0);
    const QString request = PlayerPageRequest(parsed);
    if (!request.isEmpty() && (request.contains('/') || request.count('?') != 1))
        __builtin_trap();
    return 0;
}
