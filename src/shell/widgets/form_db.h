#pragma once
// TFormDB: the database window. A grid over DbSongsModel (every song with
// its list), the filter panel, the selection mode, in-place editing, the
// tool bar of the whole-catalogue operations and the busy panel. The logic
// lives in library/db_*; this class wires widgets to it.
//
// Thread: UI thread.

#include "library/db_operations.h"
#include "library/db_songs_model.h"
#include "library/settings_config.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

class TFormDB : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` is hidden while the window shows and shown again when it
    // closes; it may be null (the hidden instance of the online download).
    explicit TFormDB(QWidget *mainWindow, QWidget *parent = nullptr);
    ~TFormDB() override;

    // Opens the window at the main window's place and size.
    void showOverMain();

    void ReInitAll(bool NoGridRefresh, bool NoRecordsRefresh);
    void RefreshGrid(bool Reload = false);
    void RefreshRowByID(qint32 SongID);
    void UpdateComboSonglist();
    void ApplyGridStyle();
    void RemoveSelections();
    // Replaces the catalogue by the interchange file of the data folder,
    // with the busy panel shown: its label follows the import and its
    // Cancel stops it. `alsoTell` gets the same progress texts.
    void ImportDbEx(const QString &basePath, const std::function<void(const QString &text)> &alsoTell = {});
    void StopSearchTask();

    DbSongsModel *model() const { return model_; }
    QTableView *grid() const { return grid_; }
    GridLayoutTarget &layoutTarget();
    const TColumnProp *columnProp(int column) const;
    TColumnProp *columnPropMutable(int column);
    QString statusText() const;
    bool selectionMode() const { return selecting_; }
    void setSelectionMode(bool on);
    // A cell click as the grid receives it (Ctrl and Shift as held).
    void clickRow(int row, Qt::KeyboardModifiers modifiers);
    int gridFontSize() const { return fontSize_; }
    void changeFontSize(int delta);
    // Filter controls (the panel's edits and combos).
    QLineEdit *titleEdit() const { return editTitle_; }
    QComboBox *typeCombo() const { return comboType_; }
    void ClearFilter();
    // Posts the row being edited; false (message shown) when its values
    // were refused.
    bool postEdit();

    // The bulk windows' row sets: marked songs and every song of the view.
    std::vector<qint32> markedIds() const { return model_->markedSongIds(); }
    std::vector<qint32> viewIds() const { return model_->songIds(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Layout;
    friend class Layout;

    void buildUi();
    QWidget *buildToolBar();
    QWidget *buildFilterPanel();
    QWidget *buildGrid();
    void buildCellEditors();
    QWidget *buildBusyPanel();
    void CreateFilterColumns();
    void ApplyFilter();
    void UpdateRecordsStatus();
    void SetBusy(bool show, bool keepFilterPanel, bool hideCancel);
    void StoreColumnWidths();
    void headerClicked(int section);
    void applySort(int column, Qt::SortOrder order);
    void editCell(const QModelIndex &index, bool focusCombo);
    void QueryDeleteMedia(int row);
    void InsertMedia(int row);
    void showPopup(const QPoint &pos);
    void editStateChanged(bool editing);
    void toggleFilterPanel();
    void timerTick();
    // Operations.
    void openGridOptions();
    void openDelete();
    void openCopyMove();
    void openSearchReplace();
    void orphansToggled(bool down);
    void orphanSearchDone(const DbOrphanList &result, int repaired);
    void newDatabase();
    void openDatabase();
    void saveDatabase(std::function<void(bool saved)> done = nullptr);
    void upload();
    void download();
    void afterDatabaseReplaced();
    DbRunProgress busyProgress();

    QWidget *mainWindow_;
    DbSongsModel *model_;
    QTableView *grid_ = nullptr;
    std::unique_ptr<Layout> layout_;
    std::array<std::optional<TColumnProp>, DbSongsModel::ColumnCount> props_;
    QWidget *toolBar_ = nullptr;
    QWidget *filterPanel_ = nullptr;
    QWidget *busyPanel_ = nullptr;
    QLabel *busyLabel_ = nullptr;
    QPushButton *busyCancel_ = nullptr;
    QLabel *status_ = nullptr;
    QLineEdit *editFilename_ = nullptr;
    QLineEdit *editTitle_ = nullptr;
    QLineEdit *editSinger_ = nullptr;
    QLineEdit *editAuthor_ = nullptr;
    QComboBox *comboSonglist_ = nullptr;
    QComboBox *comboType_ = nullptr;
    QComboBox *comboKaraoke_ = nullptr;
    QPushButton *missedFiles_ = nullptr;
    QToolButton *filterButton_ = nullptr;
    QToolButton *selectButton_ = nullptr;
    QComboBox *cellSonglist_ = nullptr;
    QComboBox *cellYesNo_ = nullptr;
    QList<QWidget *> editLocked_;
    QTimer *timer_ = nullptr;
    OrphanSearchTask *search_ = nullptr;
    DbOrphanList orphans_;
    bool selecting_ = false;
    int lastSelectedRow_ = -1;
    bool inFiltering_ = false;
    bool inUpdateSonglist_ = false;
    bool cancelled_ = false;
    int fontSize_ = 14;
};

// The one database window, made on first use (null before).
TFormDB *DatabaseWindow();
// Fills the main window's "database" command: the window is made on first
// use with the main window as its owner, and installs the library's
// refresh hooks.
void InstallDatabaseWindow(QWidget *mainWindow);
