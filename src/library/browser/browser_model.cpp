/*
 * Keeps the state behind a file browser: the rows of one folder, their marks, the current and top
 * row and a status text. Clicks and buttons come in as method calls, and what the caller must then
 * do goes back as a BrowserRowAction. Listings go through list(), which puts in the folder rows
 * first; putFiles adds the files below them, at once or when a search reports to searchFound. The
 * purpose given to open() decides the file masks, whether rows can be marked and what opening a
 * row means. Row numbers are indexes into rows_ and lose their meaning when list() refills it.
 */
#include "library/browser/browser_model.h"

#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/file_searches.h"
#include "library/quick_lists.h"
#include "library/songlist_view.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

constexpr quint32 kInfoWhite = 0xFFFFFFFF;
constexpr quint32 kInfoGold = 0xFFFFD700;

// Qt's key codes and modifier bits, spelled here so the model needs no GUI
// header (the values are those of Qt::Key and Qt::KeyboardModifier).
constexpr int kKeySpace = 0x20;
constexpr int kKeyEscape = 0x01000000;
constexpr int kKeyBackspace = 0x01000003;
constexpr int kKeyReturn = 0x01000004;
constexpr int kKeyEnter = 0x01000005;
constexpr int kKeyEnd = 0x01000011;
constexpr int kShift = 0x02000000;
constexpr int kControl = 0x04000000;
constexpr int kAlt = 0x08000000;
constexpr int kMeta = 0x10000000;
constexpr int kKeypad = 0x20000000;

// The purposes whose files are songs: booking is offered there.
bool songPurpose(int purpose)
{
    using namespace BrowserPurposes;
    return purpose == ImportSongs || purpose == PlayFile || purpose == OrphanSearchFolder;
}

} // namespace

// Control alone is tried first and consumes the keys it has no use for, so they cannot go on to a
// letter jump. The comparison is exact: Ctrl+Shift+A fails it and ends as None at the next test.
BrowserKey BrowserKeyFor(int key, int modifiers, const QString &text)
{
    // Qt sets the keypad bit for keys on the number pad. Left in, it would fail the mods == 0
    // tests below, and the pad's Enter would open nothing.
    const int mods = modifiers & ~kKeypad;
    if (mods == kControl) {
        switch (key) {
        case kKeyBackspace:
            return BrowserKey::Parent;
        case kKeyReturn:
        case kKeyEnter:
            return BrowserKey::StartSelected;
        case 'A':
            return BrowserKey::SelectAll;
        case 'N':
            return BrowserKey::SelectNone;
        case 'H':
            return BrowserKey::MixCycle;
        case 'Q':
            return BrowserKey::MixFadeNext;
        case 'Y':
            return BrowserKey::MixCrossNext;
        default:
            return BrowserKey::Consumed;
        }
    }
    if (mods & (kControl | kAlt | kMeta))
        return BrowserKey::None;
    switch (key) {
    case kKeySpace:
        return mods == 0 ? BrowserKey::Book : BrowserKey::None;
    case kKeyBackspace:
        return mods == 0 ? BrowserKey::FocusSearch : BrowserKey::None;
    case kKeyReturn:
    case kKeyEnter:
        return mods == 0 ? BrowserKey::OpenCurrent : BrowserKey::None;
    case kKeyEscape:
        return mods == 0 ? BrowserKey::StopSong : BrowserKey::None;
    case kKeyEnd:
        return mods == 0 ? BrowserKey::ClearNext : BrowserKey::None;
    default:
        break;
    }
    // A printable character (Shift allowed: it only makes the letter
    // upper-case; the search ignores case anyway).
    if (mods & ~kShift)
        return BrowserKey::None;
    // Keys such as the arrows come with no printable text and fall through to None. The size test
    // also drops characters that take two QChars.
    if (text.size() == 1 && text[0].isPrint() && !text[0].isSpace())
        return BrowserKey::LetterJump;
    return BrowserKey::None;
}

BrowserModel::BrowserModel(QObject *parent) : QObject(parent)
{
    connect(&search_, &BrowserSearch::found, this, &BrowserModel::searchFound);
}

BrowserModel::~BrowserModel() = default;

// An unknown purpose is taken as ImportSongs. The result tells whether the folder was listed now,
// so it is also false when PlayFile shows its earlier rows again.
bool BrowserModel::open(int purpose)
{
    purpose_ = IsBrowserPurpose(purpose) ? purpose : BrowserPurposes::ImportSongs;
    BrowserPurpose = static_cast<quint8>(purpose_);
    PickedFolder.clear();
    PickedFileName.clear();
    opening_ = true;
    shown_ = true;
    // PlayFile may keep the rows of the last opening, so their marks have to be cleared here and
    // cannot be left to a new listing.
    if (!BrowserPurposeFor(purpose_).selectionMode) {
        selectionMode_ = false;
        clearMarks(-1);
    }
    if (path_.isEmpty())
        path_ = BrowserDocumentsFolder();
    bool listed = false;
    // Other purposes list at each opening and set the flag, so that the next PlayFile lists once
    // more and clears it. Opened as ImportSongs, PlayFile, PlayFile, the model lists, lists again,
    // then keeps its rows.
    if (reloadOnShow_ || purpose_ != BrowserPurposes::PlayFile) {
        reloadOnShow_ = purpose_ != BrowserPurposes::PlayFile;
        listed = list(path_);
    }
    BrowserIosMode = true;
    opening_ = false;
    emit changed();
    return listed;
}

// The rows and the path stay, since a later open() starts from them.
void BrowserModel::close()
{
    search_.stop();
    if (scanning_) {
        // A search abandoned by the closing: the listing stays as it was.
        scanning_ = false;
        setInfo(QString(), kInfoWhite);
    }
    LastOpenedSongList = -1;
    BrowserIosMode = false;
    shown_ = false;
}

void BrowserModel::setInfo(const QString &text, quint32 colour)
{
    infoText_ = text;
    infoColour_ = colour;
}

// Returns false, with path_ and rows_ untouched, when the path is not a folder. With `search` set,
// and a purpose that searches below the folder, true means just that the search has begun; for
// other purposes the search text is not used and the files are listed directly.
bool BrowserModel::list(const QString &path, bool search, const QString &searchText)
{
    // A search still running belongs to the folder being left, and its files must not be added
    // below the new rows.
    search_.stop();
    setInfo(LngText("LngWaitScanning", "Wait - scanning"), kInfoWhite);
    scanning_ = true;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) {
        scanning_ = false;
        setInfo(QString(), kInfoWhite);
        ShowInfoMessage(LngText("LngBrowserFolderMissing", "Directory \"%1\" doesn 't exist").arg(path));
        emit changed();
        return false;
    }
    // Stored after the check, so a failed call leaves the earlier folder current. Absolute and
    // cleaned, the path no longer depends on the working directory.
    path_ = QDir::cleanPath(info.absoluteFilePath());
    const QDir dir(path_);
    QStringList folders;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << dir.filePath(name);
    std::stable_sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        return CompareNamesNoCase(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
    });
    // Clearing happens with the folders and not with the files, which is what keeps folders above
    // files in rows_.
    addItems(folders, true, true);
    const BrowserPurposeInfo p = BrowserPurposeFor(purpose_);
    if (search && p.searchesBelow) {
        // The folder rows show at once; the files follow when the search ends.
        currentRow_ = rows_.empty() ? -1 : 0;
        topRow_ = 0;
        search_.start(path_, p.masks, searchText);
        emit changed();
        return true;
    }
    QStringList files;
    GetFilesFiltered(path_, p.masks, files);
    putFiles(files, false, false);
    return true;
}

void BrowserModel::refresh()
{
    list(path_);
}

// A listing moves the current row to the top, so the folder just left is looked up and selected
// after it. If the parent cannot be listed, nothing is selected.
void BrowserModel::goParent()
{
    QString left;
    const QString parent = BrowserParentPath(path_, &left);
    if (!list(parent))
        return;
    if (!left.isEmpty())
        selectFolderByName(left);
    emit changed();
}

void BrowserModel::addItems(const QStringList &paths, bool clear, bool isFolder)
{
    // Counts calls and not listings: a full listing adds folders and then files, so it raises the
    // number by two, even if one of the lists is empty.
    ++listingSerial_;
    if (clear)
        rows_.clear();
    rows_.reserve(rows_.size() + static_cast<std::size_t>(paths.size()));
    for (const QString &path : paths) {
        TbrowserElement e;
        e.title = QFileInfo(path).fileName();
        e.filename = path;
        e.isFolder = isFolder;
        e.selectable = true;
        const BrowserRowLook look = BrowserRowLookFor(purpose_, e.title, isFolder);
        e.imagetype = look.picture;
        e.fontcolor = look.textColour;
        e.left = isFolder ? 0.0f : 20.0f;
        rows_.push_back(e);
    }
}

// Ends a listing, plain or searched: appends the files below the folder rows, resets the current
// and top row, sets the count and status text and clears scanning_. The folder rows must be in
// place already.
void BrowserModel::putFiles(const QStringList &files, bool sortByName, bool selectFirstFile)
{
    QStringList sorted = files;
    if (sortByName) {
        // Each name is cut out of its path once here, and not again in every comparison of the
        // sort.
        std::vector<TfilesSearchExt> pairs;
        pairs.reserve(static_cast<std::size_t>(sorted.size()));
        for (const QString &f : sorted)
            pairs.push_back({f, QFileInfo(f).fileName()});
        std::stable_sort(pairs.begin(), pairs.end(), [](const TfilesSearchExt &a, const TfilesSearchExt &b) {
            return CompareFoundFiles(a, b) < 0;
        });
        sorted.clear();
        for (const TfilesSearchExt &p : pairs)
            sorted << p.path;
    } else {
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const QString &a, const QString &b) { return CompareNamesNoCase(a, b) < 0; });
    }
    addItems(sorted, false, false);
    currentRow_ = -1;
    topRow_ = 0;
    // Files alone are counted; selectButton relies on this to offer no import from a folder that
    // holds just folders.
    fileCount_ = static_cast<int>(sorted.size());
    scanning_ = false;
    if (fileCount_ > 0)
        setInfo(LngText("LngFound", "Found : ") + QString::number(fileCount_) +
                    LngText("LngBrowserMediaFiles", " media files"),
                kInfoWhite);
    else
        setInfo(LngText("LngNoCompatibleFilesFound2", "No compatible files Found!"), kInfoGold);
    if (!rows_.empty()) {
        // After a search the view jumps past the folders: with 3 folder rows above the files,
        // current and top row both become 3. With no file found they become 0.
        if (selectFirstFile) {
            const auto first = std::find_if(rows_.begin(), rows_.end(),
                                            [](const TbrowserElement &e) { return !e.isFolder; });
            currentRow_ = first == rows_.end() ? 0 : static_cast<int>(first - rows_.begin());
            topRow_ = currentRow_;
        } else {
            currentRow_ = 0;
        }
    }
    emit changed();
}

// -1 is allowed and means no row. No signal is sent, so the caller emits changed() itself, as
// cellClick does.
void BrowserModel::setCurrentRow(int row)
{
    if (row < -1 || row >= rowCount())
        return;
    currentRow_ = row;
}

// A request made while a search runs is refused; it does not replace the running one.
bool BrowserModel::startSearch(const QString &text)
{
    if (search_.running() || !BrowserPurposeFor(purpose_).searchBar)
        return false;
    return list(path_, true, text);
}

void BrowserModel::stopSearchAndRefresh()
{
    search_.stop();
    list(path_);
}

void BrowserModel::searchFound(quint64, const QStringList &files)
{
    // Only the current search reaches here; the folder rows of the searched
    // folder are already listed.
    putFiles(files, true, true);
    emit searchFinished();
}

// ---- selection

void BrowserModel::toggleSelectionMode()
{
    if (!BrowserPurposeFor(purpose_).selectionMode)
        return;
    selectionMode_ = !selectionMode_;
    if (!selectionMode_)
        clearMarks(-1);
    emit changed();
}

// Outside selection mode a click just moves the current row, and opening is left to
// cellDoubleClick. In selection mode Shift marks from the anchor to the row; with no anchor yet it
// counts as a plain click.
void BrowserModel::cellClick(int row, bool ctrl, bool shift)
{
    // Ctrl switches selection mode on where the purpose offers marks.
    if (ctrl && BrowserPurposeFor(purpose_).selectionMode)
        selectionMode_ = true;
    if (!selectionMode_) {
        setCurrentRow(row);
        emit changed();
        return;
    }
    if (shift && anchorRow_ >= 0)
        markRange(anchorRow_, row);
    else
        clickRow(row);
    emit changed();
}

BrowserRowAction BrowserModel::cellDoubleClick(int row)
{
    // In selection mode clickRow would toggle the row's mark once more.
    if (selectionMode_)
        return {};
    return clickRow(row);
}

// Toggles a file's mark in selection mode and opens the row otherwise. A row out of range gives an
// action with nothing set, which is how selectButton gets by with a current row of -1.
BrowserRowAction BrowserModel::clickRow(int row)
{
    if (row < 0 || row >= rowCount())
        return {};
    currentRow_ = row;
    if (selectionMode_) {
        TbrowserElement &e = rows_[static_cast<std::size_t>(row)];
        if (!e.isFolder) {
            for (TbrowserElement &r : rows_)
                if (r.isFolder)
                    r.isSelected = false;
            e.isSelected = !e.isSelected;
        }
        // Set for folders too, so a Shift range can start at a folder row even though the folder
        // itself is not marked.
        anchorRow_ = row;
        emit changed();
        return {};
    }
    // open() emits changed() while it lists; a click coming back from there moves the current row
    // but opens nothing.
    if (opening_)
        return {};
    return openRow(row);
}

BrowserRowAction BrowserModel::openRow(int row)
{
    // A copy, because list() takes the path by reference and clears rows_, where the row itself
    // lives.
    const TbrowserElement e = rows_[static_cast<std::size_t>(row)];
    BrowserRowAction action;
    if (e.isFolder) {
        // The folder may have been removed since it was listed. Asking here lets the caller hear
        // of it as FolderMissing, which list() could not tell it.
        if (!QFileInfo(e.filename).isDir()) {
            ShowInfoMessage(LngText("LngFolderDoesnTExist", "Folder doesn't exist"));
            action.kind = BrowserRowAction::FolderMissing;
            return action;
        }
        list(e.filename);
        // The action goes back as constructed: the model has already moved into the folder, and
        // the caller has nothing to open.
        return action;
    }
    switch (BrowserPurposeFor(purpose_).open) {
    case BrowserOpenAction::Play:
        action.kind = BrowserRowAction::Play;
        action.path = BrowserPlayablePath(e.filename);
        break;
    case BrowserOpenAction::Picture:
        action.kind = BrowserRowAction::Picture;
        action.path = e.filename;
        break;
    case BrowserOpenAction::Pick:
        PickedFileName = e.filename;
        action.kind = BrowserRowAction::Pick;
        action.path = e.filename;
        break;
    case BrowserOpenAction::Nothing:
        break;
    }
    return action;
}

// Adds to the marks already set and skips folders. The ends may come in either order and are
// pulled into the rows: with 10 rows, a range from 40 to 3 marks the files in rows 3 to 9. The far
// end becomes the anchor, so the next Shift click goes on from there.
void BrowserModel::markRange(int from, int to)
{
    const int last = rowCount() - 1;
    if (last < 0)
        return;
    const int lo = std::clamp(std::min(from, to), 0, last);
    const int hi = std::clamp(std::max(from, to), 0, last);
    for (int i = lo; i <= hi; ++i) {
        TbrowserElement &e = rows_[static_cast<std::size_t>(i)];
        if (!e.isFolder)
            e.isSelected = true;
    }
    anchorRow_ = std::clamp(to, 0, last);
    currentRow_ = anchorRow_;
    emit changed();
}

// With -1 it clears the marks and forgets the anchor. With a valid row it leaves that one marked
// if it is a file, and the anchor stays. Emits nothing; the callers do.
void BrowserModel::clearMarks(int index)
{
    for (TbrowserElement &e : rows_)
        e.isSelected = false;
    if (index == -1) {
        anchorRow_ = -1;
    } else if (index >= 0 && index < rowCount()) {
        TbrowserElement &e = rows_[static_cast<std::size_t>(index)];
        // The loop above has just cleared this mark, so the toggle sets it.
        if (!e.isFolder)
            e.isSelected = !e.isSelected;
    }
}

// Replaces the marks, so the files end up marked and the folders not. Returns false where the
// purpose has no marks or the folder has no files; in the second case selection mode is switched
// off again.
bool BrowserModel::selectAll()
{
    if (!BrowserPurposeFor(purpose_).selectionMode)
        return false;
    selectionMode_ = true;
    int first = -1;
    for (int i = 0; i < rowCount(); ++i) {
        TbrowserElement &e = rows_[static_cast<std::size_t>(i)];
        e.isSelected = !e.isFolder;
        if (!e.isFolder && first < 0)
            first = i;
    }
    if (first < 0) {
        selectionMode_ = false;
        emit changed();
        ShowInfoMessage(LngText("LngBrowserNoFilesHere", "No compatible files in this folder"));
        return false;
    }
    // Scrolls past the folders: with 2 folders above the files the top row becomes 2. The current
    // row does not move.
    topRow_ = first;
    emit changed();
    return true;
}

void BrowserModel::selectNone()
{
    selectionMode_ = false;
    clearMarks(-1);
    emit changed();
}

// Starts a new selection from the current row, so that row has to be set before the call. On a
// folder, selection mode starts with nothing marked. The anchor is gone, so a Shift click that
// follows counts as a plain one.
void BrowserModel::longTap()
{
    if (!BrowserPurposeFor(purpose_).selectionMode)
        return;
    clearMarks(-1);
    selectionMode_ = true;
    if (currentRow_ >= 0 && currentRow_ < rowCount() &&
        !rows_[static_cast<std::size_t>(currentRow_)].isFolder)
        rows_[static_cast<std::size_t>(currentRow_)].isSelected = true;
    emit changed();
}

int BrowserModel::selectedCount() const
{
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const TbrowserElement &e) { return e.isSelected; }));
}

QStringList BrowserModel::markedFiles() const
{
    QStringList out;
    for (const TbrowserElement &e : rows_)
        if (e.isSelected && !e.isFolder)
            out << e.filename;
    return out;
}

// With 2 folders, 5 files and no marks this gives 5 paths outside selection mode and none inside
// it.
QStringList BrowserModel::filesToImport() const
{
    if (selectionMode_)
        return markedFiles();
    QStringList out;
    for (const TbrowserElement &e : rows_)
        if (!e.isFolder)
            out << e.filename;
    return out;
}

// The path must match the row's exactly, letter case included. Without a match no row changes, but
// selection mode is still switched on where the purpose offers it.
void BrowserModel::selFilename(const QString &path)
{
    if (BrowserPurposeFor(purpose_).selectionMode)
        selectionMode_ = true;
    for (int i = 0; i < rowCount(); ++i) {
        TbrowserElement &e = rows_[static_cast<std::size_t>(i)];
        if (e.filename == path) {
            if (!e.isFolder)
                e.isSelected = true;
            currentRow_ = i;
        }
    }
    emit changed();
}

// Letter case is ignored, so of two folders that differ by case alone the upper one is taken.
// Returns its row, or -1 with the current row unchanged.
int BrowserModel::selectFolderByName(const QString &name)
{
    for (int i = 0; i < rowCount(); ++i) {
        const TbrowserElement &e = rows_[static_cast<std::size_t>(i)];
        if (e.isFolder && e.title.compare(name, Qt::CaseInsensitive) == 0) {
            currentRow_ = i;
            emit changed();
            return i;
        }
    }
    return -1;
}

void BrowserModel::letterJump(QChar letter)
{
    QStringList titles;
    titles.reserve(rowCount());
    for (const TbrowserElement &e : rows_)
        titles << e.title;
    // The titles hold one entry per row in the same order, so the index found is also the row.
    const int found = FindTitleByLetter(letter, currentRow_, titles);
    if (found < 0)
        return;
    currentRow_ = found;
    topRow_ = found;
    emit changed();
}

// ---- buttons and menu

bool BrowserModel::addF10Shown() const
{
    return BrowserPurposeFor(purpose_).selectionMode && selectionMode_;
}

// Does what the purpose's main button stands for. An action with nothing set means there is
// nothing to do: no files to import, or a folder that was refused.
BrowserRowAction BrowserModel::selectButton()
{
    BrowserRowAction action;
    switch (BrowserPurposeFor(purpose_).select) {
    case BrowserSelectAction::Import:
        if (fileCount_ > 0) {
            action.kind = BrowserRowAction::Import;
            action.files = filesToImport();
        }
        return action;
    case BrowserSelectAction::UseFolder:
        // Checked before PickedFolder is set, so a refused folder is not handed on as the choice.
        if (purpose_ == BrowserPurposes::ImportSettingsFrom && !IsExportedSettingsFolder(path_)) {
            ShowInfoMessage(LngText("LngBrowserSelectValid", "Select a valid ") + QLatin1Char('/') +
                            QLatin1String(kExportedSettingsFolderName));
            return action;
        }
        PickedFolder = path_;
        if (purpose_ == BrowserPurposes::OrphanSearchFolder)
            OrphanFolder = path_;
        action.kind = BrowserRowAction::Folder;
        action.path = path_;
        return action;
    case BrowserSelectAction::OpenCurrentRow:
        break;
    }
    // Behaves like a click on the current row, so in selection mode it toggles the mark and opens
    // nothing.
    return clickRow(currentRow_);
}

BrowserMenuState BrowserModel::menuState() const
{
    BrowserMenuState m;
    const bool haveRow = currentRow_ >= 0 && currentRow_ < rowCount();
    const bool fileRow = haveRow && !rows_[static_cast<std::size_t>(currentRow_)].isFolder;
    // Off just for a folder row; with no current row it stays on.
    m.select = !haveRow || fileRow;
    m.book = fileRow && songPurpose(purpose_);
    const bool marks = BrowserPurposeFor(purpose_).selectionMode;
    m.selectAll = marks;
    m.selectNone = marks;
    return m;
}

// Holds to the same conditions as the menu's book entry: a song purpose and a file as current row.
// An empty string means there is nothing to book.
QString BrowserModel::bookablePath() const
{
    if (!songPurpose(purpose_) || currentRow_ < 0 || currentRow_ >= rowCount())
        return QString();
    const TbrowserElement &e = rows_[static_cast<std::size_t>(currentRow_)];
    return e.isFolder ? QString() : e.filename;
}

// Asks first and adds on yes. `done` may be empty; otherwise it gets the number of files added,
// which is 0 when nothing is marked, no prompter is there or the answer is no.
void BrowserModel::addMarkedToF10(std::function<void(int added)> done)
{
    const QStringList files = markedFiles();
    if (files.isEmpty()) {
        if (done)
            done(0);
        return;
    }
    Prompter *prompter = CurrentPrompter();
    if (!prompter) {
        if (done)
            done(0);
        return;
    }
    const QString question =
        LngText("LngAddF10FileS", "Add to F10 the file/s? ") + QStringLiteral("(%1)").arg(files.size());
    // The answer may come after the model is destroyed. The paths are captured by value, so the
    // files can still be added, and just the clearing of the marks is skipped.
    QPointer<BrowserModel> self(this);
    prompter->askYesNo(question, [self, files, done = std::move(done)](bool yes) {
        int added = 0;
        if (yes) {
            // The full path: a file below the documents folder stays findable.
            for (const QString &f : files) {
                AddToF10List(f, true, 0);
                ++added;
            }
            // Written once after the loop, not for each file.
            WriteF10ListFile(F10IniFile);
            if (added > 1)
                ShowInfoMessage(QString::number(added) +
                                LngText("LngBrowserAddedToF10", " files added to F10"));
        }
        // The marks go whatever the answer was, while selection mode stays as it is.
        if (self) {
            self->clearMarks(-1);
            emit self->changed();
        }
        if (done)
            done(added);
    });
}
