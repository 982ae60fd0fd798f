#pragma once
// The file browser without its window: the listing of one folder (folders
// first, then the files that suit the purpose), navigation, the current
// row, selection mode with marks and Shift ranges (folders are never
// marked), select all and none, the letter jump, the recursive search,
// "Add to F10", the popup menu's state and what opening a row or pressing
// the select button means for each purpose. The window draws the rows and
// carries out the actions the model returns (play, book, pick, close).
//
// Messages go through the installed Notifier, questions through the
// Prompter. Thread: UI thread (the search walks on its own thread).

#include "library/browser/browser_purpose.h"
#include "library/browser/browser_search.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

// One row of the listing.
struct TbrowserElement {
    QString title;    // the name shown (file or folder name)
    QString filename; // the full path
    bool isFolder = false;
    bool selectable = true;
    TimageBrowser imagetype = TimageBrowser::ibFolder;
    quint32 fontcolor = 0xFF000000;
    quint32 backcolor = 0;
    float left = 0.0f;
    bool isSelected = false; // marked
};

// What opening a row (or the select button) asks the window to do.
struct BrowserRowAction {
    enum Kind {
        None,          // nothing (or the model already did it: a folder listed)
        FolderMissing, // a folder row that vanished: the message was shown
        Play,          // purpose 1: start `path` (a .cdg gives its MP3)
        Picture,       // purpose 3: `path` becomes the background picture
        Pick,          // purposes 7 and 10: `path` is picked, the window closes
        Folder,        // 2, 5, 6, 9: the listed folder `path` is picked
        Import,        // 0, 1: the import panel, with `files`
    };
    Kind kind = None;
    QString path;
    QStringList files;
};

// What a key pressed on the grid does.
enum class BrowserKey {
    None,          // not the browser's key
    Consumed,      // Ctrl with a key that has no action: taken, nothing done
    LetterJump,    // a character: the next row whose title begins with it
    Book,          // Space
    FocusSearch,   // Backspace
    OpenCurrent,   // Enter
    StopSong,      // Esc: the song stops and the view is reset
    ClearNext,     // End: nothing follows the song
    Parent,        // Ctrl+Backspace
    StartSelected, // Ctrl+Enter
    SelectAll,     // Ctrl+A
    SelectNone,    // Ctrl+N
    MixCycle,      // Ctrl+H: the next transition type
    MixFadeNext,   // Ctrl+Q: fade to the next song
    MixCrossNext,  // Ctrl+Y: cross-fade to the next song
};
// `key` is a Qt::Key, `modifiers` Qt::KeyboardModifiers as an int (keypad
// ignored), `text` the key's text.
BrowserKey BrowserKeyFor(int key, int modifiers, const QString &text);

// The popup menu's items.
struct BrowserMenuState {
    bool book = false;
    bool select = false;
    bool selectAll = false;
    bool selectNone = false;
};

class BrowserModel : public QObject {
    Q_OBJECT
public:
    explicit BrowserModel(QObject *parent = nullptr);
    ~BrowserModel() override;

    // ---- openings
    // The window is shown for `purpose`: picks of an earlier opening are
    // emptied; outside purposes 0 and 1 selection mode is off; an empty
    // path becomes the documents folder; the folder is listed again unless
    // this and the previous opening are both for purpose 1 (which keeps
    // the listing, its marks and its current row). True when it listed.
    bool open(int purpose);
    // The window was closed.
    void close();
    int purpose() const { return purpose_; }
    bool shown() const { return shown_; }

    // ---- listing
    const QString &path() const { return path_; }
    // The next listing starts at `path`.
    void setPath(const QString &path) { path_ = path; }
    // Lists `path` (its folders, then its files); with `search` the files
    // come from a recursive search for the search text. A folder that does
    // not exist leaves the listing as it was and returns false (the message
    // was shown; the window opens the drive menu).
    bool list(const QString &path, bool search = false, const QString &searchText = QString());
    // Lists the current folder again (also STOP during a search).
    void refresh();
    // The parent folder, with the folder just left as the current row.
    void goParent();
    // Appends files to the listing: sorted by name alone (search results)
    // or by path; the first file (or row 0) becomes current.
    void putFiles(const QStringList &files, bool sortByName, bool selectFirstFile);

    const std::vector<TbrowserElement> &rows() const { return rows_; }
    // Changes whenever rows are added or replaced (not for marks or the
    // current row), so a view knows when to rebuild.
    quint64 listingSerial() const { return listingSerial_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int fileCount() const { return fileCount_; }
    bool scanning() const { return scanning_; }
    int currentRow() const { return currentRow_; }
    void setCurrentRow(int row);
    int topRow() const { return topRow_; }
    QString infoText() const { return infoText_; }
    quint32 infoColour() const { return infoColour_; }

    // ---- search
    // Starts the search below the current folder (purposes with a search
    // bar). False when one already runs.
    bool startSearch(const QString &text);
    // Abandons a running search (nothing of it is shown) and lists the
    // folder again.
    void stopSearchAndRefresh();
    bool searchRunning() const { return search_.running(); }
    QString scanningFolder() const { return search_.scanningFolder(); }
    BrowserSearch &search() { return search_; }

    // ---- selection
    bool selectionMode() const { return selectionMode_; }
    int anchorRow() const { return anchorRow_; }
    // The selection-mode button: leaving the mode clears the marks.
    void toggleSelectionMode();
    // A click on a row; returns the action when the click opens the row
    // (never: a single click only moves the current row or marks).
    void cellClick(int row, bool ctrl, bool shift);
    // A double click or a tap: opens the row outside selection mode.
    BrowserRowAction cellDoubleClick(int row);
    // Enter and the menu's "Select / Play": the current row.
    BrowserRowAction clickRow(int row);
    void markRange(int from, int to);
    // -1: every mark and the anchor cleared; otherwise the row's mark toggled
    // after every mark was cleared.
    void clearMarks(int index);
    // False (with the message) when there is no file row.
    bool selectAll();
    void selectNone();
    // A long tap (purposes 0 and 1): marks only the current row.
    void longTap();
    int selectedCount() const;
    QStringList markedFiles() const;
    // The files an import takes now: the marked ones in selection mode,
    // otherwise every file row.
    QStringList filesToImport() const;
    // The multitrack tool's pre-selection: rows whose path equals `path`
    // are marked, the last becomes current.
    void selFilename(const QString &path);
    // The row of the folder named `name` (any case) becomes current; -1 when none.
    int selectFolderByName(const QString &name);
    // A typed character: the next row whose title begins with it.
    void letterJump(QChar letter);

    // ---- buttons and menu
    QString selectCaption() const { return BrowserSelectCaption(purpose_, selectionMode_); }
    bool addF10Shown() const;
    bool selectionButtonShown() const { return BrowserPurposeFor(purpose_).selectionMode; }
    // The select button; Folder actions have set PickedFolder (and
    // OrphanFolder for purpose 9); purpose 6 on a folder that is not an
    // exported settings folder shows the message and returns None.
    BrowserRowAction selectButton();
    BrowserMenuState menuState() const;
    // "Add to F10": asks, then adds every marked file by its full path and
    // writes the quick-list file. `done` hears how many were added.
    void addMarkedToF10(std::function<void(int added)> done = {});
    // Booking (Space): the current row's path when it is a file, else "".
    QString bookablePath() const;

signals:
    // The rows, the current row or the captions changed.
    void changed();
    // A search that was not abandoned ended and its files were added.
    void searchFinished();

private:
    void addItems(const QStringList &paths, bool clear, bool isFolder);
    BrowserRowAction openRow(int row);
    void searchFound(quint64 generation, const QStringList &files);
    void setInfo(const QString &text, quint32 colour);

    std::vector<TbrowserElement> rows_;
    quint64 listingSerial_ = 0;
    QString path_;
    int purpose_ = 0;
    bool shown_ = false;
    bool selectionMode_ = false;
    int anchorRow_ = -1;
    int fileCount_ = 0;
    bool scanning_ = false;
    int currentRow_ = -1;
    int topRow_ = 0;
    bool reloadOnShow_ = true;
    bool opening_ = false;
    QString infoText_;
    quint32 infoColour_ = 0xFFFFFFFF;
    BrowserSearch search_;
};
