#pragma once
// Where the web services live. The addresses are not built in: they come from
// the environment (VONLIRA_SERVICE_URL, VONLIRA_SERVICE_PAGES_URL,
// VONLIRA_SERVICE2_URL, VONLIRA_THUMBS_URL) or from "webservice.json" in the
// data folder, whose members are "service", "servicePages", "service2" and
// "thumbnails". Without them every online function reports that the service
// is not configured.

#include <QString>
#include <QUrl>

class WebConfig {
public:
    // Reads the environment, then the data folder's file for what is missing.
    static WebConfig load(const QString &dataFolder);

    bool isConfigured() const { return service_.isValid() && !service_.isEmpty(); }
    bool hasSecondService() const { return service2_.isValid() && !service2_.isEmpty(); }

    // Address of a request on the first service (plain HTTP).
    QUrl serviceUrl(const QString &request) const;
    // Address of a page of the first service opened in the browser (HTTPS).
    QUrl pageUrl(const QString &page) const;
    QUrl secondServiceUrl(const QString &request) const;
    QUrl thumbnailUrl(const QString &videoCode) const;

    void setService(const QUrl &u) { service_ = u; }
    void setServicePages(const QUrl &u) { pages_ = u; }
    void setSecondService(const QUrl &u) { service2_ = u; }
    void setThumbnails(const QUrl &u) { thumbs_ = u; }

    static constexpr char kFileName[] = "webservice.json";

private:
    QUrl service_;
    QUrl pages_;
    QUrl service2_;
    QUrl thumbs_;
};

// The text shown when an online function is used without addresses.
QString ServiceNotConfiguredText();
