/*
 * Runs the song database window: a filterable, sortable grid over DbSongsModel with a tool bar, a
 * filter panel, in-place combo editors, a busy panel and a status line. Filter widgets feed
 * ApplyFilter, which hands one DbFilter to the model; cell edits go to the model as a pending row
 * that postEdit writes before the sort or the row changes. The flags inFiltering_ and
 * inUpdateSonglist_ mute the widgets' handlers while code fills them. InstallDatabaseWindow
 * creates the window on first use; showing it hides the main window, and closeEvent settles
 * pending work and brings the main window back.
 */
#include "shell/widgets/form_db.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "common/widgets/bar_flow_layout.h"
#include "library/db_window_hooks.h"
#include "library/interchange_file.h"
#include "library/library_utils.h"
#include "library/song_cache.h"
#include "library/song_database.h"
#include "library/song_format.h"
#include "library/songlist_records.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_db_delegate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Goes back to null by itself when the window is destroyed, so DatabaseWindow() can answer null
// both before the first opening and after destruction.
QPointer<TFormDB> g_window;

QString tr2(const char *key, const char *english)
{
    return LngText(key, english);
}

// The translated caption of a filter choice; kind names stay as they are.
QString choiceCaption(const QString &caption)
{
    static const std::pair<const char *, const char *> kKeys[] = {
        {"LngDbChoiceAll", "All"},
        {"LngDbYes", "Yes"},
        {"LngDbNo", "No"},
        {"LngDbKindMidi", "Midi"},
        {"LngDbKindAudio", "Audio"},
        {"LngDbKindVideo", "Video"},
        {"LngDbKindVmk", "Multitrack (VMK)"},
        {"LngDbKindDocument", "Document"},
    };
    // The match is on the exact English caption: "Yes" is looked up under LngDbYes, while a
    // caption that is not in the table comes back unchanged.
    for (const auto &[key, english] : kKeys)
        if (caption == QLatin1String(english))
            return LngText(key, english);
    return caption;
}

} // namespace

// The grid's columns as the layout routines of settings.config see them.
class TFormDB::Layout : public GridLayoutTarget {
public:
    explicit Layout(TFormDB &w) : w_(w) {}
    int columnCount() const override { return DbSongsModel::ColumnCount; }
    GridColumnState columnState(int column) const override
    {
        GridColumnState s;
        s.originalIndex = column;
        s.width = w_.grid_->columnWidth(column);
        // Qt reports width 0 for a hidden column. The column's default width is given instead, so
        // a hidden column is not described as having no width.
        if (s.width <= 0)
            s.width = DbSongsModel::columnInfo(column).width;
        s.header = QString::fromLatin1(DbSongsModel::columnInfo(column).header);
        s.memberName = QString::fromLatin1(DbSongsModel::columnInfo(column).member);
        s.visible = !w_.grid_->isColumnHidden(column);
        return s;
    }
    quint32 foreColor() const override { return w_.grid_->palette().color(QPalette::Text).rgba(); }
    const TColumnProp *columnProp(int column) const override { return w_.columnProp(column); }
    void attachColumnProp(const TColumnProp &prop) override
    {
        // The index comes from the stored layout, so one outside the grid's columns is dropped
        // before it can index props_. A Size of 0 or less leaves the present width alone, while
        // visibility is taken over in either case.
        if (prop.Index < 0 || prop.Index >= DbSongsModel::ColumnCount)
            return;
        w_.props_[static_cast<size_t>(prop.Index)] = prop;
        if (prop.Size > 0)
            w_.grid_->setColumnWidth(prop.Index, prop.Size);
        w_.grid_->setColumnHidden(prop.Index, !prop.Visible);
    }

private:
    TFormDB &w_;
};

TFormDB *DatabaseWindow()
{
    return g_window.data();
}

// The order matters: buildUi makes the widgets that the later steps fill, and LoadGridLayout fills
// props_ before ApplyGridStyle reads them. The timer is only prepared here; showEvent starts it
// and closeEvent stops it.
TFormDB::TFormDB(QWidget *mainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window), mainWindow_(mainWindow), model_(new DbSongsModel(this)),
      layout_(std::make_unique<Layout>(*this))
{
    VONLIRA_ASSERT_UI_THREAD();
    setWindowTitle(tr2("LngDbWindowTitle", "Database"));
    search_ = new OrphanSearchTask(this);
    connect(search_, &OrphanSearchTask::finished, this, &TFormDB::orphanSearchDone);
    QString error;
    // A database that fails to open is logged and construction goes on, so the window still
    // appears.
    if (!OpenSongDatabase(&error))
        LogText(QStringLiteral("TFormDB"), error);
    buildUi();
    CreateFilterColumns();
    // Starting values handed to LoadDbSortOrder: by ID, ascending. The result is applied without
    // being saved again; headerClicked is what saves a new order.
    int column = DbSongsModel::ColId;
    Qt::SortOrder order = Qt::AscendingOrder;
    LoadDbSortOrder(&column, &order);
    applySort(column, order);
    LoadGridLayout(*layout_);
    ApplyGridStyle();
    UpdateComboSonglist();
    UpdateRecordsStatus();
    SetBusy(false, false, false);
    connect(model_, &DbSongsModel::editStateChanged, this, &TFormDB::editStateChanged);
    connect(model_, &DbSongsModel::marksChanged, this, &TFormDB::UpdateRecordsStatus);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TFormDB::timerTick);
    g_window = this;
    // These hooks capture this window, so the destructor has to take them back before the object
    // is gone.
    SetDatabaseWindowRefresh([this] { RefreshGrid(true); });
    SetDatabaseWindowRowRefresh([this](qint32 id) { RefreshRowByID(id); });
    SetDbExImportDoneHook([this] { ReInitAll(false, false); });
}

// The child widgets still exist while this body runs, which is why the column widths can be read
// from the grid here. An edit still pending at this point is discarded; closeEvent is where it
// gets posted.
TFormDB::~TFormDB()
{
    StopSearchTask();
    StoreColumnWidths();
    SaveDbSortOrder(model_->sortColumn(), model_->sortOrder());
    if (model_->hasPendingEdit())
        model_->cancelEdit();
    // Hooks are cleared only by the window that is registered, so destroying another instance
    // would not unhook the current one.
    if (g_window == this) {
        SetDatabaseWindowRefresh(nullptr);
        SetDatabaseWindowRowRefresh(nullptr);
        SetDbExImportDoneHook(nullptr);
    }
    DbWindowOpen = false;
}

GridLayoutTarget &TFormDB::layoutTarget()
{
    return *layout_;
}

// Answers null for a column out of range and for one that has had no layout attached, so callers
// must test the result. The pointer refers into props_ and shows later changes made there.
const TColumnProp *TFormDB::columnProp(int column) const
{
    if (column < 0 || column >= DbSongsModel::ColumnCount || !props_[static_cast<size_t>(column)])
        return nullptr;
    return &*props_[static_cast<size_t>(column)];
}

// Reuses the const lookup with its range check. Casting const away is legal because props_ belongs
// to this non-const object.
TColumnProp *TFormDB::columnPropMutable(int column)
{
    return const_cast<TColumnProp *>(columnProp(column));
}

// buildGrid must come before buildCellEditors, whose combo boxes are children of the grid's
// viewport. The grid has stretch 1 and takes the spare height.
void TFormDB::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addWidget(buildToolBar());
    root->addWidget(buildFilterPanel());
    root->addWidget(buildGrid(), 1);
    buildCellEditors();
    root->addWidget(buildBusyPanel());
    status_ = new QLabel(this);
    root->addWidget(status_);
}

QWidget *TFormDB::buildToolBar()
{
    // Two rows: the operations, then the view's own controls.
    toolBar_ = new QWidget(this);
    auto *toolRows = new QVBoxLayout(toolBar_);
    toolRows->setContentsMargins(0, 0, 0, 0);
    // The operations wrap onto more rows on a narrow screen.
    auto *operations = new QWidget(toolBar_);
    QLayout *tools = new BarFlowLayout(operations);
    tools->setContentsMargins(0, 0, 0, 0);
    auto *viewTools = new QHBoxLayout;
    toolRows->addWidget(operations);
    toolRows->addLayout(viewTools);
    // Makes a button and adds it to the layout that tools points to at that moment. Each button
    // made here also joins editLocked_, so it is disabled while a row is being edited.
    auto tool = [&](const char *key, const char *text, auto slot) {
        auto *b = new QToolButton(toolBar_);
        // A single & in a button text marks a shortcut letter and is not drawn, so "Search &
        // Replace" has to become "Search && Replace".
        b->setText(tr2(key, text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, slot);
        tools->addWidget(b);
        editLocked_ << b;
        return b;
    };
    tool("LngDbGridOptions", "Grid options", &TFormDB::openGridOptions);
    tool("LngDbSonglistEditor", "Song lists", [this] {
        if (GlobalWindowCommands().showSongListEditor)
            GlobalWindowCommands().showSongListEditor(0);
        RefreshGrid(true);
        UpdateComboSonglist();
    });
    tool("LngDbSearchReplace", "Search & Replace", &TFormDB::openSearchReplace);
    tool("LngDbDelete", "Delete", &TFormDB::openDelete);
    tool("LngDbCopyMove", "Copy/Move", &TFormDB::openCopyMove);
    tool("LngDbImportSongs", "Import songs", [this] {
        if (DatabaseWindowServices().openBrowser)
            DatabaseWindowServices().openBrowser(0, [this](const QString &) { ReInitAll(false, false); });
        else if (GlobalWindowCommands().showImportBrowser)
            GlobalWindowCommands().showImportBrowser();
    });
    // setChecked does not emit clicked, the signal orphansToggled is connected to, so the handler
    // is called directly after the button is checked.
    tool("LngDbOrphans", "Check missing files (orphans)", [this] {
        missedFiles_->setChecked(true);
        orphansToggled(true);
    });
    tool("LngDbNew", "New database", &TFormDB::newDatabase);
    tool("LngDbOpen", "Open database", &TFormDB::openDatabase);
    tool("LngDbSave", "Save database", [this] { saveDatabase(); });
    tool("LngDbUpload", "Upload", &TFormDB::upload);
    tool("LngDbUploadOptions", "Upload options", [] {
        if (DatabaseWindowServices().uploadOptions)
            DatabaseWindowServices().uploadOptions();
    });
    tool("LngDbDownload", "Download", &TFormDB::download);
    // The lambda holds tools by reference, so from here on its buttons land in the second row.
    tools = viewTools;
    tool("LngDbFontSmaller", "A-", [this] { changeFontSize(-1); });
    tool("LngDbFontLarger", "A+", [this] { changeFontSize(1); });
    selectButton_ = tool("LngDbSelection", "Select", [this] { setSelectionMode(!selecting_); });
    selectButton_->setCheckable(true);
    filterButton_ = tool("LngDbFilter", "Filter", &TFormDB::toggleFilterPanel);
    filterButton_->setCheckable(true);
    tool("LngDbRemoveFilters", "Remove filters", [this] {
        ClearFilter();
        filterPanel_->hide();
        filterButton_->setChecked(false);
    });
    viewTools->addStretch(1);
    // Built without the tool lambda and therefore not in editLocked_: the window can be closed
    // during an edit, and closeEvent then deals with the pending row.
    auto *closeButton = new QToolButton(toolBar_);
    closeButton->setText(tr2("LngCloseX", "[X] Close"));
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    viewTools->addWidget(closeButton);

    return toolBar_;
}

QWidget *TFormDB::buildFilterPanel()
{
    filterPanel_ = new QWidget(this);
    auto *filters = new QHBoxLayout(filterPanel_);
    filters->setContentsMargins(0, 0, 0, 0);
    auto edit = [&](const char *key, const char *hint) {
        auto *e = new QLineEdit(filterPanel_);
        e->setPlaceholderText(tr2(key, hint));
        e->setClearButtonEnabled(true);
        // The filter runs again at each change of the text, so code that fills or clears these
        // fields must set inFiltering_ first.
        connect(e, &QLineEdit::textChanged, this, &TFormDB::ApplyFilter);
        filters->addWidget(e, 2);
        return e;
    };
    editTitle_ = edit("LngDbFilterTitle", "Title");
    editSinger_ = edit("LngDbFilterSinger", "Singer");
    editAuthor_ = edit("LngDbFilterAuthor", "Author");
    editFilename_ = edit("LngDbFilterFilename", "Filename");
    comboSonglist_ = new QComboBox(filterPanel_);
    comboType_ = new QComboBox(filterPanel_);
    comboKaraoke_ = new QComboBox(filterPanel_);
    for (QComboBox *c : {comboSonglist_, comboType_, comboKaraoke_}) {
        connect(c, &QComboBox::currentIndexChanged, this, &TFormDB::ApplyFilter);
        filters->addWidget(c, 1);
    }
    missedFiles_ = new QPushButton(tr2("LngDbMissedFiles", "Missed Files"), filterPanel_);
    missedFiles_->setCheckable(true);
    connect(missedFiles_, &QPushButton::clicked, this, &TFormDB::orphansToggled);
    filters->addWidget(missedFiles_);
    auto *searchButton = new QPushButton(tr2("LngSearch", "Search"), filterPanel_);
    connect(searchButton, &QPushButton::clicked, this, &TFormDB::ApplyFilter);
    filters->addWidget(searchButton);
    auto *clearButton = new QPushButton(tr2("LngDbClearFilter", "Clear Filter"), filterPanel_);
    connect(clearButton, &QPushButton::clicked, this, &TFormDB::ClearFilter);
    filters->addWidget(clearButton);
    auto *closeFilter = new QPushButton(tr2("LngDbCloseFilter", "Close"), filterPanel_);
    connect(closeFilter, &QPushButton::clicked, this, &TFormDB::toggleFilterPanel);
    filters->addWidget(closeFilter);
    filterPanel_->hide();

    return filterPanel_;
}

QWidget *TFormDB::buildGrid()
{
    grid_ = new QTableView(this);
    // The model must be set before selectionModel() is used below, since setModel gives the view a
    // new selection model and a connection to the old one would be lost.
    grid_->setModel(model_);
    grid_->setAlternatingRowColors(true);
    grid_->setShowGrid(true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view starts no edit of its own; a double click goes through editCell, which picks the
    // editor for the column.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTabKeyNavigation(true);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->setItemDelegate(new DbGridDelegate(this, grid_));
    for (int c = 0; c < DbSongsModel::ColumnCount; ++c) {
        grid_->setColumnWidth(c, DbSongsModel::columnInfo(c).width);
        grid_->setColumnHidden(c, !DbSongsModel::columnInfo(c).visible);
    }
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFormDB::headerClicked);
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { editCell(i, false); });
    connect(grid_, &QTableView::customContextMenuRequested, this, &TFormDB::showPopup);
    // Moving to another cell hides the combo editors, and leaving a row posts its pending edit;
    // moving sideways within the row keeps it pending. The combos are made in buildCellEditors, so
    // the current cell must not change before that has run.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                cellSonglist_->hide();
                cellYesNo_->hide();
                if (previous.isValid() && current.row() != previous.row() && model_->hasPendingEdit())
                    postEdit();
            });

    return grid_;
}

// The combo boxes that edit a song-list cell and a karaoke cell in place.
void TFormDB::buildCellEditors()
{
    cellSonglist_ = new QComboBox(grid_->viewport());
    cellSonglist_->hide();
    // activated reports a choice by the user even when the same entry is picked again, hence the
    // comparison with the stored ID_SONGLIST, which avoids a needless write.
    connect(cellSonglist_, &QComboBox::activated, this, [this](int index) {
        if (inUpdateSonglist_ || index < 0)
            return;
        const int row = grid_->currentIndex().row();
        const int list = cellSonglist_->itemData(index).toInt();
        if (row < 0 || list == model_->value(row, QStringLiteral("ID_SONGLIST")).toInt())
            return;
        model_->setValue(row, QStringLiteral("ID_SONGLIST"), list);
        grid_->setFocus();
    });
    cellYesNo_ = new QComboBox(grid_->viewport());
    cellYesNo_->hide();
    connect(cellYesNo_, &QComboBox::activated, this, [this](int index) {
        if (inUpdateSonglist_ || index < 0)
            return;
        const int row = grid_->currentIndex().row();
        if (row >= 0)
            model_->setValue(row, QStringLiteral("KARAOKE"),
                             cellYesNo_->itemData(index).toInt() == 1 ? QStringLiteral("Y")
                                                                      : QStringLiteral("N"));
        grid_->setFocus();
    });
}

QWidget *TFormDB::buildBusyPanel()
{
    busyPanel_ = new QWidget(this);
    auto *busy = new QHBoxLayout(busyPanel_);
    busy->setContentsMargins(0, 0, 0, 0);
    busyPanel_->setObjectName(QStringLiteral("BusyPanel"));
    busyLabel_ = new QLabel(QStringLiteral("-"), busyPanel_);
    busyLabel_->setObjectName(QStringLiteral("LabelBusy"));
    busyCancel_ = new QPushButton(tr2("LngCancel", "Cancel"), busyPanel_);
    busyCancel_->setObjectName(QStringLiteral("ButtonBusyCancel"));
    // One button serves import, export, orphan search and runs driven by busyProgress(). The flag
    // is what such a run polls; the calls after it stop the work that has its own way of being
    // cancelled.
    connect(busyCancel_, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        CancelDbExImport();
        StopSearchTask();
        if (DatabaseWindowServices().requestExportAbort)
            DatabaseWindowServices().requestExportAbort();
    });
    busy->addWidget(busyLabel_, 1);
    busy->addWidget(busyCancel_);

    return busyPanel_;
}

// Fills the filter combos and the Yes/No cell editor. inFiltering_ is held throughout, because
// filling a combo changes its index and each change would otherwise run ApplyFilter on a
// half-filled panel.
void TFormDB::CreateFilterColumns()
{
    inFiltering_ = true;
    auto fill = [](QComboBox *combo, const std::vector<DbKindChoice> &rows) {
        combo->clear();
        auto *items = new QStandardItemModel(combo);
        // Separators take up a row too, so a combo's row number equals the index in the choice
        // list. ApplyFilter relies on this when it passes currentIndex() as kindIndex and
        // karaokeIndex.
        for (size_t i = 0; i < rows.size(); ++i) {
            auto *item =
                new QStandardItem(rows[i].separator ? QStringLiteral("-") : choiceCaption(rows[i].caption));
            item->setData(static_cast<int>(i), Qt::UserRole);
            if (rows[i].separator)
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            items->appendRow(item);
        }
        combo->setModel(items);
        combo->setCurrentIndex(0);
    };
    fill(comboType_, DbKindChoices());
    fill(comboKaraoke_, DbKaraokeChoices());
    cellYesNo_->clear();
    cellYesNo_->addItem(tr2("LngDbYes", "Yes"), 1);
    cellYesNo_->addItem(tr2("LngDbNo", "No"), 0);
    UpdateComboSonglist();
    comboSonglist_->setCurrentIndex(0);
    inFiltering_ = false;
}

// Refills the filter combo and the cell editor from the same lists; the filter combo has an extra
// first entry, All, with ID 0. The former value of inFiltering_ is restored, not cleared, because
// CreateFilterColumns calls this while its own guard is still up.
void TFormDB::UpdateComboSonglist()
{
    const bool wasFiltering = inFiltering_;
    inFiltering_ = true;
    const int chosen = comboSonglist_->currentIndex();
    comboSonglist_->clear();
    comboSonglist_->addItem(tr2("LngDbChoiceAll", "All"), 0);
    inUpdateSonglist_ = true;
    cellSonglist_->clear();
    for (const TVonliraSonglist &list : TVonliraSonglists::LoadNumbered()) {
        const QString caption = SonglistCaption(list.ID, list.Name, list.Count);
        comboSonglist_->addItem(caption, list.ID);
        cellSonglist_->addItem(caption, list.ID);
    }
    inUpdateSonglist_ = false;
    // The choice is kept by position and clamped to the entries left: with index 5 chosen and 4
    // entries now, index 3 is taken. An empty combo's -1 becomes 0, All.
    comboSonglist_->setCurrentIndex(std::max(0, std::min(chosen, comboSonglist_->count() - 1)));
    inFiltering_ = wasFiltering;
}

// Builds the whole filter from the widgets every time, so the panel is the single source of what
// is filtered. Does nothing while inFiltering_ is set.
void TFormDB::ApplyFilter()
{
    if (inFiltering_)
        return;
    // Marks go first because lastSelectedRow_ is a row number and would point at another song once
    // the filter changes the rows.
    RemoveSelections();
    DbFilter f;
    f.songlistId = comboSonglist_->currentData().toInt();
    f.filename = editFilename_->text();
    f.title = editTitle_->text();
    f.singer = editSinger_->text();
    f.author = editAuthor_->text();
    // A combo without a current entry gives -1, which is turned into 0, the first choice.
    f.kindIndex = std::max(0, comboType_->currentIndex());
    f.karaokeIndex = std::max(0, comboKaraoke_->currentIndex());
    f.missedFiles = missedFiles_->isChecked();
    model_->setFilter(f);
    UpdateRecordsStatus();
    // The colour keeps an active filter noticeable after the panel has been hidden, since hiding
    // does not remove the filter.
    filterButton_->setStyleSheet(
        model_->isFiltered() ? QStringLiteral("background-color: #8B0000; color: white;") : QString());
}

// Resets the widgets under the guard so that ApplyFilter runs once at the end, not once for each
// field that changes. The orphan list is emptied along with the Missed Files button.
void TFormDB::ClearFilter()
{
    inFiltering_ = true;
    for (QLineEdit *e : {editTitle_, editSinger_, editAuthor_, editFilename_})
        e->clear();
    for (QComboBox *c : {comboSonglist_, comboType_, comboKaraoke_})
        c->setCurrentIndex(0);
    missedFiles_->setChecked(false);
    orphans_ = DbOrphanList();
    inFiltering_ = false;
    ApplyFilter();
}

void TFormDB::UpdateRecordsStatus()
{
    status_->setText(statusText());
}

// The number replaces %d as plain text, so a translation without %d merely shows no number. With
// 1200 songs, 35 passing the filter and 3 marked, the English text after the database name is
// "Songs: Total 1200, Filtered 35, Selected 3".
QString TFormDB::statusText() const
{
    QString text = DatabaseName + QStringLiteral("   ") +
                   tr2("LngDbSongsTotal", "Songs: Total %d")
                       .replace(QLatin1String("%d"), QString::number(model_->totalSongs()));
    if (model_->isFiltered())
        text += tr2("LngDbFiltered", ", Filtered %d")
                    .replace(QLatin1String("%d"), QString::number(model_->rowCount()));
    if (model_->markedCount() > 0)
        text += tr2("LngDbSelected", ", Selected %d")
                    .replace(QLatin1String("%d"), QString::number(model_->markedCount()));
    return text;
}

// Brings the window back to its unfiltered state with the stored layout, as needed after the
// database's contents change. The empty filter goes straight to the model, since ApplyFilter is
// muted while the fields are cleared. NoGridRefresh skips the reload and the status line, which
// closeEvent uses because the window is going away.
void TFormDB::ReInitAll(bool NoGridRefresh, bool NoRecordsRefresh)
{
    inFiltering_ = true;
    for (QLineEdit *e : {editTitle_, editSinger_, editAuthor_, editFilename_})
        e->clear();
    for (QComboBox *c : {comboSonglist_, comboType_, comboKaraoke_})
        c->setCurrentIndex(0);
    missedFiles_->setChecked(false);
    inFiltering_ = false;
    filterPanel_->hide();
    filterButton_->setChecked(false);
    filterButton_->setStyleSheet(QString());
    model_->setFilter(DbFilter());
    (void)NoRecordsRefresh;
    CreateFilterColumns();
    LoadGridLayout(*layout_);
    ApplyGridStyle();
    if (!NoGridRefresh) {
        UpdateRecordsStatus();
        RefreshGrid(true);
    }
}

// Either way the marks are dropped as well, so a caller that needs the marked songs must read them
// before calling this.
void TFormDB::RefreshGrid(bool Reload)
{
    if (Reload)
        model_->reload();
    else
        model_->dropCachedRows();
    RemoveSelections();
}

void TFormDB::RefreshRowByID(qint32 SongID)
{
    model_->refreshRow(SongID);
}

// Resetting lastSelectedRow_ to -1 removes the anchor, so the next Shift click toggles one row
// instead of marking a range from a row of the old listing.
void TFormDB::RemoveSelections()
{
    model_->clearMarks();
    lastSelectedRow_ = -1;
    grid_->viewport()->update();
    UpdateRecordsStatus();
}

// Applies the attached column layout, then the font from the settings. Row and header heights
// follow the font size, so they have to be set again whenever it changes.
void TFormDB::ApplyGridStyle()
{
    for (int c = 0; c < DbSongsModel::ColumnCount; ++c)
        if (const TColumnProp *p = columnProp(c)) {
            if (p->Size > 0)
                grid_->setColumnWidth(c, p->Size);
            grid_->setColumnHidden(c, !p->Visible);
        }
    bool ok = false;
    const int size =
        ReadSettingsString(QStringLiteral("global"), QStringLiteral("grid_font"), QStringLiteral("14"))
            .trimmed()
            .toInt(&ok);
    // Text that is no number, or a size below 8, falls back to 14: "20" gives 20, while "7" and
    // "abc" both give 14.
    fontSize_ = ok && size >= 8 ? size : 14;
    QFont f = grid_->font();
    f.setPixelSize(fontSize_);
    grid_->setFont(f);
    QFont hf = f;
    hf.setBold(true);
    grid_->horizontalHeader()->setFont(hf);
    // With the size at 14 the header is 26 pixels high and, by the line below, each row 24.
    grid_->horizontalHeader()->setFixedHeight(fontSize_ + 6 + 6);
    grid_->verticalHeader()->setDefaultSectionSize(fontSize_ + 10);
    grid_->viewport()->update();
}

// The size must be written before ApplyGridStyle, which reads it back from the settings and would
// otherwise restore the old one. At the lower limit of 8, A- changes nothing.
void TFormDB::changeFontSize(int delta)
{
    fontSize_ = std::max(8, fontSize_ + delta);
    WriteSettingsString(QStringLiteral("global"), QStringLiteral("grid_font"), QString::number(fontSize_));
    ApplyGridStyle();
}

// Hidden columns are passed over because Qt gives their width as 0; they keep the Size they had,
// ready for when they are shown again.
void TFormDB::StoreColumnWidths()
{
    for (int c = 0; c < DbSongsModel::ColumnCount; ++c)
        if (TColumnProp *p = columnPropMutable(c))
            if (!grid_->isColumnHidden(c))
                p->Size = grid_->columnWidth(c);
    SaveGridLayout(*layout_);
}

// A click on the sorted column reverses its order, and a click on another one sorts that
// ascending. A pending edit is posted first, and if that fails the sort is not carried out.
void TFormDB::headerClicked(int section)
{
    // Qt moves the sort arrow on the click itself, before this slot runs. As selection mode does
    // not sort, the arrow is put back to match the model.
    if (selecting_) {
        grid_->horizontalHeader()->setSortIndicator(model_->sortColumn(), model_->sortOrder());
        return;
    }
    if (!postEdit())
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (section == model_->sortColumn())
        order = model_->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    applySort(section, order);
    SaveDbSortOrder(section, order);
}

// The cursor goes to the first row but stays in its column; with no current cell the column is -1
// and becomes 0. An empty grid gets no current cell.
void TFormDB::applySort(int column, Qt::SortOrder order)
{
    model_->sort(column, order);
    grid_->horizontalHeader()->setSortIndicator(column, order);
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, std::max(0, grid_->currentIndex().column())));
    UpdateRecordsStatus();
}

// Leaving the mode drops the marks, entering it keeps what is there. setChecked is needed because
// the mode can also be switched on by a Ctrl click in clickRow.
void TFormDB::setSelectionMode(bool on)
{
    selecting_ = on;
    selectButton_->setChecked(on);
    if (!on)
        RemoveSelections();
}

// A Ctrl click turns selection mode on and then marks like a plain click in that mode. Outside the
// mode, or below the last row (row < 0), nothing is marked.
void TFormDB::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        setSelectionMode(true);
    if (!selecting_ || row < 0)
        return;
    // A Shift click leaves the anchor where it is: after a click on row 3, Shift on 7 calls
    // markRange(3, 7) and Shift on 10 then calls markRange(3, 10).
    if ((modifiers & Qt::ShiftModifier) && lastSelectedRow_ >= 0) {
        model_->markRange(lastSelectedRow_, row);
    } else {
        model_->toggleMark(row);
        lastSelectedRow_ = row;
    }
    grid_->viewport()->update();
    UpdateRecordsStatus();
}

// True means nothing is left pending, either because there was no edit or because it was written.
// On false the user has already seen the reason, and the caller should give up what it was about
// to do.
bool TFormDB::postEdit()
{
    if (!model_->hasPendingEdit())
        return true;
    QString message;
    if (model_->post(&message))
        return true;
    ShowInfoMessage(message);
    return false;
}

// Keeps operations such as Delete or Open database from starting while a row has unposted changes.
void TFormDB::editStateChanged(bool editing)
{
    for (QWidget *w : std::as_const(editLocked_))
        w->setEnabled(!editing);
}

// Chooses the editor by column: media cells ask or browse, song list and karaoke cells get a combo
// laid over them, other editable columns use the grid's own editor. Selection mode blocks editing,
// as clicks mark rows there.
void TFormDB::editCell(const QModelIndex &index, bool focusCombo)
{
    if (selecting_ || !index.isValid())
        return;
    const int row = index.row();
    switch (index.column()) {
    case DbSongsModel::ColMedia1:
        if (!MimeTakesMedia(model_->value(row, QStringLiteral("MIME")).toString()))
            return;
        if (!model_->value(row, QStringLiteral("MEDIA1")).toString().isEmpty())
            QueryDeleteMedia(row);
        else
            InsertMedia(row);
        return;
    case DbSongsModel::ColSonglist:
    case DbSongsModel::ColKaraoke: {
        QComboBox *combo = index.column() == DbSongsModel::ColSonglist ? cellSonglist_ : cellYesNo_;
        inUpdateSonglist_ = true;
        if (combo == cellSonglist_)
            combo->setCurrentIndex(
                combo->findData(model_->value(row, QStringLiteral("ID_SONGLIST")).toInt()));
        else
            combo->setCurrentIndex(YNToBool(model_->value(row, QStringLiteral("KARAOKE")).toString()) ? 0
                                                                                                      : 1);
        // The combo is 120 pixels wider than the cell, leaving room for captions longer than the
        // column shows.
        combo->setGeometry(grid_->visualRect(index).adjusted(0, 0, 120, 0));
        combo->show();
        inUpdateSonglist_ = false;
        if (focusCombo)
            combo->setFocus();
        combo->showPopup();
        return;
    }
    default:
        if (DbSongsModel::columnInfo(index.column()).editable)
            grid_->edit(index);
    }
}

// Remembers the song by ID, not by row, because sorting or filtering may move it before the answer
// arrives. If the song is no longer in the listing, the answer has no effect.
void TFormDB::QueryDeleteMedia(int row)
{
    if (model_->value(row, QStringLiteral("MEDIA1")).toString().isEmpty() || !CurrentPrompter())
        return;
    const qint32 id = model_->songIdAt(row);
    CurrentPrompter()->askYesNo(tr2("LngDbEmptyMedia", "Empty Media?"), [this, id](bool yes) {
        const int r = model_->rowOfSongId(id);
        if (yes && r >= 0)
            model_->setValue(r, QStringLiteral("MEDIA1"), QString());
    });
}

// Uses the window service's browser if there is one, else the prompter's file dialog; with
// neither, nothing happens. An empty path leaves the field unchanged, and the song is found again
// by ID as in QueryDeleteMedia.
void TFormDB::InsertMedia(int row)
{
    const qint32 id = model_->songIdAt(row);
    auto picked = [this, id](const QString &path) {
        const int r = model_->rowOfSongId(id);
        if (!path.isEmpty() && r >= 0)
            model_->setValue(r, QStringLiteral("MEDIA1"), path);
    };
    if (DatabaseWindowServices().openBrowser)
        DatabaseWindowServices().openBrowser(7, picked);
    else if (CurrentPrompter())
        CurrentPrompter()->pickOpenFile(tr2("LngDbInsertMedia", "Insert Media"), QString(), QString(),
                                        picked);
}

// Called by the Filter button and by the panel's own Close button. The button is set from the
// panel's real state, since a click has already flipped its check mark. The filter itself is not
// touched.
void TFormDB::toggleFilterPanel()
{
    filterPanel_->setVisible(!filterPanel_->isVisible());
    filterButton_->setChecked(filterPanel_->isVisible());
    if (filterPanel_->isVisible())
        editTitle_->setFocus();
    else
        grid_->setFocus();
}

// Disables the tool bar and grid during a run, leaving the busy panel's Cancel button usable
// unless hideCancel is set. A filter panel hidden here is not shown again when the run ends.
void TFormDB::SetBusy(bool show, bool keepFilterPanel, bool hideCancel)
{
    busyPanel_->setVisible(show);
    busyCancel_->setVisible(!hideCancel);
    busyLabel_->setText(QStringLiteral("-"));
    toolBar_->setEnabled(!show);
    grid_->setEnabled(!show);
    if (show && !keepFilterPanel)
        filterPanel_->hide();
    // Cleared at the start only, so a caller can still see after SetBusy(false) that the run was
    // cancelled.
    if (show)
        cancelled_ = false;
}

// Callbacks for a long run on the UI thread. pump lets the label repaint and the Cancel click
// arrive, without which cancelled could not turn true. They hold this window, so they must not be
// used after it is destroyed.
DbRunProgress TFormDB::busyProgress()
{
    DbRunProgress p;
    p.report = [this](const QString &text, int) { busyLabel_->setText(text); };
    p.pump = [] { QCoreApplication::processEvents(); };
    p.cancelled = [this] { return cancelled_; };
    return p;
}

// Polls every 100 ms while the window is open; a running orphan search takes precedence over an
// export. The last 96 characters of the path are shown, which keeps the file name end of a long
// path.
void TFormDB::timerTick()
{
    if (!search_->idle()) {
        busyLabel_->setText(QStringLiteral("Scanning: ..") + OrphanSearchPath().right(96));
    } else if (DatabaseWindowServices().exportRunning && DatabaseWindowServices().exportRunning() &&
               DatabaseWindowServices().exportStatus) {
        busyLabel_->setText(DatabaseWindowServices().exportStatus());
    }
}

// Takes over the main window's place on screen, so the geometry is read before that window is
// hidden. closeEvent shows it again.
void TFormDB::showOverMain()
{
    if (mainWindow_) {
        setGeometry(mainWindow_->geometry());
        mainWindow_->hide();
    }
    show();
    raise();
    activateWindow();
}

void TFormDB::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    DbWindowOpen = true;
    timer_->start();
    // The flag is cleared before the reset, so one request leads to one ReInitAll, at the next
    // showing of the window.
    if (DbWindowNeedsReinit) {
        DbWindowNeedsReinit = false;
        ReInitAll(false, false);
    }
    if (model_->rowCount() > 1)
        grid_->setFocus();
}

// Finishes the edit, stops the search and asks a running export to abort, then refreshes the song
// data before the main window returns. The event is accepted in every case; a row that cannot be
// posted is logged and dropped so that it does not hold up closing.
void TFormDB::closeEvent(QCloseEvent *event)
{
    SetBusy(true, false, false);
    if (model_->hasPendingEdit()) {
        QString message;
        if (!model_->post(&message)) {
            LogText(QStringLiteral("FormClose: Post fallito, annullo edit"), message);
            model_->cancelEdit();
        }
    }
    StopSearchTask();
    if (DatabaseWindowServices().exportRunning && DatabaseWindowServices().exportRunning() &&
        DatabaseWindowServices().requestExportAbort)
        DatabaseWindowServices().requestExportAbort();
    busyLabel_->setText(tr2("LngDbValidateFields", "Validate database fields"));
    // Lets the busy text be painted before the work that follows blocks the thread. User input is
    // held back so that no click can start something in the half-closed window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ReInitAll(true, true);
    busyLabel_->setText(tr2("LngDbRefreshSongs", "Refresh songs"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Refresh_DB_SONGS();
    LOAD_SONGLISTS(-1);
    SetBusy(false, false, false);
    timer_->stop();
    if (mainWindow_)
        mainWindow_->show();
    DbWindowOpen = false;
    event->accept();
}

// Does nothing when no search is running, so the busy panel of another kind of run is left alone.
// That lets Cancel, closeEvent and the destructor call it without checking first.
void TFormDB::StopSearchTask()
{
    if (search_ && !search_->idle()) {
        search_->stop();
        SetBusy(false, false, false);
    }
}

// Only registers the command; the window is built the first time it is asked for. The main window
// is its parent and so owns it, and the captured pointer must stay valid as long as the command
// can be called.
void InstallDatabaseWindow(QWidget *mainWindow)
{
    GlobalWindowCommands().showDatabase = [mainWindow] {
        TFormDB *w = DatabaseWindow();
        if (!w) {
            w = new TFormDB(mainWindow, mainWindow);
            // Closing just hides the window, so the next call finds it through DatabaseWindow()
            // and shows the same instance with its sort order kept.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        w->showOverMain();
    };
}
