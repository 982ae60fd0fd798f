/*
 * Collects the base addresses of the web services and builds full request addresses from them. For
 * each address the environment wins over the JSON file, and the browser pages fall back to the
 * first service when neither names them. Loaded bases end in a slash, which lets a request simply
 * be appended as text.
 */
#include "online/web_config.h"

#include "common/texts.h"
#include "online/web_service.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QUrl withSlash(QUrl u)
{
    if (u.isValid() && !u.isEmpty() && !u.path().endsWith('/'))
        u.setPath(u.path() + '/');
    return u;
}

QUrl fromEnv(const char *name)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QUrl() : withSlash(QUrl(QString::fromUtf8(v)));
}

QUrl join(const QUrl &base, const QString &request)
{
    // Without a base the caller gets an empty QUrl, not a relative address made of the request
    // alone.
    if (!base.isValid() || base.isEmpty())
        return QUrl();
    QString r = request;
    while (r.startsWith('/'))
        r.remove(0, 1);
    return QUrl(base.toString() + r);
}

} // namespace

WebConfig WebConfig::load(const QString &dataFolder)
{
    WebConfig c;
    c.service_ = fromEnv("VONLIRA_SERVICE_URL");
    c.pages_ = fromEnv("VONLIRA_SERVICE_PAGES_URL");
    c.service2_ = fromEnv("VONLIRA_SERVICE2_URL");
    c.thumbs_ = fromEnv("VONLIRA_THUMBS_URL");
    QFile f(QDir(dataFolder).filePath(QString::fromLatin1(kFileName)));
    if (!dataFolder.isEmpty() && f.open(QIODevice::ReadOnly)) {
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        // Fills only what the environment left empty. A missing member, one that is not a string,
        // or a file that is not valid JSON leaves the target as it was.
        auto pick = [&o](QUrl &target, const char *key) {
            if (target.isEmpty() && o.value(QLatin1String(key)).isString())
                target = withSlash(QUrl(o.value(QLatin1String(key)).toString()));
        };
        pick(c.service_, "service");
        pick(c.pages_, "servicePages");
        pick(c.service2_, "service2");
        pick(c.thumbs_, "thumbnails");
    }
    // Pages default to the first service's host over HTTPS.
    if (c.pages_.isEmpty() && c.isConfigured()) {
        // This runs after both sources, so a pages address that was given is kept. Only the scheme
        // changes; host, port and path are those of the service.
        c.pages_ = c.service_;
        c.pages_.setScheme(QStringLiteral("https"));
    }
    return c;
}

QUrl WebConfig::serviceUrl(const QString &request) const
{
    return join(service_, request);
}
QUrl WebConfig::pageUrl(const QString &page) const
{
    return join(pages_, page);
}
QUrl WebConfig::secondServiceUrl(const QString &request) const
{
    return join(service2_, request);
}

QUrl WebConfig::thumbnailUrl(const QString &videoCode) const
{
    return join(thumbs_, QString::fromLatin1(webservice::kThumbPrefix) + videoCode +
                             QString::fromLatin1(webservice::kThumbSuffix));
}

QString ServiceNotConfiguredText()
{
    return LngText("LngServiceNotConfigured", "The online service is not configured.");
}
