/*
 * Asks for and runs the bulk changes of the database window: deleting songs, copying or moving
 * them to a list, and replacing text in one column. A shared base dialog holds the progress line
 * with its Cancel button, plus the flags for a running operation and a requested stop. For a set
 * of songs, a derived dialog takes the ids of the marked or viewed rows, calls beginRun, hands the
 * ids and progress callbacks to the library run, and calls endRun before it reads the outcome.
 * Deleting just the current song skips that path and calls the library directly.
 */
#include "shell/widgets/form_db_bulk.h"

#include "common/notifier.h"
#include "common/texts.h"
#include "library/library_utils.h"
#include "library/songlist_records.h"
#include "shell/widgets/form_db.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Puts each value in place of the first %s or %d still in the text, whichever kind it is, so
// numbers are passed as strings too. "Deleted %d Songs." with "3" finds the mark at 8, replaces
// two characters and gives "Deleted 3 Songs.". Values beyond the last mark are dropped.
QString fill(QString text, std::initializer_list<QString> values)
{
    for (const QString &v : values) {
        const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("%[sd]")));
        if (at < 0)
            break;
        text.replace(at, 2, v);
    }
    return text;
}

} // namespace

// Lays down only the stretch and the hidden progress panel. Derived constructors insert their
// widgets from index 0, so five widgets take places 0 to 4 and push the stretch to 5 and the panel
// to 6, at the bottom.
DbBulkDialog::DbBulkDialog(TFormDB *db, const QString &title) : QDialog(db), db_(db)
{
    setWindowTitle(title);
    setModal(true);
    auto *root = new QVBoxLayout(this);
    logPanel_ = new QWidget(this);
    auto *log = new QHBoxLayout(logPanel_);
    log->setContentsMargins(0, 0, 0, 0);
    logLabel_ = new QLabel(logPanel_);
    auto *cancelButton = new QPushButton(LngText("LngCancel", "Cancel"), logPanel_);
    // The click only raises a flag; the run learns of it when it calls the cancelled callback from
    // progress().
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    log->addWidget(logLabel_, 1);
    log->addWidget(cancelButton);
    logPanel_->hide();
    root->addStretch(1);
    root->addWidget(logPanel_);
}

// The callbacks capture this dialog, so it has to outlive the run. The run works on the UI thread,
// and pump is what lets the label repaint and a Cancel click arrive meanwhile.
DbRunProgress DbBulkDialog::progress()
{
    DbRunProgress p;
    p.report = [this](const QString &text, int) { logLabel_->setText(text); };
    p.pump = [] { QCoreApplication::processEvents(); };
    p.cancelled = [this] { return cancelled_; };
    return p;
}

// Blocks closing first, then clears a stop left from an earlier run: the copy/move dialog stays
// open after a cancelled run and can be started again.
void DbBulkDialog::beginRun()
{
    inOperation_ = true;
    cancelled_ = false;
    // A row being edited is written (or refused) before the run reads rows.
    db_->postEdit();
    logPanel_->show();
}

// Has to follow beginRun before the outcome is handled, because Esc and the close button stay dead
// until inOperation_ is cleared.
void DbBulkDialog::endRun()
{
    logPanel_->hide();
    inOperation_ = false;
}

// Refuses to close during a run and also while a yes/no question is open, since the derived
// dialogs set inOperation_ before asking and the answer callback uses this dialog.
void DbBulkDialog::closeEvent(QCloseEvent *event)
{
    if (inOperation_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Esc and the dialogs' Close button end up here, so they need the same guard as closeEvent.
// accept() and done() don't pass through it.
void DbBulkDialog::reject()
{
    if (!inOperation_)
        QDialog::reject();
}

TFormDeleteSongs::TFormDeleteSongs(TFormDB *db)
    : DbBulkDialog(db, LngText("LngDbDeleteSongs", "Delete Songs"))
{
    // The base constructor has installed a QVBoxLayout, which makes this cast valid.
    auto *root = static_cast<QVBoxLayout *>(layout());
    const int current = db->grid()->currentIndex().row();
    const int marked = db->model()->markedCount();
    checkCurrent = new QRadioButton(fill(LngText("LngDbDeleteCurrent", "  Delete current Song '%s'?"),
                                         {db->model()->value(current, QStringLiteral("TITLE")).toString()}),
                                    this);
    checkSelected = new QRadioButton(
        fill(LngText("LngDbDeleteSelected", "  Delete all selected songs (%d)?"), {QString::number(marked)}),
        this);
    checkAll = new QRadioButton(fill(LngText("LngDbDeleteAll", "  Delete all songs (%d)?"),
                                     {QString::number(db->model()->rowCount())}),
                                this);
    checkCurrent->setEnabled(current >= 0);
    // With no marks the choice is hidden and the current song is preselected; with one mark or
    // more the marked set is.
    checkSelected->setVisible(marked > 0);
    (marked >= 1 ? checkSelected : checkCurrent)->setChecked(true);
    auto *button = new QPushButton(LngText("LngDbDeleteButton", "Delete [Return]"), this);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &TFormDeleteSongs::ButtonDeleteClick);
    auto *closeButton = new QPushButton(LngText("LngDbCloseEsc", "Close [Esc]"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    int at = 0;
    for (QWidget *w : {static_cast<QWidget *>(checkCurrent), static_cast<QWidget *>(checkSelected),
                       static_cast<QWidget *>(checkAll), static_cast<QWidget *>(button),
                       static_cast<QWidget *>(closeButton)})
        root->insertWidget(at++, w);
}

void TFormDeleteSongs::ButtonDeleteClick()
{
    if (checkCurrent->isChecked()) {
        const int row = db_->grid()->currentIndex().row();
        // An id of 0 counts as no song. The row's pending edit must also be accepted by postEdit,
        // otherwise nothing is deleted; the dialog closes in either case.
        const qint32 id = db_->model()->songIdAt(row);
        QString error;
        if (id != 0 && db_->postEdit()) {
            if (DeleteOneSong(id, &error))
                db_->RefreshGrid(true);
            else
                ShowInfoMessage(error);
        }
        accept();
        return;
    }
    const bool selected = checkSelected->isChecked();
    // The ids are copied into the callback, so the number in the question is exactly the size of
    // the set passed to the run.
    const std::vector<qint32> ids = selected ? db_->markedIds() : db_->viewIds();
    // Set before the question so that the dialog can't be closed under it. Without a prompter it
    // is taken back, or the dialog could no longer be closed.
    inOperation_ = true;
    if (!CurrentPrompter()) {
        inOperation_ = false;
        return;
    }
    CurrentPrompter()->askYesNo(fill(LngText("LngDbWillBeDeleted", "%s Songs will'be deleted. Continue?"),
                                     {QString::number(ids.size())}),
                                [this, ids](bool yes) {
                                    inOperation_ = false;
                                    if (yes)
                                        run(ids);
                                    // Closes after a yes and a no alike, unlike the copy/move
                                    // dialog, which stays open after a no.
                                    done(QDialog::Accepted);
                                });
}

void TFormDeleteSongs::run(const std::vector<qint32> &ids)
{
    beginRun();
    const DbRunOutcome out = DeleteSongsRun(ids, progress());
    endRun();
    if (out.result == DbRunResult::Applied) {
        db_->RefreshGrid(true);
        db_->UpdateComboSonglist();
        ShowInfoMessage(fill(LngText("LngDbDeleted", "Deleted %d Songs."), {QString::number(out.done)}));
    } else if (out.result == DbRunResult::Cancelled) {
        ShowInfoMessage(LngText("LngDbOperationCancelled", "Operation cancelled."));
    } else {
        ShowInfoMessage(out.error);
    }
}

TFormCopyMoveSongs::TFormCopyMoveSongs(TFormDB *db)
    : DbBulkDialog(db, LngText("LngDbCopyMoveSongs", "Copy/Move Songs"))
{
    auto *root = static_cast<QVBoxLayout *>(layout());
    comboSonglist = new QComboBox(this);
    // The list's ID travels as item data; RunCopyMove reads it back from there, so the caption and
    // the order of entries are free to change.
    for (const TVonliraSonglist &list : TVonliraSonglists::LoadNumbered())
        comboSonglist->addItem(SonglistCaption(list.ID, list.Name, list.Count), list.ID);
    const int marked = db->model()->markedCount();
    checkSelected = new QRadioButton(
        fill(LngText("LngDbAllSelectedSongs", "All selected songs (%d)?"), {QString::number(marked)}), this);
    checkAll = new QRadioButton(
        fill(LngText("LngDbAllSongs", "All songs (%d)?"), {QString::number(db->model()->rowCount())}), this);
    checkSelected->setVisible(marked > 0);
    (marked < 1 ? checkAll : checkSelected)->setChecked(true);
    // Radio buttons exclude each other among siblings. Copy and Move get their own parent here,
    // and the layout of the other row moves its two buttons to a second parent. With one common
    // parent, choosing Move would uncheck the chosen song set.
    auto *which = new QWidget(this);
    auto *whichLayout = new QHBoxLayout(which);
    checkCopy = new QRadioButton(LngText("LngDbCopy", "Copy"), which);
    checkMove = new QRadioButton(LngText("LngDbMove", "Move"), which);
    whichLayout->addWidget(checkCopy);
    whichLayout->addWidget(checkMove);
    checkCopy->setChecked(true);
    auto *sets = new QWidget(this);
    auto *setsLayout = new QHBoxLayout(sets);
    setsLayout->addWidget(checkSelected);
    setsLayout->addWidget(checkAll);
    auto *button = new QPushButton(LngText("LngDbCopyMoveButton", "Copy/Move [Return]"), this);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &TFormCopyMoveSongs::ButtonOkClick);
    auto *closeButton = new QPushButton(LngText("LngDbCloseEsc", "Close [Esc]"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    int at = 0;
    for (QWidget *w : {static_cast<QWidget *>(comboSonglist), sets, which, static_cast<QWidget *>(button),
                       static_cast<QWidget *>(closeButton)})
        root->insertWidget(at++, w);
}

void TFormCopyMoveSongs::ButtonOkClick()
{
    // Only the count is needed for the question; the ids themselves are collected in RunCopyMove
    // after a yes.
    const int n = checkSelected->isChecked() ? db_->model()->markedCount() : db_->model()->rowCount();
    inOperation_ = true;
    if (!CurrentPrompter()) {
        inOperation_ = false;
        return;
    }
    CurrentPrompter()->askYesNo(fill(checkCopy->isChecked()
                                         ? LngText("LngDbWillBeCopied", "%s Songs will'be copyed. Continue?")
                                         : LngText("LngDbWillBeMoved", "%s Songs will'be moved. Continue?"),
                                     {QString::number(n)}),
                                [this](bool yes) {
                                    inOperation_ = false;
                                    if (yes)
                                        RunCopyMove();
                                });
}

void TFormCopyMoveSongs::RunCopyMove()
{
    const std::vector<qint32> ids = checkSelected->isChecked() ? db_->markedIds() : db_->viewIds();
    const int list = comboSonglist->currentData().toInt();
    beginRun();
    const DbRunOutcome out = CopyMoveRun(ids, checkCopy->isChecked(), list, progress());
    endRun();
    // Only an applied run closes the dialog. After a cancel or an error the choices stay on screen
    // for another try.
    if (out.result == DbRunResult::Applied) {
        db_->RefreshGrid(true);
        db_->UpdateComboSonglist();
        ShowInfoMessage(
            fill(LngText("LngDbCopiedMoved", "Copied/Moved %d Songs."), {QString::number(out.done)}));
        accept();
    } else if (out.result == DbRunResult::Cancelled) {
        ShowInfoMessage(LngText("LngDbOperationCancelled", "Operation cancelled."));
    } else {
        ShowInfoMessage(out.error);
    }
}

TFormSearchReplaceSongs::TFormSearchReplaceSongs(TFormDB *db)
    : DbBulkDialog(db, LngText("LngDbSearchReplaceSongs", "Search & Replace Songs"))
{
    auto *root = static_cast<QVBoxLayout *>(layout());
    editSearch = new QLineEdit(this);
    editSearch->setPlaceholderText(LngText("LngDbSearchText", "Search"));
    editReplace = new QLineEdit(this);
    editReplace->setPlaceholderText(LngText("LngDbReplaceText", "Replace"));
    comboColumn = new QComboBox(this);
    // The order of these entries must match kColumns in RunSearchReplace, which is indexed by the
    // combo's position.
    comboColumn->addItems({LngText("LngDbColFilename", "Filename"), LngText("LngDbColTitle", "Title"),
                           LngText("LngDbColSinger", "Singer"), LngText("LngDbColAuthor", "Author")});
    comboColumn->setCurrentIndex(1);
    comboWhere = new QComboBox(this);
    comboWhere->addItem(fill(LngText("LngDbOnlySelected", "Only selected songs (%d songs)"),
                             {QString::number(db->model()->markedCount())}));
    comboWhere->addItem(fill(LngText("LngDbAllSongsCount", "All songs (%d songs)"),
                             {QString::number(db->model()->rowCount())}));
    // Position 0 means the marked songs and 1 the whole view. With no marks the combo is fixed on
    // 1, so an empty set can't be picked.
    if (db->model()->markedCount() > 0) {
        comboWhere->setCurrentIndex(0);
    } else {
        comboWhere->setCurrentIndex(1);
        comboWhere->setEnabled(false);
    }
    caseSensitive = new QCheckBox(LngText("LngDbCaseSensitive", "Case sensitive"), this);
    // A doubled ampersand shows as one on a button, where a single one would mark a shortcut key.
    auto *button = new QPushButton(LngText("LngDbSearchReplaceButton", "Search && Reaplace"), this);
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &TFormSearchReplaceSongs::RunSearchReplace);
    auto *closeButton = new QPushButton(LngText("LngDbCloseEsc", "Close [Esc]"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    int at = 0;
    for (QWidget *w : {static_cast<QWidget *>(editSearch), static_cast<QWidget *>(editReplace),
                       static_cast<QWidget *>(comboColumn), static_cast<QWidget *>(comboWhere),
                       static_cast<QWidget *>(caseSensitive), static_cast<QWidget *>(button),
                       static_cast<QWidget *>(closeButton)})
        root->insertWidget(at++, w);
}

void TFormSearchReplaceSongs::RunSearchReplace()
{
    // Database column names by combo position: the preselected entry 1, Title, gives "TITLE".
    static const char *const kColumns[] = {"FILENAME", "TITLE", "SINGER", "AUTHOR"};
    // Trimming serves only this emptiness test. A search for blanks alone does nothing, while "
    // live" is passed on with its leading blank.
    if (TrimBlanksAndControls(editSearch->text()).isEmpty() || comboColumn->currentIndex() < 0)
        return;
    const std::vector<qint32> ids = comboWhere->currentIndex() == 0 ? db_->markedIds() : db_->viewIds();
    beginRun();
    const DbRunOutcome out =
        SearchReplaceRun(ids, QString::fromLatin1(kColumns[comboColumn->currentIndex()]), editSearch->text(),
                         editReplace->text(), caseSensitive->isChecked(), progress());
    endRun();
    if (out.result == DbRunResult::Applied) {
        db_->RefreshGrid(false);
        ShowInfoMessage(
            fill(LngText("LngDbReplacedCount", "Replaced %d occurences."), {QString::number(out.replaced)}));
    } else if (out.result == DbRunResult::Cancelled) {
        ShowInfoMessage(LngText("LngDbOperationCancelled", "Operation cancelled."));
    } else {
        ShowInfoMessage(out.error);
    }
    // Closes whatever the outcome, after its message has been requested.
    accept();
}
