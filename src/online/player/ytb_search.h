#pragma once
// The searches of the online-video window: the maker's catalogue (downloaded
// once into YtbCatalogFile, ranked by the words of the query) and the online
// search through the maker's search page. Results fill at most 15 slots;
// thumbnails are fetched separately so that the list shows at once and the
// pictures fill in as they arrive. The catalogue is also the song list -2
// (installed through SetCatalogueSource).
//
// Thread: UI thread; the requests are asynchronous with their callbacks on
// the UI thread.

#include "online/http/http_transfers.h"
#include "online/web_config.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// One shown result.
struct YtbResult {
    QString id;
    QString title;
    QString desc;
    QUrl thumbUrl; // empty: no picture to fetch (a placeholder shows)
};

class YtbSearch {
public:
    static constexpr int kMaxShown = 15;
    static constexpr qint64 kMaxThumbBytes = 1024 * 1024;

    explicit YtbSearch(WebConfig config);
    ~YtbSearch();
    void setConfig(WebConfig config) { config_ = std::move(config); }
    // The catalogue becomes the song list -2 (until this object ends).
    void installAsCatalogueSource();

    // The catalogue: downloaded at the first call of the run; `done` gets
    // whether it is loaded. With `search`, the song list shows it filtered by
    // `filter` (the main window's search text).
    void FetchYtbList(bool search, const QString &filter, std::function<void(bool loaded)> done);
    // Reads YtbCatalogFile; false (and not loaded) when it cannot be read.
    bool LoadYtbList();
    bool catalogueLoaded() const { return loaded_; }
    int catalogueSize() const { return static_cast<int>(titles_.size()); }

    // Ranks the catalogue by the query's words into the result slots;
    // returns the number of results.
    int SearchYtbList(const QString &text);
    // The online search; `done` gets whether the reply could be read.
    void SearchYoutubeOnline(const QString &text, std::function<void(bool ok)> done);
    // Fetches one thumbnail (http/https only, at most 1 MiB); empty bytes
    // on any failure. `context` ends the fetch when destroyed.
    void fetchThumbnail(const QUrl &url, QObject *context, std::function<void(const QByteArray &bytes)> done);

    const QList<YtbResult> &results() const { return results_; }
    void clearResults() { results_.clear(); }

private:
    WebConfig config_;
    QObject context_;
    bool loaded_ = false;
    bool catalogueInstalled_ = false;
    bool fetching_ = false;
    QStringList codes_;
    QStringList titles_;
    QList<YtbResult> results_;
    TransferHandle onlineSearch_;
};
