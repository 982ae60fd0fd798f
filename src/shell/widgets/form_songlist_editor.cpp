/*
 * Edits the names, flags and sort orders of the song lists in a model held by the dialog. Choosing
 * a row runs itemChanged and showItem, which copy the model's row into the fields; an edit goes
 * straight back to the model under lastIndex_, and pressOk passes the whole model to
 * SonglistEditorOk. While showing_ is set the code itself is changing widgets, and the handlers
 * ignore the signals this causes. The functions at the end open the dialog, modal or not, and
 * connect it to the global commands.
 */
#include "shell/widgets/form_songlist_editor.h"

#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "library/db_window_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A CONTROLS_SIZE above vsfXL falls back to vsfM, so the cast cannot give a value past the last
// scale.
TVLScaleFactor scaleOfControls()
{
    return CONTROLS_SIZE <= quint32(vsfXL) ? TVLScaleFactor(CONTROLS_SIZE) : vsfM;
}

// An empty caption stays empty and is not looked up. The temporary Latin-1 bytes live until the
// LngText call has returned, so the pointer is valid for that call.
QString sortCaption(const char *key, const QString &english)
{
    return english.isEmpty() ? QString() : LngText(key, english.toLatin1().constData());
}

} // namespace

// The order matters: widgets first, then texts and model rows, then the list's signal, and last
// the first selection, which relies on all of them.
TFormSonglistEditor::TFormSonglistEditor(QWidget *parent, TVLScaleFactor scale, int listIndex,
                                         bool refreshSonglist, bool refreshDBGrid)
    : QDialog(parent), refreshSonglist_(refreshSonglist), refreshDbGrid_(refreshDBGrid)
{
    VONLIRA_ASSERT_UI_THREAD();
    setObjectName(QStringLiteral("FormSonglistEditor"));
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * ScaleFactorValue(scale));
    setFont(f);

    auto *columns = new QHBoxLayout(this);
    listBox_ = new QListWidget(this);
    listBox_->setMinimumWidth(int(300 * ScaleFactorValue(scale)));
    columns->addWidget(listBox_, 1);

    auto *side = new QVBoxLayout;
    columns->addLayout(side);
    nameLabel_ = new QLabel(this);
    editName_ = new QLineEdit(this);
    editName_->setMaxLength(100);
    side->addWidget(nameLabel_);
    side->addWidget(editName_);
    // The reference stores each new box in the array itself. The clicked signal comes from the
    // user and not from setChecked, so showItem can set the boxes without causing an edit.
    for (QCheckBox *&box : flags_) {
        box = new QCheckBox(this);
        side->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this] { flagsEdited(); });
    }
    auto *sortGrid = new QGridLayout;
    side->addLayout(sortGrid);
    for (int k = 0; k < 3; ++k) {
        sortLabels_[k] = new QLabel(this);
        fields_[k] = new QComboBox(this);
        orders_[k] = new QComboBox(this);
        // Blank items are added first and get their texts in applyLanguageTexts. The item's
        // position is the value kept in the sort choice, so the items must not be reordered.
        for (int i = 0; i < kSortFieldItems; ++i)
            fields_[k]->addItem(QString());
        for (int i = 0; i < kSortOrderItems; ++i)
            orders_[k]->addItem(QString());
        sortGrid->addWidget(sortLabels_[k], k, 0);
        sortGrid->addWidget(fields_[k], k, 1);
        sortGrid->addWidget(orders_[k], k, 2);
        // Connected after the items are added: the first item moves the index from -1 to 0, which
        // would otherwise count as an edit.
        connect(fields_[k], &QComboBox::currentIndexChanged, this, [this] { sortEdited(true); });
        connect(orders_[k], &QComboBox::currentIndexChanged, this, [this] { sortEdited(false); });
    }
    side->addStretch(1);
    okButton_ = new QPushButton(this);
    side->addWidget(okButton_);

    applyLanguageTexts();

    // A failed load shows its message and the dialog is still built, with whatever items the model
    // reports.
    if (!model_.load())
        ShowInfoMessage(model_.lastError());
    // List rows and model items share one numbering, separator included, so a row number can be
    // used directly as the model's item.
    for (int item = 0; item < model_.itemCount(); ++item) {
        auto *entry = new QListWidgetItem(model_.itemCaption(item), listBox_);
        if (!model_.itemSelectable(item))
            entry->setFlags(Qt::NoItemFlags); // the separator
    }

    connect(listBox_, &QListWidget::currentRowChanged, this, &TFormSonglistEditor::itemChanged);
    // textEdited reports typing only, not setText. The caption in the list is rebuilt at once, so
    // the list follows the name as it is typed.
    connect(editName_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!showing_ && lastIndex_ >= 0) {
            model_.setName(lastIndex_, text);
            listBox_->item(lastIndex_)->setText(model_.itemCaption(lastIndex_));
        }
    });
    connect(okButton_, &QPushButton::clicked, this, &TFormSonglistEditor::pressOk);

    // listIndex is a list number and has to be turned into a row. Setting the row goes through
    // itemChanged and fills the fields, so it must come after the connections.
    const int first = SonglistEditorModel::itemOfList(listIndex);
    if (model_.itemSelectable(first))
        listBox_->setCurrentRow(first);
    resize(int(640 * ScaleFactorValue(scale)), int(480 * ScaleFactorValue(scale)));
}

TFormSonglistEditor::~TFormSonglistEditor() = default;

void TFormSonglistEditor::applyLanguageTexts()
{
    setWindowTitle(LngText("LngSonglistEditorTitle", "SongLists Editor"));
    nameLabel_->setText(LngText("LngSonglistEditorName", "Name"));
    flags_[0]->setText(LngText("LngImportStopSong", "Stop song"));
    flags_[1]->setText(LngText("LngImportRandomNext", "Random Next"));
    flags_[2]->setText(LngText("LngImportMelodyOff", "Melody off"));
    flags_[3]->setText(LngText("LngImportSongLoop", "Song Loop"));
    // Position 0 means no choice and stays blank; the loops below therefore start at 1. Each key
    // must stand at the position that SortFieldCaption or SortOrderCaption uses for the same
    // entry.
    static const std::array<const char *, kSortFieldItems> fieldKeys = {"",
                                                                        "LngSortFieldId",
                                                                        "LngSortFieldTitle",
                                                                        "LngSortFieldSinger",
                                                                        "LngSortFieldAuthor",
                                                                        "LngSortFieldTempo",
                                                                        "LngSortFieldCustom"};
    static const std::array<const char *, kSortOrderItems> orderKeys = {"", "LngSortOrderAsc",
                                                                        "LngSortOrderDesc"};
    for (int k = 0; k < 3; ++k) {
        // The rows are numbered from 1, so k = 0 gives "Sort by 1" in the English text.
        sortLabels_[k]->setText(LngText("LngSonglistEditorSortBy", "Sort by %1").arg(k + 1));
        for (int i = 1; i < kSortFieldItems; ++i)
            fields_[k]->setItemText(i, sortCaption(fieldKeys[i], SortFieldCaption(i)));
        for (int i = 1; i < kSortOrderItems; ++i)
            orders_[k]->setItemText(i, sortCaption(orderKeys[i], SortOrderCaption(i)));
    }
    okButton_->setText(LngText("LngGridOk", "Ok"));
}

void TFormSonglistEditor::itemChanged(int item)
{
    if (showing_)
        return;
    if (!model_.itemSelectable(item)) {
        // The separator cannot be chosen: stay on the item shown.
        showing_ = true;
        // Going back to the old row emits currentRowChanged again; showing_ stops that second call
        // at the top of this method.
        listBox_->setCurrentRow(lastIndex_);
        showing_ = false;
        return;
    }
    showItem(item);
}

void TFormSonglistEditor::showItem(int item)
{
    showing_ = true;
    const SonglistEditorRow row = model_.shownRow(item);
    // Item 0 has no name or flags to edit, only a sort order, so the other fields are disabled for
    // it.
    const bool list = item > 0;
    editName_->setEnabled(list);
    nameLabel_->setEnabled(list);
    for (QCheckBox *box : flags_)
        box->setEnabled(list);
    editName_->setText(row.name);
    flags_[0]->setChecked(row.stopAfter);
    flags_[1]->setChecked(row.random);
    flags_[2]->setChecked(row.melody);
    flags_[3]->setChecked(row.loop);
    // The clean-up works on a copy: just looking at an item does not change its stored sort
    // choice.
    SonglistSortChoice shown = row.sort;
    ClearOrdersWithoutField(shown);
    for (int k = 0; k < 3; ++k) {
        fields_[k]->setCurrentIndex(shown.field[k]);
        orders_[k]->setCurrentIndex(shown.order[k]);
    }
    // From here on edits go to this item. The fields are filled before showing_ is cleared, so no
    // half-filled state is written to the model.
    lastIndex_ = item;
    showing_ = false;
}

void TFormSonglistEditor::sortEdited(bool fieldChanged)
{
    if (showing_ || lastIndex_ < 0)
        return;
    SonglistSortChoice choice;
    // All three rows are read again, because the model takes the sort choice as a whole.
    for (int k = 0; k < 3; ++k) {
        choice.field[k] = fields_[k]->currentIndex();
        choice.order[k] = orders_[k]->currentIndex();
    }
    // A changed field can leave an order without a field. The cleaned orders are written back to
    // the boxes under showing_, otherwise each of them would start another edit.
    if (fieldChanged) {
        ClearOrdersWithoutField(choice);
        showing_ = true;
        for (int k = 0; k < 3; ++k)
            orders_[k]->setCurrentIndex(choice.order[k]);
        showing_ = false;
    }
    model_.setSort(lastIndex_, choice);
}

void TFormSonglistEditor::flagsEdited()
{
    if (showing_ || lastIndex_ < 0)
        return;
    // The order of the four flags must match the captions in applyLanguageTexts and the values in
    // showItem.
    model_.setFlags(lastIndex_, flags_[0]->isChecked(), flags_[1]->isChecked(), flags_[2]->isChecked(),
                    flags_[3]->isChecked());
}

// Returns false and leaves the dialog open, with its edits, when SonglistEditorOk reports an
// error; only success closes it.
bool TFormSonglistEditor::pressOk()
{
    SonglistEditorRefresh refresh;
    refresh.refreshSonglist = refreshSonglist_;
    refresh.refreshDbGrid = refreshDbGrid_;
    // Set by the opener after construction, so it is read here at the press of the button and
    // stays unset when no database grid has to be refreshed.
    refresh.reloadDatabaseWindow = reloadDatabaseWindow;
    QString error;
    if (!SonglistEditorOk(model_, refresh, &error)) {
        ShowInfoMessage(error);
        return false;
    }
    accept();
    return true;
}

// A modal call returns nullptr, since the dialog is already deleted by then. Otherwise the result
// is a live dialog that deletes itself on closing, so a caller must not keep the bare pointer past
// that.
TFormSonglistEditor *ShowSongListEditor(QWidget *parent, int listIndex, bool refreshSonglist,
                                        bool refreshDbGrid, bool modal)
{
    auto *form =
        new TFormSonglistEditor(parent, scaleOfControls(), listIndex, refreshSonglist, refreshDbGrid);
    if (refreshDbGrid) {
        form->reloadDatabaseWindow = [] {
            // The database window is looked up when the hook runs, as it may have gone since the
            // editor was opened.
            if (TFormDB *db = DatabaseWindow()) {
                db->UpdateComboSonglist();
                db->RefreshGrid(true);
            }
        };
    }
    if (modal) {
        // Centres the dialog on its parent: with the parent's centre at (500, 400) and a dialog of
        // 640 by 480, whose own centre is (319, 239), the corner goes to (181, 161).
        if (parent)
            form->move(parent->geometry().center() - form->rect().center());
        // The parent may be destroyed while exec() runs and take the dialog with it; the guard is
        // then null and the delete does nothing.
        QPointer<TFormSonglistEditor> guard(form);
        form->exec();
        delete guard.data();
        return nullptr;
    }
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void InstallSongListEditor(QWidget *mainWindow)
{
    // The command can outlive the main window; the editor then opens without a parent.
    QPointer<QWidget> main(mainWindow);
    GlobalWindowCommands().showSongListEditor = [main](int list) {
        // While the database window is shown the main window is hidden, so
        // the request comes from the database window's tool button: modal
        // over it, on the default order, leaving the player's lists alone.
        if (DbWindowOpen && DatabaseWindow()) {
            ShowSongListEditor(DatabaseWindow(), -2, false, true, true);
            return;
        }
        // Numbers 0 to 39 are passed on and all others become -2: 39 stays 39, while 40 and -1
        // both open the default order.
        ShowSongListEditor(main, list >= 0 && list <= 39 ? list : -2, true, false, false);
    };
    // These hooks let code outside the editor ask whether a list needs the custom order and set
    // it, without depending on this file.
    GlobalSongListOrderHooks().needsCustomOrder = [](int list) { return SonglistNeedsCustomOrder(list); };
    GlobalSongListOrderHooks().setCustomOrder = [](int list) { SetSonglistCustomOrder(list); };
}
