/*
 * Shows a song book in a widget and feeds it sizes, timer ticks and mouse input. Calls go into the
 * book, and the book answers through its changed handler, which brings the mouse attribute, the
 * timer and the picture in line with its state. Each paint asks the book for its boxes anew. Boxes
 * and presses are in the book's own coordinates, which differ from the widget's by ViewportTop.
 */
#include "karaoke/widgets/song_book_widget.h"

#include <QColor>
#include <QFontMetricsF>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <utility>

// measure_ is declared before book_ and so is built first, as the book's constructor takes it.
SongBookWidget::SongBookWidget(QWidget *parent, KaraokeClock clock)
    : QWidget(parent), measure_(QString::fromLatin1(TSongBook::kFontFamily), QFont::Monospace),
      book_(measure_, std::move(clock))
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !book_.Clickable());
    scrollTimer_.setInterval(kSongBookScrollTickMs);
    connect(&scrollTimer_, &QTimer::timeout, this, &SongBookWidget::advanceScroll);
    book_.SetOnSyllableClick([this](quint32 pos) { emit syllableClicked(pos); });
    book_.SetOnSyllableDblClick([this](quint32 pos) { emit syllableDoubleClicked(pos); });
    book_.SetChangedHandler([this] { onBookChanged(); });
    book_.SetViewportSize(width(), height());
}

void SongBookWidget::onBookChanged()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !book_.Clickable());
    // start() on a running QTimer begins its interval again, so changes arriving faster than the
    // interval would hold off the tick; hence the isActive test.
    if (book_.ScrollTimerEnabled() && !scrollTimer_.isActive())
        scrollTimer_.start();
    else if (!book_.ScrollTimerEnabled() && scrollTimer_.isActive())
        scrollTimer_.stop();
    update();
}

void SongBookWidget::advanceScroll()
{
    book_.ScrollTimerTick();
}

void SongBookWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    book_.SetViewportSize(event->size().width(), event->size().height());
}

void SongBookWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (qAlpha(book_.BackgroundColor()) != 0)
        painter.fillRect(rect(), QColor::fromRgba(book_.BackgroundColor()));
    const std::vector<SongBookTextBox> boxes = book_.Paint();
    if (boxes.empty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    // With ViewportTop at 480, a box at Y 500 is drawn 20 pixels below the widget's top;
    // mousePressEvent adds the 480 back.
    painter.translate(0.0, -book_.ViewportTop());
    const QFont lyricsFont = measure_.font(book_.LyricsPixelSize(), false);
    const QFont chordsFont = measure_.font(book_.ChordsPixelSize(), true);
    for (const SongBookTextBox &box : boxes) {
        painter.setFont(box.Chord ? chordsFont : lyricsFont);
        painter.setPen(QColor::fromRgba(box.Color));
        painter.drawText(QRectF(box.X, box.Y, box.Width, box.Height), Qt::AlignLeft | Qt::AlignTop, box.Text);
    }
}

void SongBookWidget::mousePressEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    book_.MousePress(p.x(), p.y() + book_.ViewportTop());
}

void SongBookWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press too.
    mousePressEvent(event);
    book_.DoubleClick();
}

SongBookWidget *CreateMainSongBook(QWidget *parent, KaraokeClock clock)
{
    auto *widget = new SongBookWidget(parent, std::move(clock));
    if (parent) {
        QLayout *layout = parent->layout();
        if (!layout) {
            layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(widget);
    }
    TSongBook &book = widget->book();
    book.SetScrollingMode(1);
    ApplySongBookOptions(book);
    SongBookView = &book;
    // The signal comes from QObject's destructor, when the book is already gone, so its address is
    // compared and nothing read. The test keeps a book published later in place.
    QObject::connect(widget, &QObject::destroyed, [&book] {
        if (SongBookView == &book)
            SongBookView = nullptr;
    });
    return widget;
}
