#pragma once
// Which thumbnail pictures are fetched: only http and https addresses with a
// host, https read as http (the video service's thumbnail host answers both,
// and the search reply's addresses are fetched that way), at most 1 MiB.
// Anything else, or a failed fetch, shows the placeholder picture.
//
// Thread: the fetch runs on the calling thread's event loop (UI thread).

#include "online/http/http_transfers.h"
#include "online/web_config.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

inline constexpr qint64 kThumbnailMaxBytes = 1024 * 1024;

// The address to fetch, or an empty QUrl when the placeholder shows.
QUrl ThumbnailFetchUrl(const QString &address);
// The catalogue's thumbnail of a code (its part before any "?"), or an
// empty QUrl when the code is not valid or no thumbnail host is configured.
QUrl CatalogueThumbnailUrl(const WebConfig &config, const QString &code);

struct Thumbnail {
    bool placeholder = true;
    QByteArray bytes; // the picture file's bytes when not a placeholder
};

// Fetches one thumbnail; `done` runs once, later, on the calling thread (also
// for an address that is not fetched), unless `context` ends first.
TransferHandle FetchThumbnailAsync(const QUrl &url, QObject *context,
                                   std::function<void(const Thumbnail &)> done);
