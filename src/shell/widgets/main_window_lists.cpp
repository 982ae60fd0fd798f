// The main window's song lists: the lists panel and the buttons that open
// it, the song-list view (the grid with its search bar, letter panel and the
// bars below it) and its place, the search box's filter, and the letter and
// title jumps. The quick-list bar's handlers are in main_window_quick_list.cpp.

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
    // The filter becomes a child of the object passed as parent. Both uses pass the watched label
    // itself, so Qt deletes the filter together with the label and no owner has to keep it.
    ClickFilter(QObject *parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The click counts on the release of the left button, as with a push button. Returning
        // true ends the event here, so the karaoke panel under the image does not receive that
        // release as well.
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
    // The filter is a child of the button it watches and installs itself. A press starts the timer
    // and a release stops it, so onHold runs only when the whole long-tap time passes first. The
    // click handler of the button must ask takeHeld, because the filter does not block the click
    // itself.
    HoldFilter(QPushButton *button, std::function<void()> onHold)
        : QObject(button), onHold_(std::move(onHold))
    {
        timer_.setSingleShot(true);
        timer_.setInterval(SongListPanel::kLongTapMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this, button] {
            // A pointer dragged off the button leaves it no longer down, although the mouse button
            // is still pressed. Such a press does not count as a hold when the time runs out.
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
        // Reading the flag also clears it. The release reaches this filter before the button emits
        // clicked, so held_ is still set when the click handler asks for it.
        const bool h = held_;
        held_ = false;
        return h;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // A hold that ends outside the button produces no click, and then nobody calls
            // takeHeld. Clearing the flag at each press keeps that old hold from swallowing the
            // next ordinary click.
            held_ = false;
            timer_.start();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            timer_.stop();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onHold_;
    QTimer timer_;
    bool held_ = false;
};

} // namespace

// What the list selector reaches in the window.
class TwMainW::ListsHost : public SongListSelectorHost {
public:
    explicit ListsHost(TwMainW &w) : w_(w) {}
    QString searchText() override { return w_.EditSearch->text(); }
    void clearSearchText() override { w_.clearSearchBox(); }
    void resetGridSelection() override
    {
        // Row -1 stands for no selected row. refreshSongRows relies on the same convention when it
        // restores a cell only if its row is at least 0.
        w_.StringGrid1->selectGridCell(GridCell{0, -1});
        w_.StringGrid1->scrollToTop();
    }
    void hideListsPanel() override { w_.hideListsPanel(); }
    void showQuickListPanel() override
    {
        w_.StatusBar1->show();
        w_.ShowFnPanel(1, false);
    }
    void repaintGrid() override { w_.StringGrid1->viewport()->update(); }
    bool gridVisible() override { return w_.StringGrid1->isVisible(); }
    void showImportBrowser() override { w_.showImportBrowser(); }
    void openSongListEditor(int list) override
    {
        // The editor is an optional command of the application. Without one the request is only
        // logged, so a long tap or another caller gets no error.
        const WindowCommands &commands = GlobalWindowCommands();
        if (commands.showSongListEditor)
            commands.showSongListEditor(list);
        else
            LogInt(QStringLiteral("song-list editor requested for list"), list);
    }

private:
    TwMainW &w_;
};

// What the quick-list bar reaches in the window.
class TwMainW::QuickBarHost : public QuickListBarHost {
public:
    explicit QuickBarHost(TwMainW &w) : w_(w) {}
    void songRowsChanged() override { w_.refreshSongRows(); }
    void setNameBoxText(const QString &name) override { w_.EditF10Name->setText(name); }

private:
    TwMainW &w_;
};

// Sets up the parts behind the song list before the widgets that use them. The hosts come first
// because the selector and the quick bar are built on references to them, and the selector must
// exist before buildListsPanel connects buttons whose slots call it. EditSearch must already exist
// when this runs.
void TwMainW::buildSongListControls()
{
    listsHost_ = std::make_shared<ListsHost>(*this);
    quickBarHost_ = std::make_shared<QuickBarHost>(*this);
    listSelector_ = std::make_shared<SongListSelector>(*listsHost_);
    quickBar_ = std::make_shared<QuickListBar>(*quickBarHost_);
    searchTimer_.setSingleShot(true);
    // The debounce object holds no timer of its own: it starts and stops searchTimer_ through
    // these two functions, and the timer's timeout is passed back to it below. When it decides
    // that typing has paused, it calls EditSearchTyping, which does the filtering.
    searchDebounce_ = std::make_shared<SongListFilterDebounce>(
        SongListFilterDebounce::Timer{[this](int ms) { searchTimer_.start(ms); },
                                      [this] { searchTimer_.stop(); }},
        [this] { EditSearchTyping(); });
    connect(&searchTimer_, &QTimer::timeout, this, [this] { searchDebounce_->timeout(); });

    // The search box filters the shown list once typing pauses; Enter runs
    // a pending filter first, then the title search.
    connect(EditSearch, &QLineEdit::textEdited, this, [this] {
        searchDebounce_->edited();
        updateGridSearchText();
    });
    // textEdited comes only from the user's typing, while textChanged also follows setText and
    // clear. Listening to both lets a programmatic clear renew the grid's search text without
    // starting a filter run.
    connect(EditSearch, &QLineEdit::textChanged, this, [this] { updateGridSearchText(); });
    connect(EditSearch, &QLineEdit::returnPressed, this, [this] {
        searchDebounce_->flush();
        RunSearchCommand();
    });

    buildListsPanel();
    buildSongListView();

    // The hardware Back key closes the letter panel as "<--" does.
    QPointer<TwMainW> self(this);
    WindowCommands &commands = GlobalWindowCommands();
    // These commands are stored globally and can be called after the window is gone. The guarded
    // pointer is null by then, so the letter panel simply counts as not shown.
    commands.lettersPanelShown = [self] { return self && self->PanelLecters->isVisible(); };
    commands.hideLettersPanel = [self] {
        if (self)
            self->LecterSpButtonMouseDown(QStringLiteral("<--"), 1);
    };
}

// Creates the lists panel as an overlay of the karaoke panel, the buttons that lead to it, and the
// two images that replace them in full screen. The layouts of the top and extended panels must
// exist before this call.
void TwMainW::buildListsPanel()
{
    PanelLists = new SongListPanel(PanelKaraoke);
    PanelLists->hide();
    PanelLists->setHaveDatabase(SongCache != nullptr);
    PanelKaraoke->addOverlay(PanelLists, KaraokePanel::Place::Top);
    connect(PanelLists, &SongListPanel::listClicked, this, &TwMainW::SlistSpButtonClick);
    connect(PanelLists, &SongListPanel::listLongTapped, this, &TwMainW::SlistSpButtonGesture);
    // The hover flag follows the pointer both ways, but the visited flag is only set here. It
    // stays set after the pointer leaves, until the panel is hidden or shown again, so a panel
    // that was entered once can be told from one never touched.
    connect(PanelLists, &SongListPanel::hoverChanged, this, [this](bool hovered) {
        controlFlags_.panelListsHover = hovered;
        if (hovered)
            controlFlags_.panelListsVisited = true;
    });

    ButtonSongList = barButton(PanelTop, "ButtonSongList", LngText("LngSongLists", "Song Lists"));
    connect(ButtonSongList, &QPushButton::clicked, this, &TwMainW::ButtonSongListClick);
    ButtonCurrSonglist = barButton(PanelTop, "ButtonCurrSonglist", LngText("LngCurrentSongList", "List"));
    connect(ButtonCurrSonglist, &QPushButton::clicked, this, &TwMainW::ImageSongListClick);
    ButtonReturnVideo =
        barButton(PanelTop, "ButtonReturnVideo", LngText("LngReturnVideo", "Return Video <--"));
    ButtonReturnVideo->hide();
    connect(ButtonReturnVideo, &QPushButton::clicked, this, &TwMainW::ButtonReturnVideoClick);
    panelTopLayout_->addWidget(ButtonSongList);
    panelTopLayout_->addWidget(ButtonCurrSonglist);
    panelTopLayout_->addWidget(ButtonReturnVideo);

    ButtonMYSONGS = barButton(PanelExtended, "ButtonMYSONGS", LngText("LngMySongs", "MY SONGS"));
    // The list number travels in the button's Tag property, and ButtonMYSONGSClick reads it back
    // from there. Changing the property changes the list that the button opens.
    ButtonMYSONGS->setProperty("Tag", kDemoList);
    connect(ButtonMYSONGS, &QPushButton::clicked, this, &TwMainW::ButtonMYSONGSClick);
    extendedLayout_->addWidget(ButtonMYSONGS);
    // The playing song's timed events (the window says when the song's kind
    // has none).
    QPushButton *buttonEvents =
        barButton(PanelExtended, "ButtonEvents", LngText("LngEventsButton", "Events"));
    connect(buttonEvents, &QPushButton::clicked, this, [] {
        if (const auto &show = GlobalWindowCommands().showSongEvents)
            show();
    });
    extendedLayout_->addWidget(buttonEvents);

    // The full-screen view's list images on the karaoke panel.
    ImageSongList = new QLabel(QStringLiteral("\u2261"), PanelKaraoke);
    ImageSongList->setObjectName(QStringLiteral("ImageSongList"));
    ImageSlistChng = new QLabel(QStringLiteral("\u21c4"), PanelKaraoke);
    ImageSlistChng->setObjectName(QStringLiteral("ImageSlistChng"));
    for (QLabel *image : {ImageSongList, ImageSlistChng}) {
        image->setStyleSheet(QStringLiteral("color: rgba(255,255,255,180); font-size: 28px; padding: 4px;"));
        image->setCursor(Qt::PointingHandCursor);
        image->hide();
    }
    // A QLabel has no clicked signal, so a filter on each image supplies one. The images start
    // hidden, and SetListImagesVisible shows and places them, as they belong to no layout.
    ImageSongList->installEventFilter(new ClickFilter(ImageSongList, [this] { ImageSongListClick(); }));
    ImageSlistChng->installEventFilter(new ClickFilter(ImageSlistChng, [this] { ImageSlistChngClick(); }));
}

// Builds the song-list view as one column: search bar, letter panel, grid, status bar and
// quick-list bar. Both the search bar and the letter panel are in the layout, but they take turns
// being visible. The grid exists already and is moved into this column, so it must be created
// before this call.
void TwMainW::buildSongListView()
{
    // Without a central widget the grid's present parent serves as parent. It has to be read here,
    // before adding the grid to the column gives it a new parent.
    songListView_ = new QWidget(centralWidget() ? centralWidget() : StringGrid1->parentWidget());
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
    connect(abz, &QPushButton::clicked, this, &TwMainW::ButtonABZExpandClick);
    ButtonSearch = barButton(SongListSearchBar, "ButtonSearch", LngText("LngSearch", "Search"));
    auto *searchHold = new HoldFilter(ButtonSearch, [this] { ButtonSearchGesture(); });
    // A long press on Search has already run ButtonSearchGesture when the button is released.
    // takeHeld drops the click that follows, as otherwise the title search would run on top of the
    // reopened list.
    connect(ButtonSearch, &QPushButton::clicked, this, [this, searchHold] {
        if (searchHold->takeHeld())
            return;
        ButtonSearchMouseDown();
    });
    ButtonSlistInfo = barButton(SongListSearchBar, "ButtonSlistInfo", QStringLiteral("L R S M"));
    connect(ButtonSlistInfo, &QPushButton::clicked, this, &TwMainW::ButtonSlistInfoClick);
    auto *close1 = barButton(SongListSearchBar, "ButtonSlistClose", QStringLiteral("X"));
    connect(close1, &QPushButton::clicked, this, &TwMainW::ButtonSlistCloseClick);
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
        // Clicking a check box leaves the keyboard focus where it was, so typing in the search box
        // or moving in the grid goes on undisturbed.
        c->setFocusPolicy(Qt::NoFocus);
        search->addWidget(c);
    }
    // This box writes its state to CHECK_EXTDB at once. CheckAllSonglist has no such connection:
    // its state is read directly when EditSearchTyping runs the filter.
    connect(CheckSearchEx, &QCheckBox::toggled, this, [](bool on) { CHECK_EXTDB = on; });
    column->addWidget(SongListSearchBar);

    PanelLecters = new LetterPanel(songListView_);
    PanelLecters->hide();
    connect(PanelLecters, &LetterPanel::letterPressed, this, &TwMainW::LecterSpButtonMouseDown);
    column->addWidget(PanelLecters);

    // The stretch of 1 gives the grid all the height that the bars above and below it do not need,
    // including what a hidden bar frees.
    column->addWidget(StringGrid1, 1);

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
    connect(ButtonAddF10, &QPushButton::clicked, this, &TwMainW::ButtonAddF10Click);
    connect(ButtonDelF10, &QPushButton::clicked, this, &TwMainW::ButtonDelF10Click);
    connect(ButtonClearF10, &QPushButton::clicked, this, &TwMainW::ButtonClearF10Click);
    connect(ButtonMoveUp, &QPushButton::clicked, StringGrid1, &SongGridView::moveSelectedUp);
    connect(ButtonMoveDown, &QPushButton::clicked, StringGrid1, &SongGridView::moveSelectedDown);
    connect(ButtonDelSong, &QPushButton::clicked, this, &TwMainW::ButtonDelSongClick);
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
    // Characters that a list name may not hold are removed while the user types. setText does not
    // emit textEdited, so this handler does not call itself. It does move the cursor to the end,
    // which is why the position is saved first and put back, so that an edit in the middle of a
    // name can continue there.
    connect(EditF10Name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString clean = CleanF10ListName(text);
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
    connect(save, &QPushButton::clicked, this, &TwMainW::ButtonSaveF10Click);
    connect(rename, &QPushButton::clicked, this, &TwMainW::ButtonF10RenameClick);
    connect(close2, &QPushButton::clicked, this, &TwMainW::ButtonSlistCloseClick);
    f10->addWidget(EditF10Name, 1);
    f10->addWidget(save);
    f10->addWidget(rename);
    f10->addWidget(close2);
    SongListStatusBarF10->hide();
    column->addWidget(SongListStatusBarF10);

    // The background rule names the bar by its object name and so paints the bar alone, while the
    // button and check-box rules reach the controls inside it. Each bar therefore needs its object
    // name before this loop runs.
    for (QWidget *bar :
         {SongListSearchBar, SongListStatusBar, SongListStatusBarF10, static_cast<QWidget *>(PanelLecters)})
        bar->setStyleSheet(QStringLiteral("#%1 { background-color: #202020; }"
                                          "QPushButton { color: white; background-color: #383838;"
                                          " border: 1px solid #606060; padding: 2px 6px; }"
                                          "QCheckBox { color: white; }")
                               .arg(bar->objectName()));
    songListView_->hide();
    topLayout_->insertWidget(0, songListView_);
}

void TwMainW::applyTickLists(const TimerViewState &v)
{
    if (v.hidePanelLists)
        hideListsPanel();
}

// ---- lists panel

bool TwMainW::listsPanelShown() const
{
    // isHidden looks at the panel's own state, so the answer stays true while the whole window is
    // minimised or not yet on screen, where isVisible would say false. The null test covers calls
    // made before buildListsPanel.
    return PanelLists && !PanelLists->isHidden();
}

void TwMainW::showListsPanel()
{
    // Whether a database is loaded can change after the panel was built, so the state is passed on
    // again at each showing. The highlighted list is likewise redrawn from CurrentSongList.
    PanelLists->setHaveDatabase(SongCache != nullptr);
    PanelLists->relayout();
    PanelLists->drawSlists(CurrentSongList);
    PanelLists->show();
    PanelLists->raise();
    controlFlags_.panelListsVisible = true;
    // Shown under the pointer, the panel counts as visited at once.
    controlFlags_.panelListsVisited = PanelLists->underMouse();
}

// Hides the panel and clears all three of its flags together, so no hover or visit from this
// showing is left over for the next one. Close the panel through this method, as a bare hide would
// leave the flags claiming that it is open.
void TwMainW::hideListsPanel()
{
    PanelLists->hide();
    controlFlags_.panelListsVisible = false;
    controlFlags_.panelListsHover = false;
    controlFlags_.panelListsVisited = false;
}

void TwMainW::ButtonSongListClick()
{
    // A gesture can leave StopGesture set to cancel the click that follows it. That one click is
    // used up here by clearing the flag, and the next click works normally.
    if (StopGesture) {
        StopGesture = false;
        return;
    }
    showListsPanel();
    StatusBar1->show();
    // With the quick list current its panel opens at once (the quick list's
    // own button, whichever page the panel shows).
    if (CurrentSongList == kQuickList && !DONT_HIDE_SONGLIST)
        SlistSpButtonClick(kQuickList);
    StopGesture = false;
}

// Does for the full-screen image what ButtonSongListClick does for the top button, with two
// differences: it does not look at StopGesture, and it opens the quick list even when
// DONT_HIDE_SONGLIST is set.
void TwMainW::ImageSlistChngClick()
{
    StatusBar1->show();
    showListsPanel();
    if (CurrentSongList == kQuickList)
        SlistSpButtonClick(kQuickList);
}

// Serves both the image and ButtonCurrSonglist. The selector is told that the choice came from the
// current-list control and not from a list button, so keep the two sources apart when adding
// callers.
void TwMainW::ImageSongListClick()
{
    ImageSongList->setProperty("Tag", CurrentSongList);
    ButtonCurrSonglist->setProperty("Tag", CurrentSongList);
    listSelector_->choose(CurrentSongList, SongListChoiceSource::CurrentListControl);
}

void TwMainW::ButtonMYSONGSClick()
{
    // The open list is closed before the new one is chosen, which also stores its selected cell
    // and cancels a filter still waiting to run.
    CLOSE_SONGLIST();
    SlistSpButtonClick(ButtonMYSONGS->property("Tag").toInt());
}

void TwMainW::SlistSpButtonClick(int tag)
{
    // The choice can change CurrentSongList, so the panel is redrawn afterwards to highlight the
    // list that is current now and not the one that was asked for.
    listSelector_->choose(tag, SongListChoiceSource::ListButton);
    PanelLists->drawSlists(CurrentSongList);
}

void TwMainW::SlistSpButtonGesture(int tag)
{
    listSelector_->longTap(tag);
}

void TwMainW::ButtonSlistInfoClick()
{
    listSelector_->infoClick();
}

void TwMainW::ButtonSlistCloseClick()
{
    CLOSE_SONGLIST();
}

void TwMainW::ButtonReturnVideoClick()
{
    CLOSE_SONGLIST();
    ButtonReturnVideo->hide();
}

void TwMainW::SetListImagesVisible(bool visible)
{
    if (!ImageSongList)
        return;
    for (QLabel *image : {ImageSongList, ImageSlistChng}) {
        image->setVisible(visible);
        if (visible) {
            // The images sit in no layout, so their size must be set by hand. The second position
            // below depends on it: with a first image 36 pixels wide, the second starts at 8 + 36
            // + 8 = 52.
            image->adjustSize();
            image->raise();
        }
    }
    if (visible) {
        ImageSongList->move(8, 8);
        ImageSlistChng->move(8 + ImageSongList->width() + 8, 8);
    }
}

// ---- song-list view

void TwMainW::SetSongListPosition()
{
    // The view may be in either layout, depending on the last position. Removing it from the
    // layout that does not hold it has no effect, so both are cleared without asking. This must
    // come before the search for the insert position, since a removed item shifts the indexes.
    topLayout_->removeWidget(songListView_);
    mainLayout_->removeWidget(songListView_);
    if (SONGLIST_BOTTOM) {
        // Below the karaoke panel's row.
        int at = mainLayout_->count();
        // Looks for the row that holds the karaoke panel and inserts right after it. If that row
        // is item 1 of 3, the view goes in at index 2. If it is not found, the count stays as the
        // index and the view is appended at the end.
        for (int i = 0; i < mainLayout_->count(); ++i)
            if (mainLayout_->itemAt(i)->layout() == topLayout_)
                at = i + 1;
        mainLayout_->insertWidget(at, songListView_);
        // Beside the karaoke panel the view has a fixed width, which Qt keeps as equal minimum and
        // maximum. Both limits must be opened again here, or the list would stay narrow at the
        // bottom of the window.
        songListView_->setMinimumWidth(0);
        songListView_->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        topLayout_->insertWidget(0, songListView_);
    }
    ApplySongListSize();
}

// Turns the size setting into row height, font size and, beside the karaoke panel, the view's
// width. Size 2 gives rows of 40, font 16 and a width of 280 + 120 = 400. At the bottom no width
// is set, as the view spans the window there.
void TwMainW::ApplySongListSize()
{
    static const int heights[] = {20, 30, 40, 60, 80};
    static const int fonts[] = {10, 12, 16, 20, 24};
    static const int widths[] = {180, 220, 280, 330, 380};
    if (SONGLIST_SIZE <= 4) {
        StringGrid1->setSongListSize(heights[SONGLIST_SIZE], fonts[SONGLIST_SIZE]);
        if (!SONGLIST_BOTTOM)
            songListView_->setFixedWidth(widths[SONGLIST_SIZE] + 120);
    }
    // An unknown size keeps the list as it is; the texts are renewed anyway.
    ApplyMainWindowTexts();
}

// Shows the list that is described in info and adapts the search bar, the status bars and their
// buttons to it. The song rows must already be in place, because the grid is built from them here.
// closeSongList is the counterpart that stores the selected cell for the next opening.
void TwMainW::showSongList(const SongListViewInfo &info)
{
    if (info.listChanged) {
        // A filter typed for the list before applies to it no more.
        searchDebounce_->cancel();
        StringGrid1->buildGrid(0, 0, 0);
    } else {
        // The same list returns to where it was left. The third argument is the distance between
        // the remembered column and the remembered first column: column 5 with first column 3
        // gives 2.
        StringGrid1->buildGrid(SongGridRemembered.column, SongGridRemembered.row,
                               SongGridRemembered.column - SongGridRemembered.firstColumn);
    }
    StringGrid1->setTilePanelWidth(centralWidget()->width());
    // The text in the box when the list opens is taken as the filter the rows were built with.
    // updateGridSearchText falls back on it once the box is emptied.
    shownFilter_ = EditSearch->text().trimmed();
    updateGridSearchText();
    setLabelText(LabelSonglistName, info.label);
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
        // This value only ticks the box. When it is false the box keeps the state the user gave
        // it, whereas CheckSearchEx below follows its value both ways and passes a change on to
        // CHECK_EXTDB.
        if (info.checkAllSonglist)
            CheckAllSonglist->setChecked(true);
        CheckSearchEx->setChecked(info.checkSearchEx);
    }
    ButtonDelSong->setVisible(info.showDeleteSong);
    SongListStatusBar->show();
    StatusBar1->show();

    SongListSearchBar->show();
    // The view starts with the search bar and then swaps in the letter panel if it was open
    // before. closeSongList leaves LettersPanelOpen alone, so the choice lasts from one opening to
    // the next.
    PanelLecters->hide();
    if (LettersPanelOpen)
        ShowLettersPanel();
    songListView_->show();
    StringGrid1->show();
    StringGrid1->setFocus();
}

// Closes the view and gives the space and the focus back to the karaoke panel. A waiting filter is
// cancelled first, as it would otherwise rebuild the grid and change the label after the list is
// closed.
void TwMainW::closeSongList()
{
    searchDebounce_->cancel();
    const SongGridModelState &g = StringGrid1->gridState();
    // The selected cell and the first column are stored for showSongList, which uses them if the
    // same list is opened again.
    SongGridRemembered = SongGridSelection{g.selCol(), g.selRow(), g.firstColumn()};
    StringGrid1->hide();
    songListView_->hide();
    hideListsPanel();
    HideFnPanel();
    // In full screen the top panel and the status bar stay as they are, so closing a list does not
    // bring them up over the karaoke picture.
    if (!karaokeFullScreen()) {
        PanelTop->show();
        StatusBar1->show();
    }
    PanelKaraoke->setFocus();
}

void TwMainW::clearSearchBox()
{
    // A filter waiting for the old text is dropped first. clear emits textChanged but not
    // textEdited, so no new filter run is started and the shown rows stay until someone rebuilds
    // them.
    searchDebounce_->cancel();
    EditSearch->clear();
}

void TwMainW::showImportBrowser()
{
    // The file browser window plugs in here once it exists.
    const WindowCommands &commands = GlobalWindowCommands();
    if (commands.showImportBrowser)
        commands.showImportBrowser();
    else
        LogLine(QStringLiteral("import browser requested"));
}

void TwMainW::updateGridSearchText()
{
    // Reordering waits until neither the shown list nor the box is filtered.
    const QString typed = EditSearch->text().trimmed();
    // The typed text wins, and an empty box falls back on the filter still applied to the rows.
    // With rows filtered by "love" and the box just cleared, the grid still gets "love" until the
    // empty filter has run, and only then an empty text.
    StringGrid1->setSearchText(typed.isEmpty() ? shownFilter_ : typed);
}

bool TwMainW::searchFilterPending() const
{
    return searchDebounce_->pending();
}

// Filters the list by the box's text once typing has paused, then rebuilds the grid from its first
// cell, since the old position means nothing in the new rows. shownFilter_ is updated only after
// the filter ran, so it names what the rows really show.
void TwMainW::EditSearchTyping()
{
    StringGrid1->scrollToTop();
    // A tick counts only while showSongList offers the box for this list. isHidden checks the
    // box's own state, so a hidden search bar around it does not turn the option off.
    const bool allLists = !CheckAllSonglist->isHidden() && CheckAllSonglist->isChecked();
    const SongListFilterResult r = FilterShownSongList(EditSearch->text(), allLists);
    shownFilter_ = EditSearch->text().trimmed();
    updateGridSearchText();
    setLabelText(LabelSonglistName, r.label);
    StringGrid1->buildGrid(0, 0, 0);
    if (PanelLists && !PanelLists->isHidden())
        PanelLists->drawSlists(CurrentSongList);
}

void TwMainW::refreshSongRows()
{
    // The cell is copied before the rebuild resets the selection. If the last of 10 rows was
    // selected and one song was removed, row 9 is no longer below the count of 9, and the grid
    // stays at its start.
    const GridCell keep = StringGrid1->gridState().current();
    StringGrid1->buildGrid(0, 0, 0);
    if (keep.row >= 0 && keep.row < StringGrid1->gridState().gridRowCount())
        StringGrid1->selectGridCell(keep);
    setLabelText(LabelSonglistName,
                 SongListLabelText(CurrentSongList, static_cast<int>(SongListSongs.size())));
}

// ---- search bar and letter panel

void TwMainW::RunSearchCommand()
{
    const QString text = EditSearch->text().trimmed();
    if (text.isEmpty())
        return;
    // This exact lower-case word opens the metronome in place of a search. It is tested after
    // trimming, so spaces around it do not matter, but "Metronome" is searched for as a title.
    if (text == QLatin1String("metronome")) {
        LogLine(QStringLiteral("metronome requested"));
        if (const auto &show = GlobalWindowCommands().showMetronome)
            show();
        return;
    }
    const SongTitleFinder &find = GlobalSongTitleFinder();
    // The finder gets the selected song as its starting point. With no finder installed the result
    // is -1, as for no match, and then selection and focus stay where they are.
    const int index = find ? find(text, StringGrid1->selectedSongIndex()) : -1;
    if (index < 0)
        return;
    StringGrid1->setFocus();
    // The grid state turns the song index into a cell for the present layout, and the view then
    // selects that cell. Going through the state makes this work for both tiles and rows.
    StringGrid1->gridState().showIndex(index);
    StringGrid1->selectGridCell(StringGrid1->gridState().current());
}

void TwMainW::ButtonSearchMouseDown()
{
    if (StopGesture) {
        StopGesture = false;
        return;
    }
    RunSearchCommand();
}

void TwMainW::ButtonSearchGesture()
{
    // The flag is set only while the list is closed and reopened with the typed text. The click
    // that ends the hold is already dropped by takeHeld, so a flag left set would swallow the next
    // real click on Search.
    StopGesture = true;
    CLOSE_SONGLIST();
    OPEN_SONGLIST(EditSearch->text().trimmed(), false);
    StopGesture = false;
}

void TwMainW::ButtonABZExpandClick()
{
    ShowLettersPanel();
    LettersPanelOpen = true;
}

void TwMainW::ShowLettersPanel()
{
    SongListSearchBar->hide();
    PanelLecters->show();
    PanelLecters->relayout();
}

void TwMainW::LecterSpButtonMouseDown(const QString &text, int tag)
{
    // Tag 1 marks the key that closes the panel, and the hardware Back key sends it as well. Other
    // keys jump by the first character of their text, so a key labelled "ABC" would jump to A.
    if (tag == 1) {
        SongListSearchBar->show();
        PanelLecters->hide();
        LettersPanelOpen = false;
        return;
    }
    if (!text.isEmpty())
        JumpToLetter(text.at(0));
}

void TwMainW::JumpToLetter(QChar letter)
{
    const SongLetterFinder &find = GlobalSongLetterFinder();
    const int index = find ? find(letter, StringGrid1->selectedSongIndex()) : -1;
    // The index comes from an installed function and is checked at both ends before it is used as
    // a row.
    if (index < 0 || index >= SongListSongs.size())
        return;
    StringGrid1->setFocus();
    SongGridModelState &g = StringGrid1->gridState();
    if (g.tiles()) {
        g.showIndex(index);
        StringGrid1->selectGridCell(g.current());
        return;
    }
    // List layout: the row is selected in the current column and becomes
    // the top row.
    const int column = std::max(g.current().column, 0);
    // In this layout a song's index is also its row. With nothing selected the column may be -1,
    // which the line above raises to 0 so that the cell is valid.
    StringGrid1->selectGridCell(GridCell{column, index});
    StringGrid1->scrollTo(StringGrid1->model()->index(index, column), QAbstractItemView::PositionAtTop);
}
