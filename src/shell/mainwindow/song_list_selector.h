#pragma once
// The song-list selector without its widgets: the twelve list buttons of the
// lists panel on four pages and their look, what choosing a list does (the
// quick list's function-key panel, the current-list controls), the long tap
// that imports files into a list, the list-information button, the shown
// list's filter with its debounce, and the 27 buttons of the letter panel.
//
// Thread: UI thread.

#include <QRect>
#include <QString>

#include <array>
#include <functional>

inline constexpr int kSongListButtonCount = 12;
inline constexpr int kSongListPageButtons = 10;
inline constexpr int kAllListsButtonTag = 42;
inline constexpr int kCloseListsButtonTag = -255;
inline constexpr int kSongListPages = 4;

// One list button as laid out: place, Tag (the list index) and text.
struct SongListButtonSpec {
    QRect rect;
    int tag = 0;
    QString text;
    bool visible = true;
};

// LayoutSonglistButtons: buttons 1 to 10 show the lists page x 10 + 0..9 in
// two rows of five; buttons 11 ("all lists", 42) and 12 (close, -255) stand in
// the sixth column. Without the song database the last two are hidden.
std::array<SongListButtonSpec, kSongListButtonCount> LayoutSonglistButtons(int page, int height, int width,
                                                                           int left, bool haveDatabase);

// DrawSlists: the button of the current list is large, bold, underlined and
// light; the others are regular and grey.
struct SongListButtonStyle {
    int fontSize = 12;
    bool bold = false;
    bool underline = false;
    quint32 colour = 0xFFA9A9A9; // ARGB
    bool operator==(const SongListButtonStyle &) const = default;
};
SongListButtonStyle SongListButtonStyleFor(int tag, int currentList);

// Whether a long tap on a button with this Tag imports into a list: only the
// forty numbered lists accept it.
bool AcceptsSongListLongTap(int tag);

// What choosing a list reaches in the main window.
class SongListSelectorHost {
public:
    virtual ~SongListSelectorHost() = default;
    virtual QString searchText() = 0;
    // Empties the search box (a pending filter is dropped with it).
    virtual void clearSearchText() = 0;
    // No grid row selected, the grid scrolled to its top.
    virtual void resetGridSelection() = 0;
    virtual void hideListsPanel() = 0;
    // The function-key panel in quick-list mode, with the status bar.
    virtual void showQuickListPanel() = 0;
    virtual void repaintGrid() = 0;
    virtual bool gridVisible() = 0;
    // The file browser for an import into CurrentSongList.
    virtual void showImportBrowser() = 0;
    // The song-list editor of a numbered list.
    virtual void openSongListEditor(int list) = 0;
};

// Where a list choice comes from: a list button (or the folder button), or
// the current-list controls (ImageSongList, ButtonCurrSonglist).
enum class SongListChoiceSource { ListButton, CurrentListControl };

class SongListSelector {
public:
    explicit SongListSelector(SongListSelectorHost &host) : host_(host) {}

    // SlistSpButtonClick with the sender's Tag.
    void choose(int tag, SongListChoiceSource source);
    // SlistSpButtonGesture: true when the tap was taken (a numbered list).
    bool longTap(int tag);
    // ButtonSlistInfoClick ("L R S M").
    void infoClick();

private:
    SongListSelectorHost &host_;
};

// The filter of the shown list while the search text is typed
// (EditSearchTyping without the widgets): with "search in the entire
// database" ticked the list becomes 42 first. The number of songs shown.
struct SongListFilterResult {
    int list = 0;
    int count = 0;
    QString label; // name - number (n songs)
};
SongListFilterResult FilterShownSongList(const QString &searchText, bool allListsChecked);

// Filters run once the typing pauses: each edit restarts the wait, Enter
// runs a pending filter at once, a list change or closing the view drops it.
// The timer is the caller's (tests drive timeout() by hand).
class SongListFilterDebounce {
public:
    static constexpr int kDelayMs = 300;
    struct Timer {
        std::function<void(int ms)> start; // (re)starts the single shot
        std::function<void()> stop;
    };
    SongListFilterDebounce(Timer timer, std::function<void()> run)
        : timer_(std::move(timer)), run_(std::move(run))
    {
    }
    void edited();
    // The timer's single shot.
    void timeout();
    // Enter: a pending filter runs now; true when one ran.
    bool flush();
    void cancel();
    bool pending() const { return pending_; }

private:
    Timer timer_;
    std::function<void()> run_;
    bool pending_ = false;
};

// The letter panel: "A" to "Z" (the 23rd reads "X", the 24th "W"), then
// "<--" (Tag 1; the letters have Tag 0), in three rows of nine.
inline constexpr int kLetterButtonCount = 27;
struct LetterButtonSpec {
    QString text;
    int tag = 0;
    QRect rect;
};
std::array<LetterButtonSpec, kLetterButtonCount> LayoutLetterButtons(int width, int height);
