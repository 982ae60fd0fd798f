#pragma once
// The lists panel PanelLists: the twelve list buttons SlistSpButton1 to
// SlistSpButton12 laid out by LayoutSonglistButtons for the checked page,
// the four page buttons RadioSongList1 to RadioSongList4 in the right
// column, the look of the current list's button (DrawSlists), whether the
// pointer is over the panel, and a press held on a list button (long tap).
// The letter panel PanelLecters: 27 buttons in three rows of nine.
//
// Thread: UI thread.

#include "shell/mainwindow/song_list_selector.h"

#include <QFrame>
#include <QTimer>

#include <array>

class QPushButton;
class QRadioButton;

class SongListPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPageColumnWidth = 75;
    static constexpr int kLongTapMs = 700;

    explicit SongListPanel(QWidget *parent = nullptr);

    QPushButton *listButton(int index) const { return buttons_[static_cast<size_t>(index)]; }
    QRadioButton *pageButton(int page) const { return pages_[static_cast<size_t>(page)]; }
    int page() const { return page_; }
    // RadioSongListClick: the buttons show the page's lists.
    void setPage(int page);
    // PanelListsResize: the buttons laid out again for the checked page.
    void relayout();
    // DrawSlists.
    void drawSlists(int currentList);
    bool hovered() const { return hovered_; }
    // Whether the song database is in use (buttons 11 and 12 shown).
    void setHaveDatabase(bool have);
    QSize sizeHint() const override { return QSize(600, 110); }

signals:
    void listClicked(int tag);
    void listLongTapped(int tag);
    void hoverChanged(bool hovered);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void holdElapsed();

    std::array<QPushButton *, kSongListButtonCount> buttons_{};
    std::array<QRadioButton *, kSongListPages> pages_{};
    int page_ = 0;
    bool hovered_ = false;
    bool haveDatabase_ = true;
    QTimer holdTimer_;
    QPushButton *held_ = nullptr;
    bool longTapDone_ = false;
};

class LetterPanel : public QFrame {
    Q_OBJECT
public:
    explicit LetterPanel(QWidget *parent = nullptr);
    QPushButton *letterButton(int index) const { return buttons_[static_cast<size_t>(index)]; }
    // ShowLettersPanel's layout: three rows of nine.
    void relayout();
    QSize sizeHint() const override { return QSize(300, 96); }

signals:
    // LecterSpButtonMouseDown with the button's text and Tag.
    void letterPressed(const QString &text, int tag);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::array<QPushButton *, kLetterButtonCount> buttons_{};
};
