/*
 * Builds a window that turns the audio files of one folder into a package, with tool_ holding the
 * track data and the widgets mirroring it. A picked file goes through mainTrackPicked, which lets
 * the tool scan its folder and then copies names, count and ticks into the rows. A save hands the
 * typed texts to the tool, whose signals come back to saveStarted and saveFinished and swap the
 * track panel for the panel with the load and browse buttons. Those two buttons work from the path
 * in LastCreatedVmk. The widgets are made late, so ensureWidgets has to run before code that
 * touches them.
 */
#include "shell/widgets/form_vmk.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/texts.h"
#include "library/browser/browser_purpose.h"
#include "shell/mainwindow/browser_opener.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_browser.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QLabel *fieldLabel(const char *key, const char *english, QWidget *parent)
{
    return new QLabel(LngText(key, english), parent);
}

} // namespace

// Qt::Window makes this a top-level window even when it is given a parent. No child widgets are
// made here, so the widget pointers stay null until ensureWidgets runs.
TFormVmk::TFormVmk(TwMainW *mainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("FormVmk"));
    setWindowTitle(LngText("LngVmkCaption", "Vmk Vonlira multi track"));
    resize(760, 720);
}

// show() and hide() both pass through setVisible, so this catches the first show however it is
// asked for. The widgets are made before the base call, so the layout is complete when showEvent
// arrives.
void TFormVmk::setVisible(bool visible)
{
    if (visible)
        ensureWidgets();
    QWidget::setVisible(visible);
}

// Needs to run once per window, from ensureWidgets. The five fields take grid rows 0 to 4, so
// track index i lands on row 5 + i: index 0 is numbered 1, is named LabelInst1 and sits on row 5.
QWidget *TFormVmk::makeTrackPanel()
{
    PanelClient = new QWidget(this);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    auto *client = new QGridLayout(PanelClient);
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(PanelClient);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    // The length limits come from VmkLayout, so the user cannot type more characters than those
    // widths allow.
    EditTitle = edit("EditTitle", VmkLayout::kTextWidth);
    EditArtist = edit("EditArtist", VmkLayout::kTextWidth);
    EditAuthor = edit("EditAuthor", VmkLayout::kTextWidth);
    EditGen = edit("EditGen", VmkLayout::kTextWidth);
    EditKey = edit("EditKey", VmkLayout::kKeyWidth);
    EditKey->setMaximumWidth(80);
    int row = 0;
    client->addWidget(fieldLabel("LngVmkTitleLabel", "Title", PanelClient), row, 0);
    client->addWidget(EditTitle, row++, 1, 1, 3);
    client->addWidget(fieldLabel("LngVmkArtistLabel", "Artist", PanelClient), row, 0);
    client->addWidget(EditArtist, row++, 1, 1, 3);
    client->addWidget(fieldLabel("LngVmkAuthorLabel", "Author", PanelClient), row, 0);
    client->addWidget(EditAuthor, row++, 1, 1, 3);
    client->addWidget(fieldLabel("LngVmkGenNote", "Gen.Note", PanelClient), row, 0);
    client->addWidget(EditGen, row++, 1, 1, 3);
    client->addWidget(fieldLabel("LngVmkKeyLabel", "Key", PanelClient), row, 0);
    // The key edit spans one column, unlike the four above it, which stretch over columns 1 to 3.
    client->addWidget(EditKey, row++, 1);
    for (int i = 0; i < kVmkToolMaxTracks; ++i) {
        auto *number = new QLabel(QString::number(i + 1), PanelClient);
        LabelInst[i] = new QLabel(PanelClient);
        LabelInst[i]->setObjectName(QStringLiteral("LabelInst%1").arg(i + 1));
        CheckBox[i] = new QCheckBox(
            LngText("LngVmkNotTransposed", "Not transposed (Drums,Perc,Click etc ..)"), PanelClient);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        CheckBox[i]->setProperty("Tag", i);
        // The tick goes straight into the tool, so a save needs no pass over the boxes. The index
        // is captured by value because i changes with the loop.
        connect(CheckBox[i], &QCheckBox::toggled, this,
                [this, i](bool on) { tool_.setNotTransposed(i, on); });
        client->addWidget(number, row, 0);
        client->addWidget(LabelInst[i], row, 1);
        client->addWidget(CheckBox[i], row++, 2, 1, 2);
    }
    // Spare width goes to the column with the track names.
    client->setColumnStretch(1, 1);
    return PanelClient;
}

void TFormVmk::ensureWidgets()
{
    // LabelFile doubles as the mark that the widgets exist, so repeated calls cost nothing and
    // never build a second layout.
    if (LabelFile)
        return;
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    ButtonVmkMainTrack = new QPushButton(LngText("LngSelectMainTrack", "Select main track"), this);
    ButtonVmkMainTrack->setObjectName(QStringLiteral("ButtonVmkMainTrack"));
    LabelFile = new QLabel(QStringLiteral("-"), this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    QFont bold = LabelFile->font();
    bold.setBold(true);
    LabelFile->setFont(bold);
    ButtonRemoveExtra = new QPushButton(LngText("LngVmkReset", "..."), this);
    ButtonRemoveExtra->setObjectName(QStringLiteral("ButtonRemoveExtra"));
    ButtonClose = new QPushButton(LngText("LngVmkClose", "X"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    top->addWidget(ButtonVmkMainTrack);
    top->addWidget(LabelFile, 1);
    top->addWidget(ButtonRemoveExtra);
    top->addWidget(ButtonClose);
    layout->addLayout(top);

    LabelFileName = new QLabel(this);
    LabelFileName->setObjectName(QStringLiteral("LabelFileName"));
    LabelFileName->setWordWrap(true);
    layout->addWidget(LabelFileName);
    LabelTotTracks = new QLabel(this);
    LabelTotTracks->setObjectName(QStringLiteral("LabelTotTracks"));
    layout->addWidget(LabelTotTracks);

    // While this panel is visible its stretch factor of 1 gives it the spare height. When it is
    // hidden, the spacer added further down takes that height and keeps the bottom bar at the
    // bottom.
    layout->addWidget(makeTrackPanel(), 1);

    PanelCreated = new QWidget(this);
    PanelCreated->setObjectName(QStringLiteral("PanelCreated"));
    auto *created = new QHBoxLayout(PanelCreated);
    Label8 = new QLabel(LngText("LngVmkFileCreated", "Vmk file created"), PanelCreated);
    Label8->setFont(bold);
    ButtonLoad = new QPushButton(LngText("LngVmkLoadPlay", "LOAD / PLAY"), PanelCreated);
    ButtonLoad->setObjectName(QStringLiteral("ButtonLoad"));
    ButtonBrowse = new QPushButton(LngText("LngBrowseImport", "BROVSE / IMPORT"), PanelCreated);
    ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
    created->addWidget(Label8, 1);
    created->addWidget(ButtonLoad);
    created->addWidget(ButtonBrowse);
    layout->addWidget(PanelCreated);
    layout->addStretch();

    BottomBar1 = new QWidget(this);
    BottomBar1->setObjectName(QStringLiteral("BottomBar1"));
    auto *bottom = new QHBoxLayout(BottomBar1);
    ProgressBar1 = new QProgressBar(BottomBar1);
    // The range matches a percentage, because progressChanged is connected directly to setValue.
    ProgressBar1->setRange(0, 100);
    ButtonSave = new QPushButton(LngText("LngVmkSave", "Save .vmk"), BottomBar1);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(ButtonSave);
    layout->addWidget(BottomBar1);

    connect(ButtonVmkMainTrack, &QPushButton::clicked, this, [this] { ButtonVmkMainTrackClick(); });
    connect(ButtonRemoveExtra, &QPushButton::clicked, this, [this] { ButtonRemoveExtraClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { close(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(ButtonLoad, &QPushButton::clicked, this, [this] { ButtonLoadClick(); });
    connect(ButtonBrowse, &QPushButton::clicked, this, [this] { ButtonBrowseClick(); });
    // The save reports through these signals, so the wait cursor, the button and the panels follow
    // what the tool announces and not the click itself.
    connect(&tool_, &VmkTool::saveStarted, this, [this] { saveStarted(); });
    connect(&tool_, &VmkTool::progressChanged, ProgressBar1, &QProgressBar::setValue);
    connect(&tool_, &VmkTool::saveFinished, this, [this](bool ok) { saveFinished(ok); });

    // Comes last because it touches panels and labels made throughout this method. ShowTrackList
    // then brings the rows in line with a tool that may already hold tracks.
    showNoMainTrack();
    ShowTrackList();
}

TFormVmk::~TFormVmk()
{
    // The override cursor belongs to the whole application. If the window goes during a save,
    // saveFinished no longer runs here, and the wait cursor would stay.
    if (busy_)
        QApplication::restoreOverrideCursor();
}

void TFormVmk::ButtonRemoveExtraClick()
{
    // The tool forgets its tracks first. The rows are not refilled here: their panel is hidden,
    // and the next accepted pick fills them before they matter again.
    tool_.reset();
    showNoMainTrack();
}

void TFormVmk::showNoMainTrack()
{
    PanelClient->hide();
    PanelCreated->hide();
    ProgressBar1->hide();
    LabelFileName->setText(
        LngText("LngSelectFileFolderSet", "{select a file in a folder and set as main vmk track}"));
    LabelFile->setText(QStringLiteral("-"));
    // Disabling the bar also disables the save button inside it, so the button cannot be pressed
    // before a main track is accepted.
    BottomBar1->setEnabled(false);
}

void TFormVmk::ButtonVmkMainTrackClick()
{
    // The song on stage stops: the tool takes the screen.
    const MainWindowPlayerHooks &h = GlobalPlayerHooks();
    // Each hook is tested before the call, so one that has not been filled is skipped.
    if (h.stopSong)
        h.stopSong();
    if (h.resetInterface)
        h.resetInterface(false);
    // The pick arrives through a callback that may run after this window is gone, hence the
    // guarded pointer. An empty path changes nothing, so the tracks already listed stay.
    const QPointer<TFormVmk> self(this);
    OpenFileBrowser(BrowserPurposes::MultitrackMainTrack, true, [self](const QString &picked) {
        if (self && !picked.isEmpty())
            self->mainTrackPicked(picked);
    });
}

void TFormVmk::mainTrackPicked(const QString &path)
{
    // A pick can arrive before the window has ever been shown, when the labels and panels do not
    // exist yet.
    ensureWidgets();
    PanelCreated->hide();
    const VmkScanResult scan = tool_.ScanTrackFolder(path);
    // The message and the verdict are separate: an accepted scan may still have something to tell,
    // and a refused one returns after its message without touching the fields.
    if (!scan.message.isEmpty())
        ShowInfoMessage(scan.message);
    if (!scan.accepted)
        return;
    LabelFile->setText(QFileInfo(path).fileName());
    LabelTotTracks->setText(LngText("LngVmkTracks", "VMK tracks : ") + QString::number(tool_.VmkTrackCount));
    LabelFileName->setText(QDir::toNativeSeparators(tool_.MainTrackPath));
    // The folder's name serves as a first title. The other fields are emptied so that the previous
    // song's texts do not end up in the new package.
    EditTitle->setText(tool_.folderName());
    EditArtist->clear();
    EditAuthor->clear();
    EditGen->clear();
    EditKey->clear();
    ProgressBar1->hide();
    PanelClient->show();
    BottomBar1->setEnabled(true);
    ShowTrackList();
}

void TFormVmk::ShowTrackList()
{
    // All rows are rewritten, not just the used ones, so a shorter list leaves no old names
    // behind. With a count of 3, rows 0 to 2 show names and can be ticked, and the rest are blank
    // and disabled.
    for (int i = 0; i < kVmkToolMaxTracks; ++i) {
        LabelInst[i]->setText(i < tool_.VmkTrackCount ? tool_.VmkTrackNames[i] : QString());
        // setChecked would otherwise emit toggled and write back into the tool while its values
        // are being read. The block ends with each turn of the loop.
        const QSignalBlocker block(CheckBox[i]);
        CheckBox[i]->setChecked(tool_.VmkNotTransposed[i]);
        CheckBox[i]->setEnabled(i < tool_.VmkTrackCount);
    }
}

VmkToolTexts TFormVmk::texts() const
{
    // The values fill VmkToolTexts by position, so their order must follow its fields. The edits
    // must exist, which ButtonSaveClick makes sure of.
    return {EditTitle->text(), EditArtist->text(), EditAuthor->text(), EditGen->text(), EditKey->text()};
}

void TFormVmk::ButtonSaveClick()
{
    // A second request during a save is dropped. The disabled button stops clicks, and this test
    // also covers direct calls.
    if (busy_)
        return;
    ensureWidgets();
    tool_.ButtonSaveClick(texts());
}

void TFormVmk::saveStarted()
{
    // busy_ records that one override cursor is pushed. Qt stacks these cursors, so each push
    // needs exactly one restore, in saveFinished or in the destructor.
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ButtonSave->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
}

void TFormVmk::saveFinished(bool ok)
{
    if (busy_)
        QApplication::restoreOverrideCursor();
    busy_ = false;
    ButtonSave->setEnabled(true);
    // After a failed save the track panel and its texts stay, and the button is enabled again, so
    // the user can retry without typing everything anew.
    if (ok) {
        PanelClient->hide();
        PanelCreated->show();
    }
}

void TFormVmk::ButtonLoadClick()
{
    if (tool_.LastCreatedVmk.isEmpty())
        return;
    // Nothing happens until a package has been created. The song is started before close(), whose
    // hide event brings the main window back.
    const QString path = tool_.LastCreatedVmk;
    if (const auto &start = GlobalPlayerHooks().startSong)
        start(path);
    close();
}

void TFormVmk::ButtonBrowseClick()
{
    if (tool_.LastCreatedVmk.isEmpty())
        return;
    const QString path = tool_.LastCreatedVmk;
    // The cast gives null when no browser is registered or the form is of another type, and then
    // only the folder change is skipped. The request below still names the file to select.
    if (auto *browser = qobject_cast<TFormBrowserIos *>(FormFor(AppForm::FileBrowser)))
        browser->SetPath(QFileInfo(path).absolutePath());
    // Closing first lets hideEvent show the main window before the browser opens, so the browser
    // comes after it.
    close();
    BrowserOpenRequest request;
    request.purpose = BrowserPurposes::PlayFile;
    request.preselect = path;
    OpenFileBrowser(std::move(request));
}

void TFormVmk::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example on a restore after minimising.
    // They are not a fresh opening of the tool.
    if (event->spontaneous())
        return;
    // The tool replaces the file browser as the main view.
    if (BrowserIosMode) {
        if (QWidget *browser = FormFor(AppForm::FileBrowser))
            browser->close();
    }
}

void TFormVmk::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Without this test, minimising the tool could bring up the main window.
    if (event->spontaneous())
        return;
    if (mainWindow_)
        mainWindow_->show();
}

TFormVmk *CreateMultitrackTool(TwMainW *mainWindow)
{
    auto *form = new TFormVmk(mainWindow);
    RegisterForm(AppForm::MultitrackTool, form);
    // The command sits in a global table that can outlive both windows, so it holds guarded
    // pointers and does nothing once the tool is gone.
    const QPointer<TFormVmk> tool(form);
    const QPointer<TwMainW> main(mainWindow);
    GlobalWindowCommands().showMultitrackTool = [tool, main] {
        if (!tool)
            return;
        // Nothing follows the song while the tool is open.
        if (const auto &select = GlobalPlayerHooks().selectNextSong)
            select(-1);
        if (main)
            main->hide();
        // show() alone does not lift a window that is already visible, so it is also raised and
        // activated.
        tool->show();
        tool->raise();
        tool->activateWindow();
    };
    return form;
}
