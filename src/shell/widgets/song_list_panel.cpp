/*
 * Shows one page of song lists at a time on buttons that are made once and then given new texts,
 * places and Tags. relayout() writes each button's Tag, and clicks, long taps and drawSlists()
 * read it back, so a layout has to come before any styling. Presses reach the event filter before
 * the button, which starts the hold timer that tells a long tap from a click. The letter panel has
 * no such timing and reports a press at once.
 */
#include "shell/widgets/song_list_panel.h"

#include "common/texts.h"
#include "library/songlist_view.h"

#include <QColor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

SongListPanel::SongListPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelLists"));
    setStyleSheet(QStringLiteral("#PanelLists { background-color: rgba(0,0,0,210); }"
                                 "#PanelLists QRadioButton { color: white; }"));
    for (int i = 0; i < kSongListButtonCount; ++i) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("SlistSpButton") + QString::number(i + 1));
        b->setFlat(true);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, b] {
            // The click that ends a long tap does not choose the list.
            if (longTapDone_) {
                longTapDone_ = false;
                return;
            }
            emit listClicked(b->property("Tag").toInt());
        });
        buttons_[static_cast<size_t>(i)] = b;
    }
    static const char *const pageTexts[] = {"0..10", "11.20", "21..30", "31..40"};
    for (int p = 0; p < kSongListPages; ++p) {
        auto *r = new QRadioButton(QString::fromLatin1(pageTexts[p]), this);
        r->setObjectName(QStringLiteral("RadioSongList") + QString::number(p + 1));
        r->setProperty("Tag", p);
        r->installEventFilter(this);
        connect(r, &QRadioButton::clicked, this, [this, p] { setPage(p); });
        pages_[static_cast<size_t>(p)] = r;
    }
    pages_[0]->setChecked(true);
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kLongTapMs);
    connect(&holdTimer_, &QTimer::timeout, this, &SongListPanel::holdElapsed);
    relayout();
}

// A page out of range is ignored. Checking the radio button in code emits no clicked signal, so
// this does not call itself again; relayout() must precede drawSlists(), which styles by the new
// Tags.
void SongListPanel::setPage(int page)
{
    if (page < 0 || page >= kSongListPages)
        return;
    page_ = page;
    pages_[static_cast<size_t>(page)]->setChecked(true);
    relayout();
    drawSlists(CurrentSongList);
}

void SongListPanel::setHaveDatabase(bool have)
{
    haveDatabase_ = have;
    relayout();
}

void SongListPanel::relayout()
{
    // At the hinted size of 600 by 110 the list buttons share 525 pixels of width, and each page
    // button is 110 / 4 = 27 high, leaving 2 pixels unused at the bottom.
    const int buttonsWidth = width() - kPageColumnWidth;
    const auto specs = LayoutSonglistButtons(page_, height(), buttonsWidth, 0, haveDatabase_);
    for (int i = 0; i < kSongListButtonCount; ++i) {
        const SongListButtonSpec &s = specs[static_cast<size_t>(i)];
        QPushButton *b = buttons_[static_cast<size_t>(i)];
        b->setGeometry(s.rect);
        b->setProperty("Tag", s.tag);
        if (i == 10)
            b->setText(LngText("LngAllSonglists", "All Songlists"));
        else
            b->setText(s.text);
        b->setVisible(s.visible);
    }
    const int pageHeight = height() / kSongListPages;
    for (int p = 0; p < kSongListPages; ++p)
        pages_[static_cast<size_t>(p)]->setGeometry(buttonsWidth, p * pageHeight, kPageColumnWidth,
                                                    pageHeight);
}

void SongListPanel::drawSlists(int currentList)
{
    for (int i = 0; i < kSongListPageButtons; ++i) {
        QPushButton *b = buttons_[static_cast<size_t>(i)];
        const SongListButtonStyle s = SongListButtonStyleFor(b->property("Tag").toInt(), currentList);
        const QString style = QStringLiteral("QPushButton { color: %1; font-size: %2pt; font-weight: %3; "
                                             "text-decoration: %4; }")
                                  .arg(QColor::fromRgba(s.colour).name(QColor::HexArgb))
                                  .arg(s.fontSize)
                                  .arg(s.bold ? QStringLiteral("bold") : QStringLiteral("normal"))
                                  .arg(s.underline ? QStringLiteral("underline") : QStringLiteral("none"));
        // Setting a style sheet makes Qt polish the button again, so an unchanged one is skipped.
        if (b->styleSheet() != style)
            b->setStyleSheet(style);
    }
}

void SongListPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    relayout();
}

void SongListPanel::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    emit hoverChanged(true);
    QFrame::enterEvent(event);
}

void SongListPanel::leaveEvent(QEvent *event)
{
    hovered_ = false;
    emit hoverChanged(false);
    QFrame::leaveEvent(event);
}

// Follows a held press without consuming it: the base call returns false, so the button still
// handles the event itself. Page buttons are filtered too, but the cast gives null for them.
bool SongListPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *b = qobject_cast<QPushButton *>(watched);
    if (b && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        held_ = b;
        // A long tap released off its button emits no click to clear this flag, so each new left
        // press does; otherwise the next ordinary click would be swallowed.
        longTapDone_ = false;
        holdTimer_.start();
    } else if (b && event->type() == QEvent::MouseButtonRelease) {
        holdTimer_.stop();
        // The filter runs before the button handles its release, so held_ is already null when
        // clicked fires; longTapDone_ carries the outcome over.
        held_ = nullptr;
    }
    return QFrame::eventFilter(watched, event);
}

// Runs once the press has lasted kLongTapMs. isDown() is false after the pointer was dragged off
// the button, and then no long tap is reported.
void SongListPanel::holdElapsed()
{
    if (!held_ || !held_->isDown())
        return;
    const int tag = held_->property("Tag").toInt();
    // Only the forty list buttons take a long tap; elsewhere the press
    // stays an ordinary click.
    if (!AcceptsSongListLongTap(tag))
        return;
    longTapDone_ = true;
    emit listLongTapped(tag);
}

// ---- letter panel

LetterPanel::LetterPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelLecters"));
    // Only the texts and Tags of this layout are used, so its size does not matter; resizeEvent()
    // brings the real rectangles.
    const auto specs = LayoutLetterButtons(1, 1);
    for (int i = 0; i < kLetterButtonCount; ++i) {
        const LetterButtonSpec &s = specs[static_cast<size_t>(i)];
        auto *b = new QPushButton(s.text, this);
        b->setObjectName(i == 26 ? QStringLiteral("LecterSpbutton27")
                                 : QStringLiteral("LecterSpButton") + QString::number(i + 1));
        b->setProperty("Tag", s.tag);
        // Without focus, a press on a letter leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::pressed, this,
                [this, b] { emit letterPressed(b->text(), b->property("Tag").toInt()); });
        buttons_[static_cast<size_t>(i)] = b;
    }
}

void LetterPanel::relayout()
{
    const auto specs = LayoutLetterButtons(width(), height());
    for (int i = 0; i < kLetterButtonCount; ++i)
        buttons_[static_cast<size_t>(i)]->setGeometry(specs[static_cast<size_t>(i)].rect);
}

void LetterPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    relayout();
}
