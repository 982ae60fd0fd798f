#pragma once
// The reply of the maker's online video search, read into at most 15
// results. The reply is JSON: keys are found by name, not by nesting — the
// first array whose elements are objects holding "videoId" (at any depth)
// gives one result per element ("videoId", "title", "description" and the
// first "url", each the shallowest of its name in the element). When that
// gives no result (or the reply is not JSON), a text search over the reply
// reads "totalResults" and then each "videoId", "title", "description" and
// "url" in turn, honouring JSON escapes. Results whose code is not a valid
// video code are dropped.
//
// Thread: any (pure).

#include <QList>
#include <QString>

struct VideoSearchResult {
    QString id;
    QString title;
    QString desc;
    QString thumbUrl; // as the reply gives it; see ThumbnailFetchUrl
};

inline constexpr int kYtbMaxSearchResults = 15;

// False when the reply cannot be read at all (not JSON with results and no
// readable "totalResults"): the caller reports a connection problem. True
// with an empty list means the search found nothing.
bool ParseYoutubeResults(const QString &reply, QList<VideoSearchResult> *results);
