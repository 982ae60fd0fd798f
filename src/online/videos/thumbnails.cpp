/*
 * Decides which address a thumbnail is fetched from and delivers its bytes. Catalogue codes and
 * plain addresses both pass through ThumbnailFetchUrl, and FetchThumbnailAsync applies it once
 * more to the URL it is given. A refused address, a failed fetch and an empty body look the same
 * to the callback: a default Thumbnail.
 */
#include "online/videos/thumbnails.h"

#include "online/videos/video_code.h"

#include <QCoreApplication>
#include <QTimer>

QUrl ThumbnailFetchUrl(const QString &address)
{
    QUrl u(address.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return QUrl();
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("https"))
        u.setScheme(QStringLiteral("http"));
    else if (scheme != QLatin1String("http"))
        return QUrl();
    return u;
}

QUrl CatalogueThumbnailUrl(const WebConfig &config, const QString &code)
{
    // The suffix is cut off before the check, since "?" and "=" would make the code invalid.
    const QString base = VideoCodeBase(code.trimmed());
    if (!IsValidVideoCode(base))
        return QUrl();
    const QUrl u = config.thumbnailUrl(base);
    return u.isEmpty() ? QUrl() : ThumbnailFetchUrl(u.toString());
}

TransferHandle FetchThumbnailAsync(const QUrl &url, QObject *context,
                                   std::function<void(const Thumbnail &)> done)
{
    // Repeating the check does no harm, because an http address passes through with its scheme
    // unchanged.
    const QUrl fetch = url.isEmpty() ? QUrl() : ThumbnailFetchUrl(url.toString());
    if (fetch.isEmpty()) {
        // Same contract as a fetch: later, on this thread, not after `context` ends.
        QTimer::singleShot(0, context ? context : QCoreApplication::instance(), [done] {
            if (done)
                done(Thumbnail());
        });
        return TransferHandle();
    }
    return GetUrlBytesAsync(fetch, kThumbnailMaxBytes, context, [done](const BytesReply &r) {
        Thumbnail t;
        if (r.ok() && !r.bytes.isEmpty()) {
            t.placeholder = false;
            t.bytes = r.bytes;
        }
        if (done)
            done(t);
    });
}
