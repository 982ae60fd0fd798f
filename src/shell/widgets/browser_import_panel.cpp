/*
 * Takes the user from a browser listing to an import into one of the 40 song lists: pick a list,
 * confirm its name and flags, then follow the progress. The constructor gives the run its hooks,
 * through which the run stops playback, reloads lists and reports files. pressImport leads to
 * queryStartImport, which asks the source provider for files and calls start. Whether the import
 * ends, cannot start or is declined, afterImport restores the view. CurrentSongList,
 * BrowserSkipDuplicates and BrowserImportRunning are globals shared with the rest of the program.
 */
#include "shell/widgets/browser_import_panel.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "engine/player/player_core.h"
#include "engine/player/transport.h"
#include "library/browser_import_run.h"
#include "library/db_window_hooks.h"
#include "library/songlist_records.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/stage_controls.h"
#include "shell/widgets/form_db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kProgressTickMs = 50;

// Combo positions count from 0, but the counts sit one slot further on: position 4 reads
// SongLists[5] and is shown as number 5. A slot beyond the table counts as 0 songs. One arg call
// takes all three values, so a list name containing "%2" is not mistaken for a placeholder.
QString comboEntry(int index)
{
    const int count = index + 1 < int(SongLists.size()) ? SongLists[index + 1].Count : 0;
    return LngText("LngImportComboEntry", "%1 - %2 (%3) songs")
        .arg(ListNames.get(index), QString::number(index + 1), QString::number(count));
}

void refreshDatabaseWindow()
{
    TFormDB *db = DatabaseWindow();
    if (!db)
        return;
    if (DbWindowOpen) {
        db->ReInitAll(false, false);
    } else {
        db->ReInitAll(true, true);
        DbWindowNeedsReinit = true;
    }
}

} // namespace

// The product is formed in 64 bits because done * 100 leaves the int range from 21,474,837 files
// on. Division rounds down, so 1 of 3 gives 33. A total of zero or less gives 0 instead of
// dividing by it.
int ImportProgressPercent(int done, int total)
{
    if (total <= 0)
        return 0;
    return static_cast<int>(std::clamp<qint64>(qint64(done) * 100 / total, 0, 100));
}

BrowserImportPanel::BrowserImportPanel(QWidget *parent)
    : QWidget(parent), run_(std::make_unique<BrowserImportRun>(MakeSongCacheImporter()))
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);

    assignRow_ = new QWidget(this);
    auto *assign = new QHBoxLayout(assignRow_);
    assignLabel_ = new QLabel(assignRow_);
    comboSongList_ = new QComboBox(assignRow_);
    comboSongList_->setMinimumContentsLength(28);
    labelSonglist_ = new QLabel(assignRow_);
    yesButton_ = new QPushButton(assignRow_);
    cancelButton_ = new QPushButton(assignRow_);
    assign->addWidget(assignLabel_);
    assign->addWidget(comboSongList_, 1);
    assign->addWidget(labelSonglist_);
    assign->addWidget(yesButton_);
    assign->addWidget(cancelButton_);
    rows->addWidget(assignRow_);

    // The name field and its buttons on one row, the list's flags below, so
    // the field always has room for the whole name.
    nameRow_ = new QWidget(this);
    auto *nameRows = new QVBoxLayout(nameRow_);
    nameRows->setContentsMargins(0, 0, 0, 0);
    auto *name = new QHBoxLayout;
    auto *flags = new QHBoxLayout;
    nameRows->addLayout(name);
    nameRows->addLayout(flags);
    editSlistName_ = new QLineEdit(nameRow_);
    stopSong_ = new QCheckBox(nameRow_);
    randomNext_ = new QCheckBox(nameRow_);
    melodyOff_ = new QCheckBox(nameRow_);
    songLoop_ = new QCheckBox(nameRow_);
    skipDuplicates_ = new QCheckBox(nameRow_);
    importButton_ = new QPushButton(nameRow_);
    closeNameButton_ = new QPushButton(QStringLiteral("X"), nameRow_);
    name->addWidget(editSlistName_, 1);
    name->addWidget(importButton_);
    name->addWidget(closeNameButton_);
    for (QWidget *w : {static_cast<QWidget *>(stopSong_), static_cast<QWidget *>(randomNext_),
                       static_cast<QWidget *>(melodyOff_), static_cast<QWidget *>(songLoop_),
                       static_cast<QWidget *>(skipDuplicates_)})
        flags->addWidget(w);
    flags->addStretch(1);
    connect(editSlistName_, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QFontMetrics fm(editSlistName_->font());
        editSlistName_->setMinimumWidth(
            std::max(fm.horizontalAdvance(text), fm.horizontalAdvance(QString(12, QLatin1Char('n')))) + 24);
    });
    rows->addWidget(nameRow_);

    importRow_ = new QWidget(this);
    auto *progress = new QVBoxLayout(importRow_);
    auto *labels = new QHBoxLayout;
    labelFileImport1_ = new QLabel(importRow_);
    labelFileImport2_ = new QLabel(importRow_);
    // A path is shown letter for letter even if it looks like markup, and the minimum width of 1
    // keeps a long one from forcing the panel wider.
    labelFileImport2_->setTextFormat(Qt::PlainText);
    labelFileImport2_->setMinimumWidth(1);
    labels->addWidget(labelFileImport1_);
    labels->addWidget(labelFileImport2_, 1);
    progress->addLayout(labels);
    auto *bar = new QHBoxLayout;
    progressBarImport_ = new QProgressBar(importRow_);
    progressBarImport_->setRange(0, 100);
    stopButton_ = new QPushButton(importRow_);
    bar->addWidget(progressBarImport_, 1);
    bar->addWidget(stopButton_);
    progress->addLayout(bar);
    rows->addWidget(importRow_);

    assignRow_->hide();
    nameRow_->hide();
    importRow_->hide();

    connect(comboSongList_, &QComboBox::currentIndexChanged, this, &BrowserImportPanel::comboChanged);
    connect(yesButton_, &QPushButton::clicked, this, &BrowserImportPanel::pressImport);
    connect(importButton_, &QPushButton::clicked, this, &BrowserImportPanel::pressImport);
    connect(cancelButton_, &QPushButton::clicked, this, &BrowserImportPanel::hidePanels);
    // X hides the name row alone; the next press of Yes loads its fields from the list again,
    // dropping unsaved edits to the name and the four play flags.
    connect(closeNameButton_, &QPushButton::clicked, nameRow_, &QWidget::hide);
    connect(stopButton_, &QPushButton::clicked, this, &BrowserImportPanel::stop);
    // This flag reaches its global as soon as it is toggled, while the four play flags wait for
    // the second press in pressImport.
    connect(skipDuplicates_, &QCheckBox::toggled, this, [](bool on) { BrowserSkipDuplicates = on; });
    connect(editSlistName_, &QLineEdit::returnPressed, this, &BrowserImportPanel::pressImport);

    BrowserImportHooks hooks;
    hooks.stopPlayer = [] {
        StopSong();
        ResetInterface(true);
    };
    hooks.loadSonglists = [](int listIndex) { LOAD_SONGLISTS(listIndex); };
    hooks.refreshDatabaseWindow = refreshDatabaseWindow;
    // Each file only records where the import is; the row shows it at once
    // for the first file, then at most once a tick.
    progressTick_ = new QTimer(this);
    progressTick_->setSingleShot(true);
    progressTick_->setInterval(kProgressTickMs);
    connect(progressTick_, &QTimer::timeout, this, [this] {
        if (progressPending_)
            showProgress();
    });
    // With files at 0, 10 and 20 ms, the first is drawn at once and starts the tick, the others
    // only overwrite the stored values, and the timeout at 50 ms draws the third. A timeout with
    // nothing pending leaves the timer stopped, so the next file is drawn at once.
    hooks.progress = [this](const QString &path, int imported, int total) {
        progressPath_ = path;
        progressImported_ = imported;
        progressTotal_ = total;
        ++filesDone_;
        progressPending_ = true;
        if (!progressTick_->isActive())
            showProgress();
    };
    hooks.runningChanged = [this](bool running) {
        BrowserImportRunning = running;
        if (running) {
            labelFileImport1_->clear();
            labelFileImport2_->clear();
            filesDone_ = 0;
            progressBarImport_->setValue(0);
            importRow_->show();
        } else {
            // A tick still waiting would redraw a row that is being hidden. The combo is filled
            // again because the import may have changed the song counts.
            progressTick_->stop();
            progressPending_ = false;
            importRow_->hide();
            fillSongListCombo();
        }
        emit importRunningChanged(running);
    };
    run_->setHooks(hooks);
    connect(run_.get(), &BrowserImportRun::finished, this, &BrowserImportPanel::afterImport);

    applyLanguageTexts();
    fillSongListCombo();
}

// The flag is a global and outlives the panel: left set by one destroyed in mid-import, it would
// report an import whose panel is gone.
BrowserImportPanel::~BrowserImportPanel()
{
    if (run_ && run_->running())
        BrowserImportRunning = false;
}

void BrowserImportPanel::setSourceProvider(std::function<BrowserImportSource()> provider)
{
    provider_ = std::move(provider);
}

void BrowserImportPanel::setImporter(std::unique_ptr<BrowserImporter> importer)
{
    run_->setImporter(std::move(importer));
}

BrowserImportRun &BrowserImportPanel::run()
{
    return *run_;
}

void BrowserImportPanel::showAssign()
{
    fillSongListCombo();
    assignRow_->show();
}

void BrowserImportPanel::hidePanels()
{
    nameRow_->hide();
    assignRow_->hide();
}

// Asks for the row's own hidden state, not isVisible, which would be false as long as the window
// around the panel is not shown.
bool BrowserImportPanel::assignShown() const
{
    return !assignRow_->isHidden();
}

bool BrowserImportPanel::nameShown() const
{
    return !nameRow_->isHidden();
}

// Clearing and refilling move the current index, and without filling_ each move would reach
// comboChanged and could overwrite CurrentSongList. The choice is read before the clear; a combo
// with no entries or no choice falls back to CurrentSongList, held within 0 to 39.
void BrowserImportPanel::fillSongListCombo()
{
    filling_ = true;
    const int keep =
        comboSongList_->count() > 0 ? comboSongList_->currentIndex() : qBound(0, CurrentSongList, 39);
    comboSongList_->clear();
    for (int i = 0; i < 40; ++i)
        comboSongList_->addItem(comboEntry(i));
    comboSongList_->setCurrentIndex(keep >= 0 ? keep : qBound(0, CurrentSongList, 39));
    filling_ = false;
}

void BrowserImportPanel::applyLanguageTexts()
{
    assignLabel_->setText(LngText("LngAssignFolderSonglist", "Assign this folder to songlist :"));
    yesButton_->setText(LngText("LngYes", "YES"));
    cancelButton_->setText(LngText("LngCancel", "Cancel"));
    stopSong_->setText(LngText("LngImportStopSong", "Stop song"));
    randomNext_->setText(LngText("LngImportRandomNext", "Random Next"));
    melodyOff_->setText(LngText("LngImportMelodyOff", "Melody off"));
    songLoop_->setText(LngText("LngImportSongLoop", "Song Loop"));
    skipDuplicates_->setText(LngText("LngDonTImportIf", "Don't import if it already exists"));
    importButton_->setText(LngText("LngImportDatabase", "Import in Database"));
    stopButton_->setText(LngText("LngImportStop", "STOP"));
}

int BrowserImportPanel::chosenList() const
{
    return comboSongList_->currentIndex();
}

// Makes the user's choice the program's current list, except for the quick list: with
// CurrentSongList at 4, picking it shows the message and puts the combo back to 4. filling_ keeps
// that step back from arriving here as a new choice.
void BrowserImportPanel::comboChanged(int index)
{
    if (filling_ || index < 0)
        return;
    if (index == kQuickList) {
        ShowInfoMessage(LngText("LngFolderlist10CustomReserved", "Folderlist 10 (CUSTOM) is reserved"));
        filling_ = true;
        comboSongList_->setCurrentIndex(
            qBound(0, CurrentSongList, 39) == kQuickList ? 0 : qBound(0, CurrentSongList, 39));
        filling_ = false;
        return;
    }
    CurrentSongList = index;
    labelSonglist_->setText(LngText("LngCurrentSonglist", "Current SongList : ") +
                            QString::number(index + 1));
}

bool BrowserImportPanel::start(const QStringList &files)
{
    if (run_->running())
        return false;
    return run_->start(files, chosenList(), BrowserSkipDuplicates);
}

bool BrowserImportPanel::running() const
{
    return run_->running();
}

// The label counts imported files and the bar those gone through: with 4 of 10 gone through and 3
// imported, the label says 3 of 10 and the bar stands at 40. Starting the tick last holds back the
// next redraw.
void BrowserImportPanel::showProgress()
{
    progressPending_ = false;
    labelFileImport2_->setText(progressPath_);
    labelFileImport1_->setText(LngText("LngImportFileOf", "Import file :%1 of %2")
                                   .arg(QString::number(progressImported_), QString::number(progressTotal_)));
    // The bar follows the files gone through, skipped and failed ones
    // included, so it reaches 100 % at the last file.
    progressBarImport_->setValue(ImportProgressPercent(filesDone_, progressTotal_));
    progressTick_->start();
}

void BrowserImportPanel::stop()
{
    run_->stop();
}

// The name row's state tells the first press from the second: while it is hidden, the fields are
// loaded and nothing is saved. Return in the name field therefore acts as the second press.
void BrowserImportPanel::pressImport()
{
    // The panels stay usable while an import runs, but start nothing then.
    if (run_->running())
        return;
    const int index = chosenList();
    if (index == kQuickList) {
        ShowInfoMessage(LngText("LngFolderlist10CustomReserved", "Folderlist 10 (CUSTOM) is reserved"));
        return;
    }
    if (index < 0)
        return;
    if (nameRow_->isHidden()) {
        editSlistName_->setText(ListNames.get(index));
        stopSong_->setChecked(ListStopSong.get(index));
        randomNext_->setChecked(ListRandomNext.get(index));
        melodyOff_->setChecked(ListMelodyOff.get(index));
        songLoop_->setChecked(ListLoop.get(index));
        skipDuplicates_->setChecked(BrowserSkipDuplicates);
        nameRow_->show();
        editSlistName_->setFocus();
        return;
    }
    QString name = editSlistName_->text();
    // An empty name becomes F and the list's number, so position 4 is stored as F5. The combo
    // shows the bare name, without number and count, until fillSongListCombo builds the entries
    // again.
    if (name.isEmpty())
        name = QStringLiteral("F") + QString::number(index + 1);
    ListNames.set(index, name);
    comboSongList_->setItemText(index, name);
    ListStopSong.set(index, stopSong_->isChecked());
    ListRandomNext.set(index, randomNext_->isChecked());
    ListMelodyOff.set(index, melodyOff_->isChecked());
    ListLoop.set(index, songLoop_->isChecked());
    SAVE_SONGLISTS();
    queryStartImport();
}

// The purpose is stored before anything can start or fail, since afterImport reads it. Marked
// files go straight to start, while the whole listing needs a yes first. Without a provider the
// source is purpose 0 with no files.
void BrowserImportPanel::queryStartImport()
{
    const BrowserImportSource source = provider_ ? provider_() : BrowserImportSource();
    purposeOfRun_ = source.purpose;
    if (source.selectionMode) {
        if (!start(source.markedFiles))
            afterImport();
        return;
    }
    Prompter *prompter = CurrentPrompter();
    if (!prompter) {
        LogLine(QStringLiteral("import question without a prompter"));
        afterImport();
        return;
    }
    const QStringList files = source.allFiles;
    // The answer may come after this method has returned and the panel is gone, hence the
    // QPointer. The callback holds its own copy of the files, so the import takes those counted in
    // the question even if the listing has changed since.
    prompter->askYesNo(LngText("LngImportAllDatabase", "Import all in Database") + QLatin1Char('\n') +
                           LngText("LngImportAllFilesCount", "(%1) files").arg(files.size()),
                       [self = QPointer<BrowserImportPanel>(this), files](bool yes) {
                           if (!self)
                               return;
                           if (!yes || !self->start(files))
                               self->afterImport();
                       });
}

// Also reached when no import ran, after a No or a refused start, so each step here must work
// without one. The signal goes out last, once the panels and the view are reset.
void BrowserImportPanel::afterImport()
{
    importRow_->hide();
    hidePanels();
    ResetInterface(false);
    if (purposeOfRun_ == 0)
        CLOSE_SONGLIST();
    // No list counts as opened, so the main window opens the list anew.
    LastOpenedSongList = -255;
    emit clearMarksRequested();
}
