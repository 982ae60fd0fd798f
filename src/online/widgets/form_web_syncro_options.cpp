/*
 * Builds the options dialog, fills in the local folder and its drive at once, then asks for the
 * used online space in the background. That answer arrives through applyUsedSpace, which also
 * stores the account code that the account button turns into a page. Folder changes go straight
 * into the global WSYNCROPATH, and refreshPath reads it back into the widgets. The Close button
 * then saves the options.
 */
#include "online/widgets/form_web_syncro_options.h"

#include "common/fileblocks/file_blocks.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/texts.h"
#include "online/http/http_transfers.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QProgressBar *thinBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    return bar;
}

} // namespace

// The alive flag sits in shared memory because the background request can outlast the dialog: the
// request holds its own reference, so the flag can still be read after the members are gone.
TFormWebSyncroOptions::TFormWebSyncroOptions(const WebConfig &config, Hooks hooks, QWidget *parent)
    : QDialog(parent), config_(config), hooks_(std::move(hooks)), alive_(std::make_shared<bool>(true))
{
    // Empty hooks get their defaults here, so later code calls them without a check. The lambda
    // holds its own copy of the configuration because it runs on a worker thread and must not
    // reach into a dialog that may be gone by then.
    if (!hooks_.fetchUsedSpace)
        hooks_.fetchUsedSpace = [config] { return AskWebUsedSpace(config); };
    if (!hooks_.openUrl)
        hooks_.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("FormWebSyncroOptions"));
    setWindowTitle(LngText("LngSyncOptionsCaption", "Web Syncro Options"));
    setModal(true);
    setMinimumWidth(520);

    auto *root = new QVBoxLayout(this);
    auto *header = new QLabel(LngText("LngSyncOptionsCaption", "Web Syncro Options"), this);
    QFont f = header->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    header->setFont(f);
    root->addWidget(header);

    root->addWidget(new QLabel(LngText("LngSyncOptionsPath", "Local destination path:"), this));
    auto *pathRow = new QHBoxLayout;
    labelPath_ = new QLabel(this);
    labelPath_->setWordWrap(true);
    labelPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttonPath = new QPushButton(QStringLiteral("[...]"), this);
    auto *buttonReset = new QPushButton(LngText("LngSyncOptionsDefault", "Default"), this);
    buttonReset->setToolTip(LngText("LngSyncOptionsDefaultHint", "Set path to default"));
    pathRow->addWidget(labelPath_, 1);
    pathRow->addWidget(buttonPath);
    pathRow->addWidget(buttonReset);
    root->addLayout(pathRow);

    root->addWidget(new QLabel(LngText("LngSyncOptionsDisk", "Disk info:"), this));
    labelDrive_ = new QLabel(this);
    barDrive_ = thinBar(this);
    root->addWidget(labelDrive_);
    root->addWidget(barDrive_);

    root->addWidget(new QLabel(LngText("LngSyncOptionsUsed", "Used online space:"), this));
    labelUsed_ = new QLabel(LngText("LngSyncOptionsEmptyDisk", "<empty disk>"), this);
    // The caption set above is in angle brackets, which Qt's automatic format detection could take
    // for a markup tag.
    labelUsed_->setTextFormat(Qt::PlainText);
    barUsed_ = thinBar(this);
    root->addWidget(labelUsed_);
    root->addWidget(barUsed_);

    buttonAccount_ = new QPushButton(LngText("LngWebAccountManagement", "Web account management"), this);
    buttonAccount_->setToolTip(
        LngText("LngWebSpaceOnlineAccount", "Web space and online account management"));
    root->addWidget(buttonAccount_, 0, Qt::AlignLeft);
    root->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *buttonClose = new QPushButton(LngText("LngSyncOptionsClose", "Close"), this);
    bottom->addWidget(buttonClose);
    root->addLayout(bottom);

    connect(buttonPath, &QPushButton::clicked, this, &TFormWebSyncroOptions::ButtonPathClick);
    connect(buttonReset, &QPushButton::clicked, this, &TFormWebSyncroOptions::ButtonResetClick);
    connect(buttonAccount_, &QPushButton::clicked, this, &TFormWebSyncroOptions::ButtonAccountManagerClick);
    connect(buttonClose, &QPushButton::clicked, this, &TFormWebSyncroOptions::ButtonCloseClick);

    refreshPath();
    // Set before the request starts, so the loading text can't overwrite an answer, however early
    // it comes.
    labelUsed_->setText(LngText("LngSyncOptionsLoading", "Loading..."));
    QPointer<TFormWebSyncroOptions> self(this);
    FetchWebUsedSpace(
        alive_,
        [self](const WebUsedSpace &space) {
            // The alive flag already says the window exists; the pointer
            // check keeps a late answer harmless all the same.
            if (self)
                self->applyUsedSpace(space);
        },
        hooks_.fetchUsedSpace);
}

TFormWebSyncroOptions::~TFormWebSyncroOptions()
{
    *alive_ = false;
}

// Takes no argument and reads WSYNCROPATH, so a caller has to assign the new folder first.
void TFormWebSyncroOptions::refreshPath()
{
    labelPath_->setText(WSYNCROPATH);
    const LocalDiskInfo info = GetLocalDiskInfo(WSYNCROPATH);
    labelDrive_->setText(info.text);
    barDrive_->setValue(info.usedPercent);
}

void TFormWebSyncroOptions::applyUsedSpace(const WebUsedSpace &space)
{
    // Kept for ButtonAccountManagerClick; until an answer arrives the code is an empty string.
    accountCode_ = space.accountCode;
    labelUsed_->setText(WebUsedSpaceText(space.usedMb, space.quotaMb));
    // QProgressBar ignores a value outside its range, so 130 percent would leave the old bar in
    // place; clamped, it shows a full bar at 100.
    barUsed_->setValue(qBound(0, space.percent, 100));
}

void TFormWebSyncroOptions::ButtonPathClick()
{
    QPointer<TFormWebSyncroOptions> self(this);
    SelectFolder(LngText("LngSyncOptionsSelectFolder", "Select a folder"), WSYNCROPATH,
                 [self](const QString &folder) {
                     // An empty result leaves the current folder untouched.
                     if (folder.isEmpty())
                         return;
                     // The choice is stored even if the dialog has gone in the meantime; only the
                     // repaint needs the window.
                     WSYNCROPATH = folder;
                     if (self)
                         self->refreshPath();
                 });
}

void TFormWebSyncroOptions::ButtonResetClick()
{
    WSYNCROPATH = ImportedSongsFolder;
    refreshPath();
}

void TFormWebSyncroOptions::ButtonAccountManagerClick()
{
    // The browser opens only after two checks: no page for the account code is reported as not
    // being logged in, and a page that gives no usable URL is reported as a service that isn't
    // configured.
    const QString page = AccountManagementPage(accountCode_);
    if (page.isEmpty()) {
        ShowInfoMessage(
            LngText("LngNotLoggedLoginCreate", "You are not logged-in, login or create account before."));
        return;
    }
    const QUrl url = config_.pageUrl(page);
    if (!url.isValid() || url.isEmpty()) {
        ShowInfoMessage(ServiceNotConfiguredText());
        return;
    }
    hooks_.openUrl(url);
}

void TFormWebSyncroOptions::ButtonCloseClick()
{
    SAVE_OPTIONS(); // reports its own failure
    // Rejecting discards nothing, because the path handlers have already written their changes to
    // WSYNCROPATH.
    reject();
}

QString TFormWebSyncroOptions::pathText() const
{
    return labelPath_->text();
}
QString TFormWebSyncroOptions::driveText() const
{
    return labelDrive_->text();
}
QString TFormWebSyncroOptions::usedText() const
{
    return labelUsed_->text();
}
int TFormWebSyncroOptions::driveBarValue() const
{
    return barDrive_->value();
}
int TFormWebSyncroOptions::usedBarValue() const
{
    return barUsed_->value();
}

void ShowWebSyncroOptions(QWidget *parent)
{
    auto *w = new TFormWebSyncroOptions(WebConfig::load(DataFolder), {}, parent);
    // open() returns at once, so the dialog has to live on the heap; this attribute frees it on
    // closing even when there is no parent.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // move() places the top left corner, so half the dialog's size is taken off: a parent centred
    // at (500, 400) and a dialog of 520 by 300 give (241, 251).
    if (parent)
        w->move(parent->geometry().center() - w->rect().center());
    w->open();
}
