#pragma once
// The main window's song lists: the lists panel and the buttons that open
// it, the song-list view (the grid with its search bar, letter panel and the
// bars below it) and its place, the search box's filter, the letter and
// title jumps, and the quick-list bar with the demo folder's delete button.
// The grid and the search box are the window's; this part wires them.
// Thread: UI thread.

#include <QString>
#include <QTimer>

#include <memory>

class LetterPanel;
class QCheckBox;
class QLabel;
class QPushButton;
class QuickListBar;
class SongListFilterDebounce;
class SongListPanel;
class SongListSelector;
class TwMainW;
struct SongListViewInfo;
struct TimerViewState;

class MainWindowSongLists {
public:
    // Builds the lists panel, the song-list view and their buttons into the
    // window's bars and panels.
    explicit MainWindowSongLists(TwMainW &window);
    ~MainWindowSongLists();

    // The song-list view (the window's SongListHost).
    void showSongList(const SongListViewInfo &info);
    void closeSongList();
    void clearSearchBox();
    // The grid's place: docked at the left (list) or the bottom (tiles).
    void SetSongListPosition();
    // Row height, text size and width of the list by SONGLIST_SIZE.
    void ApplySongListSize();
    void RunSearchCommand();
    // "Add F10" and "Del Song" of the quick-list bar.
    void ButtonAddF10Click();
    void ButtonDelF10Click();
    // A letter typed in the song-list view: the next song whose title
    // begins with it is selected.
    void JumpToLetter(QChar letter);
    // The lists panel: "Song Lists", the karaoke panel's list image and the
    // list buttons (Tag: the list index, -255 closes the panel).
    void ButtonSongListClick();
    void ImageSongListClick();
    void SlistSpButtonClick(int tag);
    // A long tap on a list button: files are imported into that list.
    void SlistSpButtonGesture(int tag);
    void ButtonSlistInfoClick();
    // "[A]..[Z]" and the letter panel's keys ("<--" closes it).
    void ButtonABZExpandClick();
    void LecterSpButtonMouseDown(const QString &text, int tag);
    bool lettersPanelOpen() const { return LettersPanelOpen; }
    bool listsPanelShown() const;
    void hideListsPanel();
    // Runs the filter of the shown list now (the search timer's end).
    void EditSearchTyping();
    bool searchFilterPending() const;
    // The full-screen view's list images (ImageSongList, ImageSlistChng).
    void SetListImagesVisible(bool visible);
    // The lists' part of a tick.
    void applyTick(const TimerViewState &v);
    // The bars whose font follows the controls' size.
    QWidget *lettersPanel() const;
    QWidget *searchBar() const { return SongListSearchBar; }
    QWidget *statusBar() const { return SongListStatusBar; }
    QWidget *quickListBar() const { return SongListStatusBarF10; }
    QWidget *returnVideoButton() const;
    // The search options follow CHECK_ALLDB and CHECK_EXTDB.
    void applySearchOptions();
    // Where the mixer's panel gives the focus back.
    void focusListsButton();

private:
    class ListsHost;
    class QuickBarHost;
    void buildListsPanel();
    void buildSongListView();
    void showListsPanel();
    void refreshSongRows();
    void updateGridSearchText();
    void ImageSlistChngClick();
    void ButtonMYSONGSClick();
    void ButtonSlistCloseClick();
    void ButtonReturnVideoClick();
    void ButtonSearchMouseDown();
    void ButtonSearchGesture();
    // The letter panel in the search bar's place.
    void ShowLettersPanel();
    void ButtonClearF10Click();
    void ButtonSaveF10Click();
    void ButtonF10RenameClick();
    void ButtonDelSongClick();

    TwMainW &w_;
    QWidget *songListView_ = nullptr; // the grid with its bars
    SongListPanel *PanelLists = nullptr;
    LetterPanel *PanelLecters = nullptr;
    QWidget *SongListSearchBar = nullptr;
    QWidget *SongListStatusBar = nullptr;
    QWidget *SongListStatusBarF10 = nullptr;
    QPushButton *ButtonSongList = nullptr;
    QPushButton *ButtonCurrSonglist = nullptr;
    QPushButton *ButtonMYSONGS = nullptr;
    QPushButton *ButtonSlistInfo = nullptr;
    QPushButton *ButtonReturnVideo = nullptr;
    QPushButton *ButtonSearch = nullptr;
    QPushButton *ButtonAddF10 = nullptr;
    QPushButton *ButtonDelF10 = nullptr;
    QPushButton *ButtonClearF10 = nullptr;
    QPushButton *ButtonMoveUp = nullptr;
    QPushButton *ButtonMoveDown = nullptr;
    QPushButton *ButtonDelSong = nullptr;
    QLabel *ImageSongList = nullptr;
    QLabel *ImageSlistChng = nullptr;
    QCheckBox *CheckAllSonglist = nullptr;
    QCheckBox *CheckSearchEx = nullptr;
    class QLineEdit *EditF10Name = nullptr;
    QTimer searchTimer_;
    std::unique_ptr<ListsHost> listsHost_;
    std::unique_ptr<QuickBarHost> quickBarHost_;
    std::unique_ptr<SongListSelector> listSelector_;
    std::unique_ptr<SongListFilterDebounce> searchDebounce_;
    std::unique_ptr<QuickListBar> quickBar_;
    bool LettersPanelOpen = false;
    // The filter the shown list was read with.
    QString shownFilter_;
};
