
/*
 * Runs the song lists of the main window: it builds the lists panel, the search bar, the letter
 * panel and the quick-list bar around the window's existing grid, and turns their signals into
 * calls on SongListSelector and QuickListBar. These two reach back into the window through the
 * host classes below. Typed search text waits in a debounce before FilterShownSongList narrows the
 * rows, while Enter goes on to the title search. showSongList and closeSongList are the pair that
 * shows and hides the view, with SongGridRemembered carrying the grid's selection from a close to
 * the next showing. The window's grid, status bar, panels and layouts must exist before the
 * constructor runs.
 */
#include "shell/widgets/main_window_song_lists.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/quick_list_bar.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/mainwindow/song_list_selector.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/bar_button.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/song_grid_view.h"
#include "shell/widgets/song_list_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A click on a label (the karaoke panel's list images).
class ClickFilter : public QObject {
public:
    // The parent is the watched label itself, so the filter lives exactly as long as the label.
    ClickFilter(QObject *parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A QLabel has no clicked signal, so the left button's release stands for the click.
        // Returning true keeps the release from going on to the label and the panel under it.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            onClick_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

// A press held on a button for the long-tap time: `onHold` runs and the
// click that ends the press is dropped.
class HoldFilter : public QObject {
public:
    // The press starts the timer and the release stops it. If the timer runs out first, onHold
    // runs while the button is still down, and held_ marks the click that is yet to come.
    HoldFilter(QPushButton *button, std::function<void()> onHold)
        : QObject(button), onHold_(std::move(onHold))
    {
        timer_.setSingleShot(true);
        timer_.setInterval(SongListPanel::kLongTapMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this, button] {
            // Sliding off the button while holding it makes isDown() false, and the hold then does
            // not count.
            if (button->isDown()) {
                held_ = true;
                onHold_();
            }
        });
        button->installEventFilter(this);
    }
    // True once for the click that ends a held press.
    bool takeHeld()
    {
        // Reading clears the flag, so the next ordinary click is not dropped as well.
        const bool h = held_;
        held_ = false;
        return h;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // A hold may end without a click, when the pointer leaves the button before the
            // release. The flag left over from it would swallow the next click, so a new press
            // clears it.
            held_ = false;
            timer_.start();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The filter sees the release before the button does. The timer is therefore stopped
            // before clicked is emitted, and held_ is left alone for the handler of that click.
            timer_.stop();
        }
        // Press and release are passed on, because the button still has to show itself pressed and
        // emit clicked.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onHold_;
    QTimer timer_;
    bool held_ = false;
};

} // namespace

// What the list selector reaches in the window.
class MainWindowSongLists::ListsHost : public SongListSelectorHost {
public:
    explicit ListsHost(MainWindowSongLists &w) : w_(w) {}
    QString searchText() override { return w_.w_.status().EditSearch->text(); }
    void clearSearchText() override { w_.clearSearchBox(); }
    void resetGridSelection() override
    {
        // Row -1 is no song row, so no song stays selected.
        w_.w_.StringGrid1->selectGridCell(GridCell{0, -1});
        w_.w_.StringGrid1->scrollToTop();
    }
    void hideListsPanel() override { w_.hideListsPanel(); }
    void showQuickListPanel() override
    {
        w_.w_.status().StatusBar1->show();
        w_.w_.fnKeys().ShowFnPanel(1, false);
    }
    void repaintGrid() override { w_.w_.StringGrid1->viewport()->update(); }
    bool gridVisible() override { return w_.w_.StringGrid1->isVisible(); }
    void showImportBrowser() override { w_.w_.showImportBrowser(); }
    void openSongListEditor(int list) override
    {
        const WindowCommands &commands = GlobalWindowCommands();
        // Without an installed editor the request is just logged.
        if (commands.showSongListEditor)
            commands.showSongListEditor(list);
        else
            LogInt(QStringLiteral("song-list editor requested for list"), list);
    }

private:
    MainWindowSongLists &w_;
};

// What the quick-list bar reaches in the window.
class MainWindowSongLists::QuickBarHost : public QuickListBarHost {
public:
    explicit QuickBarHost(MainWindowSongLists &w) : w_(w) {}
    void songRowsChanged() override { w_.refreshSongRows(); }
    void setNameBoxText(const QString &name) override { w_.EditF10Name->setText(name); }

private:
    MainWindowSongLists &w_;
};

MainWindowSongLists::MainWindowSongLists(TwMainW &window) : w_(window)
{
    // The hosts are made first because the selector and the quick-list bar are constructed on
    // them.
    listsHost_ = std::make_unique<ListsHost>(*this);
    quickBarHost_ = std::make_unique<QuickBarHost>(*this);
    listSelector_ = std::make_unique<SongListSelector>(*listsHost_);
    quickBar_ = std::make_unique<QuickListBar>(*quickBarHost_);
    searchTimer_.setSingleShot(true);
    // The debounce has no clock of its own. It starts and stops searchTimer_ through these two
    // functions, gets the timeout back through the connection below, and then calls
    // EditSearchTyping.
    searchDebounce_ = std::make_unique<SongListFilterDebounce>(
        SongListFilterDebounce::Timer{[this](int ms) { searchTimer_.start(ms); },
                                      [this] { searchTimer_.stop(); }},
        [this] { EditSearchTyping(); });
    QObject::connect(&searchTimer_, &QTimer::timeout, &w_, [this] { searchDebounce_->timeout(); });

    // The search box filters the shown list once typing pauses; Enter runs
    // a pending filter first, then the title search.
    QObject::connect(w_.status().EditSearch, &QLineEdit::textEdited, &w_, [this] {
        searchDebounce_->edited();
        updateGridSearchText();
    });
    // textEdited comes from the user's typing alone. textChanged also reports clear() and
    // setText(), so the grid's search text follows those too, without a filter run being started.
    QObject::connect(w_.status().EditSearch, &QLineEdit::textChanged, &w_,
                     [this] { updateGridSearchText(); });
    QObject::connect(w_.status().EditSearch, &QLineEdit::returnPressed, &w_, [this] {
        searchDebounce_->flush();
        RunSearchCommand();
    });

    buildListsPanel();
    buildSongListView();

    // The hardware Back key closes the letter panel as "<--" does.
    QPointer<TwMainW> self(&w_);
    // The commands are global and can outlive the window. They hold a QPointer, so that after the
    // window's end the first answers false and the second does nothing.
    WindowCommands &commands = GlobalWindowCommands();
    commands.lettersPanelShown = [self] { return self && self->songLists().PanelLecters->isVisible(); };
    // Tag 1 is what closes the panel in LecterSpButtonMouseDown; the text is not looked at in that
    // case.
    commands.hideLettersPanel = [self] {
        if (self)
            self->songLists().LecterSpButtonMouseDown(QStringLiteral("<--"), 1);
    };
}

// Defined here, where the nested host classes are complete; unique_ptr cannot delete an object of
// an incomplete type.
MainWindowSongLists::~MainWindowSongLists() = default;

QWidget *MainWindowSongLists::lettersPanel() const
{
    return PanelLecters;
}

QWidget *MainWindowSongLists::returnVideoButton() const
{
    return ButtonReturnVideo;
}

void MainWindowSongLists::applySearchOptions()
{
    // A change of CheckSearchEx comes back through its toggled handler, which writes the same
    // value to CHECK_EXTDB. CheckAllSonglist has no such handler here: a tick by the user stays in
    // the widget and is read by EditSearchTyping.
    CheckAllSonglist->setChecked(CHECK_ALLDB);
    CheckSearchEx->setChecked(CHECK_EXTDB);
}

void MainWindowSongLists::focusListsButton()
{
    if (ButtonSongList)
        ButtonSongList->setFocus();
}

void MainWindowSongLists::buildListsPanel()
{
    PanelLists = new SongListPanel(w_.PanelKaraoke);
    PanelLists->hide();
    PanelLists->setHaveDatabase(SongCache != nullptr);
    w_.PanelKaraoke->addOverlay(PanelLists, KaraokePanel::Place::Top);
    QObject::connect(PanelLists, &SongListPanel::listClicked, &w_,
                     [this](int tag) { SlistSpButtonClick(tag); });
    QObject::connect(PanelLists, &SongListPanel::listLongTapped, &w_,
                     [this](int tag) { SlistSpButtonGesture(tag); });
    // The pointer's visits are just recorded here. Hiding comes through applyTick, when the tick's
    // state asks for it. The visited flag stays set after the pointer has left, until the panel is
    // shown or hidden again.
    QObject::connect(PanelLists, &SongListPanel::hoverChanged, &w_, [this](bool hovered) {
        w_.controlFlags_.panelListsHover = hovered;
        if (hovered)
            w_.controlFlags_.panelListsVisited = true;
    });

    ButtonSongList = barButton(w_.PanelTop, "ButtonSongList", LngText("LngSongLists", "Song Lists"));
    QObject::connect(ButtonSongList, &QPushButton::clicked, &w_, [this] { ButtonSongListClick(); });
    ButtonCurrSonglist = barButton(w_.PanelTop, "ButtonCurrSonglist", LngText("LngCurrentSongList", "List"));
    QObject::connect(ButtonCurrSonglist, &QPushButton::clicked, &w_, [this] { ImageSongListClick(); });
    ButtonReturnVideo =
        barButton(w_.PanelTop, "ButtonReturnVideo", LngText("LngReturnVideo", "Return Video <--"));
    ButtonReturnVideo->hide();
    QObject::connect(ButtonReturnVideo, &QPushButton::clicked, &w_, [this] { ButtonReturnVideoClick(); });
    w_.panelTopLayout_->addWidget(ButtonSongList);
    w_.panelTopLayout_->addWidget(ButtonCurrSonglist);
    w_.panelTopLayout_->addWidget(ButtonReturnVideo);

    ButtonMYSONGS = barButton(w_.PanelExtended, "ButtonMYSONGS", LngText("LngMySongs", "MY SONGS"));
    // ButtonMYSONGSClick takes the number of the list to open from this property.
    ButtonMYSONGS->setProperty("Tag", kDemoList);
    QObject::connect(ButtonMYSONGS, &QPushButton::clicked, &w_, [this] { ButtonMYSONGSClick(); });
    w_.extendedLayout_->addWidget(ButtonMYSONGS);
    // The playing song's timed events (the window says when the song's kind
    // has none).
    QPushButton *buttonEvents =
        barButton(w_.PanelExtended, "ButtonEvents", LngText("LngEventsButton", "Events"));
    QObject::connect(buttonEvents, &QPushButton::clicked, &w_, [] {
        // The command is looked up at the click, so one installed after this window was built
        // still works. An empty one makes the click do nothing.
        if (const auto &show = GlobalWindowCommands().showSongEvents)
            show();
    });
    w_.extendedLayout_->addWidget(buttonEvents);

    // The full-screen view's list images on the karaoke panel.
    ImageSongList = new QLabel(QStringLiteral("\u2261"), w_.PanelKaraoke);
    ImageSongList->setObjectName(QStringLiteral("ImageSongList"));
    ImageSlistChng = new QLabel(QStringLiteral("\u21c4"), w_.PanelKaraoke);
    ImageSlistChng->setObjectName(QStringLiteral("ImageSlistChng"));
    for (QLabel *image : {ImageSongList, ImageSlistChng}) {
        image->setStyleSheet(QStringLiteral("color: rgba(255,255,255,180); font-size: 28px; padding: 4px;"));
        image->setCursor(Qt::PointingHandCursor);
        // The images stay hidden and unplaced until SetListImagesVisible(true) sizes and positions
        // them.
        image->hide();
    }
    ImageSongList->installEventFilter(new ClickFilter(ImageSongList, [this] { ImageSongListClick(); }));
    ImageSlistChng->installEventFilter(new ClickFilter(ImageSlistChng, [this] { ImageSlistChngClick(); }));
}

void MainWindowSongLists::buildSongListView()
{
    // The grid's parent is the fallback when there is no central widget. It has to be read here,
    // before the grid moves into this view further down.
    songListView_ = new QWidget(w_.centralWidget() ? w_.centralWidget() : w_.StringGrid1->parentWidget());
    songListView_->setObjectName(QStringLiteral("SongListView"));
    auto *column = new QVBoxLayout(songListView_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    SongListSearchBar = new QWidget(songListView_);
    SongListSearchBar->setObjectName(QStringLiteral("SongListSearchBar"));
    auto *search = new QVBoxLayout(SongListSearchBar);
    search->setContentsMargins(2, 1, 2, 1);
    search->setSpacing(1);
    auto *searchRow = new QHBoxLayout;
    auto *abz = barButton(SongListSearchBar, "ButtonABZExpand", QStringLiteral("[A]..[Z]"));
    QObject::connect(abz, &QPushButton::clicked, &w_, [this] { ButtonABZExpandClick(); });
    ButtonSearch = barButton(SongListSearchBar, "ButtonSearch", LngText("LngSearch", "Search"));
    auto *searchHold = new HoldFilter(ButtonSearch, [this] { ButtonSearchGesture(); });
    QObject::connect(ButtonSearch, &QPushButton::clicked, &w_, [this, searchHold] {
        // ButtonSearchGesture has already set StopGesture back to false when this click arrives,
        // so held_ is what keeps the title search from running after a hold.
        if (searchHold->takeHeld())
            return;
        ButtonSearchMouseDown();
    });
    ButtonSlistInfo = barButton(SongListSearchBar, "ButtonSlistInfo", QStringLiteral("L R S M"));
    QObject::connect(ButtonSlistInfo, &QPushButton::clicked, &w_, [this] { ButtonSlistInfoClick(); });
    auto *close1 = barButton(SongListSearchBar, "ButtonSlistClose", QStringLiteral("X"));
    QObject::connect(close1, &QPushButton::clicked, &w_, [this] { ButtonSlistCloseClick(); });
    searchRow->addWidget(abz);
    searchRow->addWidget(ButtonSearch);
    searchRow->addWidget(ButtonSlistInfo, 1);
    searchRow->addWidget(close1);
    search->addLayout(searchRow);
    CheckAllSonglist =
        new QCheckBox(LngText("LngSearchEntireDatabase", "Search in the entire database"), SongListSearchBar);
    CheckAllSonglist->setObjectName(QStringLiteral("CheckAllSonglist"));
    CheckAllSonglist->setChecked(CHECK_ALLDB);
    CheckSearchEx = new QCheckBox(LngText("LngSearchAlsoSingerMore", "Search also by Singer and more"),
                                  SongListSearchBar);
    CheckSearchEx->setObjectName(QStringLiteral("CheckSearchEx"));
    CheckSearchEx->setChecked(CHECK_EXTDB);
    for (QCheckBox *c : {CheckAllSonglist, CheckSearchEx}) {
        // A click on a check box leaves the keyboard where it was, in the grid or the search box.
        c->setFocusPolicy(Qt::NoFocus);
        search->addWidget(c);
    }
    // Connected after the first setChecked(), so building the view does not write to the option.
    QObject::connect(CheckSearchEx, &QCheckBox::toggled, &w_, [](bool on) { CHECK_EXTDB = on; });
    column->addWidget(SongListSearchBar);

    PanelLecters = new LetterPanel(songListView_);
    PanelLecters->hide();
    QObject::connect(PanelLecters, &LetterPanel::letterPressed, &w_,
                     [this](const QString &text, int tag) { LecterSpButtonMouseDown(text, tag); });
    column->addWidget(PanelLecters);

    // Adding the grid to this layout makes it a child of songListView_, so it moves and hides with
    // the view. The stretch of 1 gives it the height that the bars leave over.
    column->addWidget(w_.StringGrid1, 1);

    SongListStatusBar = new QWidget(songListView_);
    SongListStatusBar->setObjectName(QStringLiteral("SongListStatusBar"));
    auto *status = new QHBoxLayout(SongListStatusBar);
    status->setContentsMargins(2, 1, 2, 1);
    ButtonAddF10 = barButton(SongListStatusBar, "ButtonAddF10", LngText("LngAddF10", "Add F10"));
    ButtonDelF10 = barButton(SongListStatusBar, "ButtonDelF10", LngText("LngDelSong", "Del. Song"));
    ButtonClearF10 = barButton(SongListStatusBar, "ButtonClearF10", LngText("LngClearF10", "Clear F10"));
    ButtonMoveUp = barButton(SongListStatusBar, "ButtonMoveUp", QStringLiteral("\u25b2"));
    ButtonMoveDown = barButton(SongListStatusBar, "ButtonMoveDown", QStringLiteral("\u25bc"));
    ButtonDelSong =
        barButton(SongListStatusBar, "ButtonDelSong", LngText("LngDeleteSongFile", "Delete file"));
    QObject::connect(ButtonAddF10, &QPushButton::clicked, &w_, [this] { ButtonAddF10Click(); });
    QObject::connect(ButtonDelF10, &QPushButton::clicked, &w_, [this] { ButtonDelF10Click(); });
    QObject::connect(ButtonClearF10, &QPushButton::clicked, &w_, [this] { ButtonClearF10Click(); });
    // The two moves go straight to the grid, which knows its selected row. The other quick-list
    // buttons go through quickBar_.
    QObject::connect(ButtonMoveUp, &QPushButton::clicked, w_.StringGrid1, &SongGridView::moveSelectedUp);
    QObject::connect(ButtonMoveDown, &QPushButton::clicked, w_.StringGrid1, &SongGridView::moveSelectedDown);
    QObject::connect(ButtonDelSong, &QPushButton::clicked, &w_, [this] { ButtonDelSongClick(); });
    for (QPushButton *b :
         {ButtonAddF10, ButtonDelF10, ButtonClearF10, ButtonMoveUp, ButtonMoveDown, ButtonDelSong})
        status->addWidget(b);
    status->addStretch(1);
    column->addWidget(SongListStatusBar);

    SongListStatusBarF10 = new QWidget(songListView_);
    SongListStatusBarF10->setObjectName(QStringLiteral("SongListStatusBarF10"));
    auto *f10 = new QHBoxLayout(SongListStatusBarF10);
    f10->setContentsMargins(2, 1, 2, 1);
    EditF10Name = new QLineEdit(SongListStatusBarF10);
    EditF10Name->setObjectName(QStringLiteral("EditF10Name"));
    QObject::connect(EditF10Name, &QLineEdit::textEdited, &w_, [this](const QString &text) {
        const QString clean = CleanF10ListName(text);
        // setText() puts the cursor at the end, which would disturb typing in the middle of a
        // name, so the position is restored. setText() does not emit textEdited, so this handler
        // is not entered again.
        if (clean != text) {
            const int pos = EditF10Name->cursorPosition();
            EditF10Name->setText(clean);
            EditF10Name->setCursorPosition(pos);
        }
    });
    auto *save =
        barButton(SongListStatusBarF10, "ButtonSaveF10", LngText("LngSaveF10SongList", "Save F10 SongList"));
    auto *rename = barButton(SongListStatusBarF10, "ButtonF10Rename", LngText("LngRenameF10", "Rename F10"));
    auto *close2 = barButton(SongListStatusBarF10, "ButtonSlistCloseF10", QStringLiteral("X"));
    QObject::connect(save, &QPushButton::clicked, &w_, [this] { ButtonSaveF10Click(); });
    QObject::connect(rename, &QPushButton::clicked, &w_, [this] { ButtonF10RenameClick(); });
    QObject::connect(close2, &QPushButton::clicked, &w_, [this] { ButtonSlistCloseClick(); });
    f10->addWidget(EditF10Name, 1);
    f10->addWidget(save);
    f10->addWidget(rename);
    f10->addWidget(close2);
    SongListStatusBarF10->hide();
    column->addWidget(SongListStatusBarF10);

    // The rule with the object name limits the dark background to the bar itself, while the other
    // rules reach its buttons and check boxes. Each bar must have its name by now, or the first
    // rule matches nothing.
    for (QWidget *bar :
         {SongListSearchBar, SongListStatusBar, SongListStatusBarF10, static_cast<QWidget *>(PanelLecters)})
        bar->setStyleSheet(QStringLiteral("#%1 { background-color: #202020; }"
                                          "QPushButton { color: white; background-color: #383838;"
                                          " border: 1px solid #606060; padding: 2px 6px; }"
                                          "QCheckBox { color: white; }")
                               .arg(bar->objectName()));
    songListView_->hide();
    // This is a first place beside the karaoke panel; SetSongListPosition moves the view when the
    // option asks for the bottom.
    w_.topLayout_->insertWidget(0, songListView_);
}

void MainWindowSongLists::applyTick(const TimerViewState &v)
{
    if (v.hidePanelLists)
        hideListsPanel();
}

// ---- lists panel

bool MainWindowSongLists::listsPanelShown() const
{
    // isHidden() looks at the panel's own state. The panel counts as shown even while a parent
    // widget is hidden, where isVisible() would say false.
    return PanelLists && !PanelLists->isHidden();
}

void MainWindowSongLists::showListsPanel()
{
    // Asked again at each showing, because SongCache may have been set or dropped since the panel
    // was built.
    PanelLists->setHaveDatabase(SongCache != nullptr);
    PanelLists->relayout();
    PanelLists->drawSlists(CurrentSongList);
    PanelLists->show();
    PanelLists->raise();
    w_.controlFlags_.panelListsVisible = true;
    // Shown under the pointer, the panel counts as visited at once.
    w_.controlFlags_.panelListsVisited = PanelLists->underMouse();
}

void MainWindowSongLists::hideListsPanel()
{
    // The flags are cleared together with the hiding. A hover or visit left over from this showing
    // would otherwise still be set while the panel is gone.
    PanelLists->hide();
    w_.controlFlags_.panelListsVisible = false;
    w_.controlFlags_.panelListsHover = false;
    w_.controlFlags_.panelListsVisited = false;
}

void MainWindowSongLists::ButtonSongListClick()
{
    // StopGesture swallows one click: it is cleared here, and the next click opens the panel.
    if (w_.StopGesture) {
        w_.StopGesture = false;
        return;
    }
    showListsPanel();
    w_.status().StatusBar1->show();
    // With the quick list current its panel opens at once (the quick list's
    // own button, whichever page the panel shows).
    if (CurrentSongList == kQuickList && !DONT_HIDE_SONGLIST)
        SlistSpButtonClick(kQuickList);
    w_.StopGesture = false;
}

void MainWindowSongLists::ImageSlistChngClick()
{
    // Unlike ButtonSongListClick, this does not look at StopGesture, and DONT_HIDE_SONGLIST does
    // not hold back the quick list.
    w_.status().StatusBar1->show();
    showListsPanel();
    if (CurrentSongList == kQuickList)
        SlistSpButtonClick(kQuickList);
}

void MainWindowSongLists::ImageSongListClick()
{
    ImageSongList->setProperty("Tag", CurrentSongList);
    ButtonCurrSonglist->setProperty("Tag", CurrentSongList);
    // The source tells choose() that the number comes from the current-list control. The same
    // number from a list button arrives as ListButton, so the selector can tell the two apart.
    listSelector_->choose(CurrentSongList, SongListChoiceSource::CurrentListControl);
}

void MainWindowSongLists::ButtonMYSONGSClick()
{
    CLOSE_SONGLIST();
    SlistSpButtonClick(ButtonMYSONGS->property("Tag").toInt());
}

void MainWindowSongLists::SlistSpButtonClick(int tag)
{
    listSelector_->choose(tag, SongListChoiceSource::ListButton);
    // Drawn after choose(), which may have changed CurrentSongList.
    PanelLists->drawSlists(CurrentSongList);
}

void MainWindowSongLists::SlistSpButtonGesture(int tag)
{
    listSelector_->longTap(tag);
}

void MainWindowSongLists::ButtonSlistInfoClick()
{
    listSelector_->infoClick();
}

void MainWindowSongLists::ButtonSlistCloseClick()
{
    CLOSE_SONGLIST();
}

void MainWindowSongLists::ButtonReturnVideoClick()
{
    CLOSE_SONGLIST();
    ButtonReturnVideo->hide();
}

void MainWindowSongLists::SetListImagesVisible(bool visible)
{
    if (!ImageSongList)
        return;
    for (QLabel *image : {ImageSongList, ImageSlistChng}) {
        image->setVisible(visible);
        if (visible) {
            image->adjustSize();
            image->raise();
        }
    }
    // The second image is placed by the first one's width, so adjustSize() must have run before.
    // With a width of 36 it starts at 8 + 36 + 8 = 52.
    if (visible) {
        ImageSongList->move(8, 8);
        ImageSlistChng->move(8 + ImageSongList->width() + 8, 8);
    }
}

// ---- song-list view

void MainWindowSongLists::SetSongListPosition()
{
    // The view may be in either layout. Removing it from the one that does not hold it has no
    // effect, so the present place need not be known.
    w_.topLayout_->removeWidget(songListView_);
    w_.mainLayout_->removeWidget(songListView_);
    if (SONGLIST_BOTTOM) {
        // Below the karaoke panel's row.
        int at = w_.mainLayout_->count();
        // Finds the row that holds topLayout_. If that is item 1 of three, the view goes in at 2,
        // directly below it. If it is not found, the view is appended at the end.
        for (int i = 0; i < w_.mainLayout_->count(); ++i)
            if (w_.mainLayout_->itemAt(i)->layout() == w_.topLayout_)
                at = i + 1;
        w_.mainLayout_->insertWidget(at, songListView_);
        // Lifts the fixed width that ApplySongListSize set while the view stood at the side; with
        // it the view could not span the window at the bottom.
        songListView_->setMinimumWidth(0);
        songListView_->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        w_.topLayout_->insertWidget(0, songListView_);
    }
    // Called after the move, because a width is fixed for the side position alone.
    ApplySongListSize();
}

void MainWindowSongLists::ApplySongListSize()
{
    // The three tables share the index SONGLIST_SIZE, so a new size needs an entry in each and a
    // higher limit below. Size 2 gives a height of 40, a font of 16 and, at the side, a width of
    // 280 + 120 = 400.
    static const int heights[] = {20, 30, 40, 60, 80};
    static const int fonts[] = {10, 12, 16, 20, 24};
    static const int widths[] = {180, 220, 280, 330, 380};
    if (SONGLIST_SIZE <= 4) {
        w_.StringGrid1->setSongListSize(heights[SONGLIST_SIZE], fonts[SONGLIST_SIZE]);
        if (!SONGLIST_BOTTOM)
            songListView_->setFixedWidth(widths[SONGLIST_SIZE] + 120);
    }
    // An unknown size keeps the list as it is; the texts are renewed anyway.
    w_.ApplyMainWindowTexts();
}

void MainWindowSongLists::showSongList(const SongListViewInfo &info)
{
    if (info.listChanged) {
        // A filter typed for the list before applies to it no more.
        searchDebounce_->cancel();
        w_.StringGrid1->buildGrid(0, 0, 0);
    } else {
        // The same list comes back with its old selection. The third value is the distance of the
        // selected column from the first visible one: column 5 with first column 3 gives 2.
        w_.StringGrid1->buildGrid(SongGridRemembered.column, SongGridRemembered.row,
                                  SongGridRemembered.column - SongGridRemembered.firstColumn);
    }
    w_.StringGrid1->setTilePanelWidth(w_.centralWidget()->width());
    // shownFilter_ holds the text that the rows on screen are filtered by, which can differ from
    // the box while typing goes on. It must be set before updateGridSearchText reads it.
    shownFilter_ = w_.status().EditSearch->text().trimmed();
    updateGridSearchText();
    SetLabelText(w_.status().LabelSonglistName, info.label);
    ButtonSlistInfo->setText(info.flagsText);

    ButtonAddF10->setVisible(info.showAddF10);
    for (QPushButton *b : {ButtonDelF10, ButtonClearF10, ButtonMoveUp, ButtonMoveDown})
        b->setVisible(info.quickList);
    SongListStatusBarF10->setVisible(info.quickList);
    if (info.quickList)
        EditF10Name->setText(info.f10Name);
    CheckAllSonglist->setVisible(info.showSearchOptions);
    CheckSearchEx->setVisible(info.showSearchOptions);
    if (info.showSearchOptions) {
        // The info can tick this box but not clear it, so a tick set earlier survives.
        // CheckSearchEx follows the info both ways, and a change of it also reaches CHECK_EXTDB.
        if (info.checkAllSonglist)
            CheckAllSonglist->setChecked(true);
        CheckSearchEx->setChecked(info.checkSearchEx);
    }
    ButtonDelSong->setVisible(info.showDeleteSong);
    SongListStatusBar->show();
    w_.status().StatusBar1->show();

    // The search bar and the letter panel take turns in the same place. The search bar is the
    // starting state; LettersPanelOpen is not reset by closeSongList, so letters left open come
    // back with the next list.
    SongListSearchBar->show();
    PanelLecters->hide();
    if (LettersPanelOpen)
        ShowLettersPanel();
    songListView_->show();
    w_.StringGrid1->show();
    w_.StringGrid1->setFocus();
}

void MainWindowSongLists::closeSongList()
{
    // A filter still waiting would otherwise fire after the close and rebuild the grid of a hidden
    // list.
    searchDebounce_->cancel();
    const SongGridModelState &g = w_.StringGrid1->gridState();
    // Kept for showSongList, which restores it when the same list is shown again.
    SongGridRemembered = SongGridSelection{g.selCol(), g.selRow(), g.firstColumn()};
    w_.StringGrid1->hide();
    songListView_->hide();
    hideListsPanel();
    w_.fnKeys().HideFnPanel();
    // In the full-screen view the top panel and the status bar are left as they are.
    if (!w_.karaokeFullScreen()) {
        w_.PanelTop->show();
        w_.status().StatusBar1->show();
    }
    // The grid that had the keyboard is hidden now, so the karaoke panel takes the focus.
    w_.PanelKaraoke->setFocus();
}

void MainWindowSongLists::clearSearchBox()
{
    // Cancelled first, so that no filter runs for text that is being removed. clear() emits
    // textChanged but not textEdited, so it starts no new filter, and the rows stay as they are
    // until the list is built again.
    searchDebounce_->cancel();
    w_.status().EditSearch->clear();
}

void MainWindowSongLists::updateGridSearchText()
{
    // Reordering waits until neither the shown list nor the box is filtered.
    const QString typed = w_.status().EditSearch->text().trimmed();
    // An empty box does not mean unfiltered rows. With rows filtered by "love" and the box just
    // cleared, the grid still gets "love"; after a filter run on the empty box shownFilter_ is
    // empty, and so is the text passed on.
    w_.StringGrid1->setSearchText(typed.isEmpty() ? shownFilter_ : typed);
}

bool MainWindowSongLists::searchFilterPending() const
{
    return searchDebounce_->pending();
}

void MainWindowSongLists::EditSearchTyping()
{
    w_.StringGrid1->scrollToTop();
    // A check box that is hidden for this list may still carry a tick from another one, so it
    // counts only when it is not hidden.
    const bool allLists = !CheckAllSonglist->isHidden() && CheckAllSonglist->isChecked();
    // Filters the songs first; buildGrid() below then lays out the result, starting at the first
    // cell.
    const SongListFilterResult r = FilterShownSongList(w_.status().EditSearch->text(), allLists);
    shownFilter_ = w_.status().EditSearch->text().trimmed();
    updateGridSearchText();
    SetLabelText(w_.status().LabelSonglistName, r.label);
    w_.StringGrid1->buildGrid(0, 0, 0);
    if (PanelLists && !PanelLists->isHidden())
        PanelLists->drawSlists(CurrentSongList);
}

void MainWindowSongLists::refreshSongRows()
{
    // Copied before the rebuild, which puts the selection back to the first cell. The old cell is
    // selected again if its row still exists: with row 9 kept and 9 rows left, 9 < 9 fails and the
    // first cell stays selected.
    const GridCell keep = w_.StringGrid1->gridState().current();
    w_.StringGrid1->buildGrid(0, 0, 0);
    if (keep.row >= 0 && keep.row < w_.StringGrid1->gridState().gridRowCount())
        w_.StringGrid1->selectGridCell(keep);
    SetLabelText(w_.status().LabelSonglistName,
                 SongListLabelText(CurrentSongList, static_cast<int>(SongListSongs.size())));
}

// ---- search bar and letter panel

void MainWindowSongLists::RunSearchCommand()
{
    const QString text = w_.status().EditSearch->text().trimmed();
    if (text.isEmpty())
        return;
    // The word is a command, not a title. The comparison is exact after trimming, so "Metronome"
    // is searched for as a title.
    if (text == QLatin1String("metronome")) {
        LogLine(QStringLiteral("metronome requested"));
        if (const auto &show = GlobalWindowCommands().showMetronome)
            show();
        return;
    }
    const SongTitleFinder &find = GlobalSongTitleFinder();
    // A missing finder counts as nothing found. The grid then keeps its selection and the focus
    // stays where it was.
    const int index = find ? find(text, w_.StringGrid1->selectedSongIndex()) : -1;
    if (index < 0)
        return;
    w_.StringGrid1->setFocus();
    // The finder gives a song index, not a cell. showIndex() works out the cell for the present
    // layout, and the next line selects it in the view.
    w_.StringGrid1->gridState().showIndex(index);
    w_.StringGrid1->selectGridCell(w_.StringGrid1->gridState().current());
}

void MainWindowSongLists::ButtonSearchMouseDown()
{
    if (w_.StopGesture) {
        w_.StopGesture = false;
        return;
    }
    RunSearchCommand();
}

void MainWindowSongLists::ButtonSearchGesture()
{
    // Set while the list is closed and opened again, so that a click handler called in between
    // drops its click. It is cleared at the end, or the next real click would be lost.
    w_.StopGesture = true;
    CLOSE_SONGLIST();
    // The box's text is passed to the opening itself, so a hold searches by opening a list, while
    // a click looks for a title in the rows already shown.
    OPEN_SONGLIST(w_.status().EditSearch->text().trimmed(), false);
    w_.StopGesture = false;
}

void MainWindowSongLists::ButtonABZExpandClick()
{
    ShowLettersPanel();
    LettersPanelOpen = true;
}

// Changes just the widgets. showSongList calls it to bring the letters back, so setting
// LettersPanelOpen is left to ButtonABZExpandClick.
void MainWindowSongLists::ShowLettersPanel()
{
    SongListSearchBar->hide();
    PanelLecters->show();
    PanelLecters->relayout();
}

void MainWindowSongLists::LecterSpButtonMouseDown(const QString &text, int tag)
{
    // Tag 1 marks the "<--" key. It brings the search bar back and clears LettersPanelOpen, so the
    // next list opens with the search bar.
    if (tag == 1) {
        SongListSearchBar->show();
        PanelLecters->hide();
        LettersPanelOpen = false;
        return;
    }
    // The first character of the key's text is the letter to look for; a key without text does
    // nothing.
    if (!text.isEmpty())
        JumpToLetter(text.at(0));
}

void MainWindowSongLists::JumpToLetter(QChar letter)
{
    const SongLetterFinder &find = GlobalSongLetterFinder();
    const int index = find ? find(letter, w_.StringGrid1->selectedSongIndex()) : -1;
    // Besides "not found", an index past the end of SongListSongs is refused, since it is used as
    // a row number below.
    if (index < 0 || index >= SongListSongs.size())
        return;
    w_.StringGrid1->setFocus();
    SongGridModelState &g = w_.StringGrid1->gridState();
    // With tiles a song's row is not its index, so showIndex() has to work out the cell.
    if (g.tiles()) {
        g.showIndex(index);
        w_.StringGrid1->selectGridCell(g.current());
        return;
    }
    // List layout: the row is selected in the current column and becomes
    // the top row.
    const int column = std::max(g.current().column, 0);
    // In the list layout the song index is the row: index 120 selects row 120. The column keeps
    // its place, and a current column of -1, when no cell is selected, becomes 0.
    w_.StringGrid1->selectGridCell(GridCell{column, index});
    // Scrolls after the selection, so that the top position is the one that remains.
    w_.StringGrid1->scrollTo(w_.StringGrid1->model()->index(index, column), QAbstractItemView::PositionAtTop);
}

// ---- quick-list bar and the demo folder's delete button

void MainWindowSongLists::ButtonAddF10Click()
{
    // An empty text means there is nothing to tell the user; any other is shown as a warning.
    const QString text = quickBar_->add(w_.StringGrid1->selectedSongIndex());
    if (!text.isEmpty())
        w_.Warning(text);
}

void MainWindowSongLists::ButtonDelF10Click()
{
    // The grid is not refreshed here. The bar has QuickBarHost::songRowsChanged for that, which
    // ends in refreshSongRows.
    quickBar_->removeRow(w_.StringGrid1->selectedSongIndex());
}

void MainWindowSongLists::ButtonClearF10Click()
{
    quickBar_->clear();
}

void MainWindowSongLists::ButtonSaveF10Click()
{
    // A name typed by the user has already passed CleanF10ListName in the textEdited handler. One
    // put in by setText() did not go through that handler.
    quickBar_->save(EditF10Name->text());
}

void MainWindowSongLists::ButtonF10RenameClick()
{
    quickBar_->rename(EditF10Name->text());
}

void MainWindowSongLists::ButtonDelSongClick()
{
    // The index refers to the shown songs, which may be filtered; the search text is handed over
    // with it.
    quickBar_->deleteSongFile(w_.StringGrid1->selectedSongIndex(), w_.status().EditSearch->text());
}
