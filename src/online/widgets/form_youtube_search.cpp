// TFormYoutube: the search panel (catalogue, then online), the results list
// with its thumbnails, and starting a chosen result.

#include "online/widgets/form_youtube.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/transport.h"
#include "online/videos/internet_error.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>

namespace {

constexpr int kThumbWidth = 80;
constexpr int kThumbHeight = 60;
// Marks the "Search more..." row. FillYTBGrid stores it under kCodeRole, where a result row holds
// its id, and chooseItem compares against it to tell the two kinds of row apart.
constexpr char kMoreDetail[] = "more";
constexpr int kCodeRole = Qt::UserRole + 1;
constexpr int kNameChars = 32;

} // namespace

// Has the size of the box setThumb scales thumbnails into. The frame is given as 79 x 59 because a
// one-pixel pen makes drawRect cover one pixel more in each direction.
QPixmap TFormYoutube::placeholderThumb()
{
    QPixmap p(kThumbWidth, kThumbHeight);
    p.fill(QColor(0xdd, 0xdd, 0xdd));
    QPainter painter(&p);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    // A play triangle in a frame: the video's picture is missing.
    painter.drawRect(0, 0, kThumbWidth - 1, kThumbHeight - 1);
    const QPolygon triangle({QPoint(32, 18), QPoint(32, 42), QPoint(52, 30)});
    painter.setBrush(QColor(0x88, 0x88, 0x88));
    painter.drawPolygon(triangle);
    return p;
}

void TFormYoutube::showLoading(bool shown)
{
    PanelLoading->setVisible(shown);
}

// Searches the loaded catalogue through SearchYtbList and goes online when that finds nothing.
// Blank text does nothing and leaves the list as it was. Both steps use the text captured here, so
// typing while an answer is pending does not change what is searched.
void TFormYoutube::runSearch()
{
    const QString text = EditSearch->text().trimmed();
    if (text.isEmpty())
        return;
    // The answer may come after the window is gone, so the callback tests the QPointer before it
    // touches a member.
    search_.FetchYtbList(false, QString(), [this, self = QPointer<TFormYoutube>(this), text](bool loaded) {
        if (!self || !loaded)
            return;
        // Override cursors stack up for the whole application, so this one needs its matching
        // restore. That happens before the count is tested, so both outcomes get the normal cursor
        // back.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        showLoading(true);
        const int shown = search_.SearchYtbList(text);
        if (shown > 0)
            FillYTBGrid(shown, true);
        showLoading(false);
        QApplication::restoreOverrideCursor();
        if (shown > 0)
            return;
        // Rows of an earlier search go now, so they cannot be chosen while the online search runs.
        ListResults->clear();
        LogLine(QStringLiteral("list clear"));
        showLoading(true);
        search_.SearchYoutubeOnline(text, [this, self](bool ok) {
            if (!self)
                return;
            showLoading(false);
            if (!ok) {
                ShowInfoMessage(InternetErrorText());
                return;
            }
            const int count = static_cast<int>(search_.results().size());
            if (count == 0) {
                ShowInfoMessage(LngText("LngYtbNoMatch", "No matched found"));
                return;
            }
            LogText(QStringLiteral("FillYTBGrid"), QStringLiteral("before"));
            FillYTBGrid(count, false);
            LogText(QStringLiteral("FillYTBGrid"), QStringLiteral("after"));
        });
    });
}

// Rebuilds the list from search_.results(), so the search must have filled its results first. Row
// i shows result i, which the thumbnail callbacks rely on.
void TFormYoutube::FillYTBGrid(int nItems, bool showSearchMore)
{
    ListResults->clear();
    // Each fill gets its own number. If row 2 of fill 4 gets its picture after fill 5 has started,
    // 4 no longer equals listGeneration_ and the picture is dropped instead of landing on another
    // video's row.
    const quint64 generation = ++listGeneration_;
    const QList<YtbResult> &results = search_.results();
    // Capped by the results present: asking for 50 with 30 stored fills 30 rows.
    const int n = std::min<int>(nItems, static_cast<int>(results.size()));
    QFont itemFont = ListResults->font();
    itemFont.setPixelSize(14);
    const QPixmap placeholder = placeholderThumb();
    for (int i = 0; i < n; ++i) {
        const YtbResult &r = results.at(i);
        auto *item =
            new QListWidgetItem(QIcon(placeholder), r.title + QLatin1Char('\n') + r.desc, ListResults);
        item->setFont(itemFont);
        item->setForeground(Qt::black);
        item->setData(kCodeRole, r.id);
        item->setSizeHint(QSize(0, kThumbHeight + 8));
        if (!r.thumbUrl.isValid() || r.thumbUrl.isEmpty())
            continue;
        // The picture replaces the placeholder when it arrives.
        search_.fetchThumbnail(r.thumbUrl, this, [this, generation, i](const QByteArray &bytes) {
            if (generation != listGeneration_ || bytes.isEmpty())
                return;
            QPixmap picture;
            // Bytes that do not decode as an image leave the placeholder in place.
            if (picture.loadFromData(bytes))
                setThumb(i, picture);
        });
    }
    // Added after the results, at row n, so the thumbnail rows 0 to n - 1 keep their indexes.
    if (showSearchMore) {
        auto *more = new QListWidgetItem(LngText("LngSearchMore", "Search more..."), ListResults);
        more->setTextAlignment(Qt::AlignCenter);
        more->setForeground(QColor(0x00, 0x00, 0xff));
        more->setFont(itemFont);
        more->setData(kCodeRole, QString::fromLatin1(kMoreDetail));
    }
}

// Keeps the proportions within 80 x 60: a 320 x 180 picture becomes 80 x 45.
void TFormYoutube::setThumb(int row, const QPixmap &picture)
{
    // A new search clears the list without raising listGeneration_, so a late thumbnail can pass
    // the generation test and find no row here.
    QListWidgetItem *item = ListResults->item(row);
    if (!item)
        return;
    item->setIcon(
        QIcon(picture.scaled(kThumbWidth, kThumbHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The "Search more..." row repeats the search online with what the edit holds now, which may
// differ from the text that produced the list. A row with an id is played, and one without is
// ignored.
void TFormYoutube::chooseItem(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString detail = item->data(kCodeRole).toString();
    if (detail == QLatin1String(kMoreDetail)) {
        const QString text = EditSearch->text().trimmed();
        if (text.isEmpty())
            return;
        // clear() deletes the rows, including the one `item` points to, so `item` must not be used
        // from here on.
        ListResults->clear();
        showLoading(true);
        search_.SearchYoutubeOnline(text, [this, self = QPointer<TFormYoutube>(this)](bool ok) {
            if (!self)
                return;
            showLoading(false);
            if (!ok) {
                ShowInfoMessage(InternetErrorText());
                return;
            }
            if (search_.results().isEmpty()) {
                ShowInfoMessage(LngText("LngYtbNoMatch", "No matched found"));
                return;
            }
            // These results are already the online ones, so no further "Search more..." row is
            // added.
            FillYTBGrid(static_cast<int>(search_.results().size()), false);
        });
    } else if (!detail.isEmpty()) {
        PlaySearchResult(item);
    }
}

void TFormYoutube::PlaySearchResult(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString code = item->data(kCodeRole).toString();
    CurrentMedia.tipo = mftYTBS;
    ResetInterface(false);
    StopSong();
    // The name: what follows the last "\" or ":" in the first 32 characters.
    QString name = item->text().left(kNameChars);
    // The row's text is title, line break, description. Keeping the first line stops a colon in
    // the description from counting in the cut below.
    name = name.section(QLatin1Char('\n'), 0, 0);
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char(':')));
    // "Band:Song" has its last separator at 4 and becomes "Song"; without a separator cut is -1
    // and the name stays whole.
    if (cut >= 0)
        name = name.mid(cut + 1);
    ShowCurrentSongCaption(name);
    PlayerView &view = CurrentPlayerView();
    view.setSingerLabel(QString());
    view.setTextPanelVisible(false);
    view.setChordListVisible(false);
    SongSeconds = 0;
    videos_.Youtube_PLAY(code);
    CurrentMedia.filename = code;
    CurrentMedia.KarType = ktNoKar;
    CurrentMedia.HaveChords = false;
}
