#pragma once
// The database window's bulk windows: delete songs, copy or move songs
// into a song list, search and replace in a column. Each is modal, shows
// a progress line with Cancel during its run and calls the runs of
// library/db_bulk. Thread: UI thread.

#include "library/db_bulk.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFormDB;

// What the three windows share: the progress line, Cancel and the refusal
// to close while a run is going.
class DbBulkDialog : public QDialog {
    Q_OBJECT
public:
    DbBulkDialog(TFormDB *db, const QString &title);
    bool inOperation() const { return inOperation_; }
    void cancel() { cancelled_ = true; }

protected:
    DbRunProgress progress();
    void beginRun();
    void endRun();
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    TFormDB *db_;
    QWidget *logPanel_;
    QLabel *logLabel_;
    bool inOperation_ = false;
    bool cancelled_ = false;
};

class TFormDeleteSongs : public DbBulkDialog {
    Q_OBJECT
public:
    explicit TFormDeleteSongs(TFormDB *db);
    QRadioButton *checkCurrent;
    QRadioButton *checkSelected;
    QRadioButton *checkAll;
    void ButtonDeleteClick();

private:
    void run(const std::vector<qint32> &ids);
};

class TFormCopyMoveSongs : public DbBulkDialog {
    Q_OBJECT
public:
    explicit TFormCopyMoveSongs(TFormDB *db);
    QComboBox *comboSonglist;
    QRadioButton *checkSelected;
    QRadioButton *checkAll;
    QRadioButton *checkCopy;
    QRadioButton *checkMove;
    void ButtonOkClick();
    void RunCopyMove();
};

class TFormSearchReplaceSongs : public DbBulkDialog {
    Q_OBJECT
public:
    explicit TFormSearchReplaceSongs(TFormDB *db);
    QLineEdit *editSearch;
    QLineEdit *editReplace;
    QComboBox *comboColumn;
    QComboBox *comboWhere;
    QCheckBox *caseSensitive;
    void RunSearchReplace();
};
