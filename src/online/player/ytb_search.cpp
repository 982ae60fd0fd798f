/*
 * Two searches fill one shared result list: a local one over a catalogue held in memory as two
 * parallel lists, and a remote one through a search page. The catalogue has to be loaded, by
 * FetchYtbList or LoadYtbList, before SearchYtbList can find anything. Either search empties the
 * old results first, so they are ready when SearchYtbList returns or when the online search calls
 * `done`. Requests of the object itself run under its member context_, because their callbacks use
 * its fields.
 */
#include "online/player/ytb_search.h"

#include "common/helpers.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/songlist_view.h"
#include "online/videos/internet_error.h"
#include "online/videos/search_reply.h"
#include "online/videos/thumbnails.h"
#include "online/videos/ytb_catalogue.h"
#include "online/web_service.h"

#include <QUrl>

YtbSearch::YtbSearch(WebConfig config) : config_(std::move(config)) {}

YtbSearch::~YtbSearch()
{
    // The installed source captures `this`, so it must be withdrawn before the object goes. An
    // object that never installed one leaves the global source alone.
    if (catalogueInstalled_)
        SetCatalogueSource({});
}

void YtbSearch::installAsCatalogueSource()
{
    catalogueInstalled_ = true;
    // The lists are read at each call, not copied here, so a catalogue loaded later shows up
    // without installing again. Until then the source gives an empty list.
    SetCatalogueSource([this] {
        QList<CatalogueEntry> entries;
        if (!loaded_)
            return entries;
        entries.reserve(titles_.size());
        for (qsizetype i = 0; i < titles_.size(); ++i)
            entries.append({titles_.at(i), codes_.at(i)});
        return entries;
    });
}

void YtbSearch::FetchYtbList(bool search, const QString &filter, std::function<void(bool loaded)> done)
{
    // Shared ending of the cached and the downloaded path. The song list is opened before `done`
    // runs, and a failed load leaves the list on screen as it was.
    auto finish = [this, search, filter, done] {
        if (search && loaded_) {
            CurrentSongList = kCatalogueList;
            OPEN_SONGLIST(filter.trimmed(), false);
        }
        if (done)
            done(loaded_);
    };
    // Once loaded, no request is made and `done` runs before this call returns; after a download
    // it runs later.
    if (loaded_) {
        finish();
        return;
    }
    if (!config_.hasSecondService()) {
        ShowInfoMessage(ServiceNotConfiguredText());
        if (done)
            done(false);
        return;
    }
    const QUrl url = config_.secondServiceUrl(QString::fromLatin1(webservice::kYtbCatalog));
    DownloadUrlToFileAsync(url, YtbCatalogFile, &context_, [this, finish](const DownloadReply &reply) {
        if (reply.ok())
            LoadYtbList();
        // Covers both a failed transfer and a file that arrived but could not be read, since
        // loaded_ turns true only through LoadYtbList.
        if (!loaded_)
            ShowInfoMessage(InternetErrorText() + QStringLiteral("\r\n\r\n") +
                            LngText("LngYtbReadListFailed", "Read YTB List failed"));
        finish();
    });
}

bool YtbSearch::LoadYtbList()
{
    bool ok = false;
    const QList<yType> entries = ReadYtbCatalogueFile(YtbCatalogFile, &ok);
    // Both lists are emptied even when reading failed, so a failed reload drops the earlier
    // catalogue. They must stay the same length: index i names one video in both.
    codes_.clear();
    titles_.clear();
    if (ok) {
        codes_.reserve(entries.size());
        titles_.reserve(entries.size());
        for (const yType &e : entries) {
            codes_ << e.id;
            titles_ << e.title;
        }
    }
    loaded_ = ok;
    return ok;
}

int YtbSearch::SearchYtbList(const QString &text)
{
    // The folded text serves the log lines only; ranking gets the text as typed.
    QString folded;
    FoldAccents(text, true, folded);
    LogText(QStringLiteral("String di ricerca pulita"), folded);
    LogText(QStringLiteral("Parole totatli"),
            QString::number(folded.split(QLatin1Char(' '), Qt::SkipEmptyParts).size()));
    const QList<int> matches = RankYtbTitles(titles_, text);
    LogText(QStringLiteral("Trovati "), QString::number(matches.size()));
    results_.clear();
    for (int index : matches) {
        if (results_.size() >= kMaxShown)
            break;
        YtbResult r;
        r.id = codes_.at(index);
        r.title = titles_.at(index);
        r.desc = QString::fromLatin1(kYtbCatalogueDesc);
        r.thumbUrl = CatalogueThumbnailUrl(config_, r.id);
        results_.append(r);
    }
    return static_cast<int>(results_.size());
}

void YtbSearch::SearchYoutubeOnline(const QString &text, std::function<void(bool ok)> done)
{
    // The earlier request is cancelled first, so that its late reply does not add to the results
    // of this one.
    onlineSearch_.cancel();
    results_.clear();
    if (!config_.hasSecondService()) {
        ShowInfoMessage(ServiceNotConfiguredText());
        if (done)
            done(true);
        return;
    }
    // The search page expects the text encoded twice, "+karaoke" inside.
    const QByteArray query = QUrl::toPercentEncoding(QString::fromLatin1(QUrl::toPercentEncoding(text)) +
                                                     QStringLiteral("+karaoke"));
    LogText(QStringLiteral("Query:"), QString::fromLatin1(query));
    const QUrl url =
        config_.secondServiceUrl(QString::fromLatin1(webservice::kYtbSearch) + QString::fromLatin1(query) +
                                 QString::fromLatin1(webservice::kYtbSearchTail));
    onlineSearch_ = GetUrlTextAsync(url, &context_, [this, done](const TextReply &reply) {
        LogText(QStringLiteral("Result Here->>:"), reply.text);
        QList<VideoSearchResult> found;
        const bool ok = reply.ok() && ParseYoutubeResults(reply.text, &found);
        if (ok) {
            for (const VideoSearchResult &f : found) {
                if (results_.size() >= kMaxShown)
                    break;
                results_.append({f.id, f.title, f.desc, ThumbnailFetchUrl(f.thumbUrl)});
            }
        }
        if (done)
            done(ok);
    });
}

void YtbSearch::fetchThumbnail(const QUrl &url, QObject *context,
                               std::function<void(const QByteArray &bytes)> done)
{
    // Nothing of this object is captured, so the fetch depends on the caller's context and not on
    // context_.
    FetchThumbnailAsync(url, context, [done = std::move(done)](const Thumbnail &thumb) {
        if (done)
            done(thumb.placeholder ? QByteArray() : thumb.bytes);
    });
}
