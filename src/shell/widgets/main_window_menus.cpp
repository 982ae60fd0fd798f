/*
 * Builds the window's menu bar, the popup menus of the karaoke panel and of the song labels, and a
 * few tool buttons, and carries out their commands. Items and buttons run their methods through
 * guarded, which turns an exception into a log line and a message. Choices such as sizes and audio
 * outputs carry a number in a property, and the shared click method receives that number. Ticks,
 * titles and visibility are refreshed when a menu is about to open, not when the state changes.
 * Commands go on to the window, its parts or globally installed functions, which are checked
 * before the call where they may be unset.
 */
#include "shell/widgets/main_window_menus.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/routing/audio_routing.h"
#include "karaoke/lyric_model.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "library/browser/browser_purpose.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/browser_opener.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/remote_link.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/startup.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_helpers.h"
#include "shell/widgets/main_window_monitor.h"
#include "shell/widgets/main_window_overlays.h"
#include "shell/widgets/main_window_stage.h"
#include "shell/widgets/main_window_status_bar.h"
#include "shell/widgets/song_grid_view.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <memory>

namespace {

// Opens the folder of `absolutePath` in the desktop's default way.
void openFolderOf(const QString &absolutePath)
{
    // absolutePath drops the file name: for "/music/a.kar" the folder "/music" is opened.
    // fromLocalFile escapes characters such as # and %, which would otherwise be read as parts of
    // a URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolutePath).absolutePath()));
}

// Asks the desktop's file manager over D-Bus to show the file selected;
// when no file manager answers (or dbus-send is missing) its folder opens.
// Runs without waiting: the answer arrives on the UI thread.
void revealInFileManager(QObject *context, const QString &absolutePath)
{
    // The process is a child of context and is also the receiver of its own signals. If context is
    // destroyed while the command runs, the process goes with it and no late answer is delivered.
    auto *process = new QProcess(context);
    // Both connections below hold their own copy of finish. The flag is shared between the copies,
    // so whichever signal comes first settles the matter and the folder is not opened twice.
    auto done = std::make_shared<bool>(false);
    auto finish = [process, done, absolutePath](bool shown) {
        if (*done)
            return;
        *done = true;
        if (!shown)
            openFolderOf(absolutePath);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    // A program that cannot be started never emits finished, so this error must be handled here.
    // Other errors are left alone: after a crash, for example, finished still follows and reports
    // that the exit was not normal.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    // Error text of the command goes to the application's own error output, and its normal output
    // is discarded, because the result is judged by the exit code alone.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QStringLiteral("dbus-send"), FileManagerShowItemsArguments(absolutePath));
}

constexpr char kTagProperty[] = "Tag";

// Runs a menu or button command; a failure inside a window it opens is
// logged and told, and never leaves the click's slot.
template <typename F> void guarded(const F &command)
{
    // Qt does not support exceptions that pass through its signal delivery, so they have to be
    // stopped inside the slot. This covers the command itself, but not a callback that the command
    // leaves to run later.
    try {
        command();
    } catch (const std::exception &e) {
        LogText(QStringLiteral("menu command"), QString::fromUtf8(e.what()));
        ShowInfoMessage(LngText("LngMenuCommandFailed", "The command could not be completed: ") +
                        QString::fromUtf8(e.what()));
    }
}

// Reads the number that fillItems stored on an action. An action without one is treated like the
// entry of a submenu and gets kMenuParentTag.
int tagOf(const QAction *a)
{
    const QVariant v = a->property(kTagProperty);
    return v.isValid() ? v.toInt() : kMenuParentTag;
}

} // namespace

// Makes this object a child of the window and builds all menus at once. The window's stage, status
// bar and karaoke panel are used while building, so they must exist before. The window also
// deletes this object.
MainWindowMenus::MainWindowMenus(TwMainW &window) : QObject(&window), w_(window)
{
    // The static method of finds this object by this name among the window's direct children, so
    // the name and the parent must both stay as they are.
    setObjectName(QStringLiteral("MainWindowMenus"));
    revealer_ = [this](const QString &path) { revealInFileManager(this, path); };
    audioSteps_ = EngineAudioOutputSwitchSteps();
    const QPointer<TwMainW> w(&window);
    // The engine supplies the steps for changing the output, and the two that concern the window
    // are filled in here. They hold a guarded pointer, so a step called after the window is gone
    // does nothing.
    audioSteps_.clearCurrentSong = [w] {
        if (w)
            w->ClearCurrentSong();
    };
    audioSteps_.applyVisualOption = [w](bool keepStopped) {
        if (w)
            w->APPLY_VISUAL_OPTION(keepStopped);
    };
    buildMainMenu();
    buildScreenMenu();
    buildBoxMenus();
    buildToolButtons();
}

MainWindowMenus::~MainWindowMenus() = default;

MainWindowMenus *MainWindowMenus::of(const TwMainW &window)
{
    return window.findChild<MainWindowMenus *>(QStringLiteral("MainWindowMenus"), Qt::FindDirectChildrenOnly);
}

// Adds one menu item that calls a method of this class without arguments. The object name
// identifies the item independently of its translated text.
QAction *MainWindowMenus::action(QMenu *menu, const char *name, const QString &text,
                                 void (MainWindowMenus::*slot)())
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    // Qt moves items named like "Options" elsewhere on some platforms.
    a->setMenuRole(QAction::NoRole);
    connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    return a;
}

// Fills a menu with checkable items that share one click method. With exclusive set, an action
// group owned by the menu keeps at most one item ticked, so choosing a new one clears the old tick
// without further code.
void MainWindowMenus::fillItems(QMenu *menu, const std::vector<MenuItemSpec> &items,
                                void (MainWindowMenus::*click)(int), bool exclusive)
{
    // The submenu's own entry is an action too. Giving it the parent tag keeps it from being
    // mistaken for one of the choices.
    menu->menuAction()->setProperty(kTagProperty, kMenuParentTag);
    auto *group = exclusive ? new QActionGroup(menu) : nullptr;
    for (const MenuItemSpec &item : items) {
        QAction *a = menu->addAction(item.text);
        a->setCheckable(true);
        a->setChecked(item.checked);
        a->setProperty(kTagProperty, item.tag);
        if (group)
            group->addAction(a);
        // The tag is read from the action at the moment of the click, so the method receives the
        // number the item carries then.
        connect(a, &QAction::triggered, this,
                [this, a, click] { guarded([this, a, click] { (this->*click)(tagOf(a)); }); });
    }
}

// Ticks the item that carries the tag and clears the others; a tag no item has leaves nothing
// ticked. setChecked emits toggled but not triggered, so refreshing the ticks does not run the
// click methods. Separators and other items that cannot be ticked are skipped.
void MainWindowMenus::checkTagged(QMenu *menu, int tag)
{
    for (QAction *a : menu->actions())
        if (a->isCheckable())
            a->setChecked(tagOf(a) == tag);
}

void MainWindowMenus::attachContextMenu(QWidget *widget, QMenu *menu)
{
    if (!widget)
        return;
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is relative to the widget, while popup expects screen coordinates.
    // The menu is the receiver, so the connection ends with either of the two.
    connect(widget, &QWidget::customContextMenuRequested, menu,
            [widget, menu](const QPoint &pos) { menu->popup(widget->mapToGlobal(pos)); });
}

// ---- building

void MainWindowMenus::buildMainMenu()
{
    MainMenu1 = w_.menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MenuItemFile = MainMenu1->addMenu(LngText("LngMenuFile", "File"));
    MenuItemFile->setObjectName(QStringLiteral("MenuItemFile"));
    action(MenuItemFile, "MenuItemFileOpen", LngText("LngMenuOpenFile", "Open file"),
           &MainWindowMenus::MenuItemFileOpenClick);
    // Kept in a member because MenuItemFileClick has to enable or disable it each time the File
    // menu opens.
    fileSave_ = action(MenuItemFile, "MenuItemFileSave", LngText("LngMenuSave", "Save"),
                       &MainWindowMenus::MenuItemSaveClick);
    MenuItemFile->addSeparator();
    action(MenuItemFile, "MenuItemFileClose", LngText("LngMenuClose", "Close"),
           &MainWindowMenus::MenuItemFileCloseClick);
    connect(MenuItemFile, &QMenu::aboutToShow, this, &MainWindowMenus::MenuItemFileClick);

    MenuItemTools = MainMenu1->addMenu(LngText("LngMenuTools", "Tools"));
    MenuItemTools->setObjectName(QStringLiteral("MenuItemTools"));
    action(MenuItemTools, "MenuItemOptions", LngText("LngMenuOptions", "Options"),
           &MainWindowMenus::ButtonOptionsClick);
    action(MenuItemTools, "MenuItemDatabase", LngText("LngMenuDatabase", "Database"),
           &MainWindowMenus::DBClick);
    action(MenuItemTools, "MenuSongListEditor", LngText("LngMenuSonglistEditor", "Songlist Editor"),
           &MainWindowMenus::MenuSongListEditorClick);
    action(MenuItemTools, "MenuItemVmk", LngText("LngMenuVmkCreations", "VMK file creations"),
           &MainWindowMenus::ButtonCreateVmkClick);
    action(MenuItemTools, "MenuItemKarEditor", LngText("LngMenuLyricsChordsEditor", "Lyrics/Chords Editor"),
           &MainWindowMenus::ButtonKarEditorClick);
    action(MenuItemTools, "MenuItemBackGroundSongs", LngText("LngMenuBackgroundSongs", "Background songs"),
           &MainWindowMenus::MenuItemBackGroundSongsClick);
    MenuItemTools->addSeparator();
    toolsMonitor_ =
        action(MenuItemTools, "MenuItemToolsKarMonitor", LngText("LngMenuKaraokeMonitor", "Karaoke monitor"),
               &MainWindowMenus::ButtonKarMonClick);
    // Being checkable, the item flips its tick by itself on a click, whether or not the monitor
    // really opened. MenuItemToolsClick corrects the tick when the menu next opens.
    toolsMonitor_->setCheckable(true);
    connect(MenuItemTools, &QMenu::aboutToShow, this, &MainWindowMenus::MenuItemToolsClick);

    // The embedded window is the host's karaoke screen: it has no tools.
    if (EmbeddedMode)
        MainMenu1->hide();
}

// Builds the popup menu of the karaoke panel. Items whose state depends on the song or the
// settings are kept in members, and PopupMenuOnScreenPopup brings them up to date before each
// showing.
void MainWindowMenus::buildScreenMenu()
{
    PopupMenuOnScreen = new QMenu(&w_);
    PopupMenuOnScreen->setObjectName(QStringLiteral("PopupMenuOnScreen"));
    screenOpen_ = action(PopupMenuOnScreen, "MenuItemOpen", LngText("LngMenuOpen", "Open"),
                         &MainWindowMenus::MenuItemFileOpenClick);
    screenSave_ = action(PopupMenuOnScreen, "MenuItemSave", LngText("LngMenuSave", "Save"),
                         &MainWindowMenus::MenuItemSaveClick);
    MenuItemKarSize = PopupMenuOnScreen->addMenu(LngText("LngMenuKarSize", "KarSize"));
    MenuItemKarSize->setObjectName(QStringLiteral("MenuItemKarSize"));
    // Both size menus are built from the same items, but each has its own click method: one sets
    // the main screen's size, the other that of the karaoke monitor.
    fillItems(MenuItemKarSize, KaraokeSizeItems(), &MainWindowMenus::MenuItemKarSizeClick, true);
    MenuItemKarSizeExt =
        PopupMenuOnScreen->addMenu(LngText("LngMenuKarSizeExt", "KarSize (Karaoke monitor)"));
    MenuItemKarSizeExt->setObjectName(QStringLiteral("MenuItemKarSizeExt"));
    fillItems(MenuItemKarSizeExt, KaraokeSizeItems(), &MainWindowMenus::MenuItemKarSizeExtClick, true);
    PopupMenuOnScreen->addSeparator();
    MenuSongbook = action(PopupMenuOnScreen, "MenuSongbook",
                          LngText("LngSongbookModeMainScreen", "SongBook mode in main screen"),
                          &MainWindowMenus::MenuSongbookClick);
    MenuSongbook->setCheckable(true);
    MenuSongbookLyricSize = PopupMenuOnScreen->addMenu(LngText("LngSongbookSizes", "SongBook sizes"));
    MenuSongbookLyricSize->setObjectName(QStringLiteral("MenuSongbookLyricSize"));
    fillItems(MenuSongbookLyricSize, SongbookSizeItems(kSongbookLyricSizes),
              &MainWindowMenus::MenuSongbookLyricSizeClick, true);
    MenuSongbookChordSize = PopupMenuOnScreen->addMenu(LngText("LngSongbookSizes", "SongBook sizes"));
    MenuSongbookChordSize->setObjectName(QStringLiteral("MenuSongbookChordSize"));
    fillItems(MenuSongbookChordSize, SongbookSizeItems(kSongbookChordSizes),
              &MainWindowMenus::MenuSongbookChordSizeClick, true);
    PopupMenuOnScreen->addSeparator();
    MenuItemAudioOut = PopupMenuOnScreen->addMenu(LngText("LngMenuAudioOutput", "Audio Output"));
    MenuItemAudioOut->setObjectName(QStringLiteral("MenuItemAudioOut"));
    // The outputs are listed when the menu first opens, not at start-up:
    // listing them scans every output of the sound system.
    MenuItemAudioOut->menuAction()->setProperty(kTagProperty, kMenuParentTag);
    connect(MenuItemAudioOut, &QMenu::aboutToShow, this, [this] {
        // A filled menu is kept for the life of the window, and outputs connected later do not
        // appear in it. If the scan gave no items, the next opening scans again.
        if (!MenuItemAudioOut->actions().isEmpty())
            return;
        QStringList devices;
        int deviceId = 0;
        ListAudioDevices(devices, deviceId);
        fillItems(MenuItemAudioOut, AudioOutputItems(devices, ID_AUDIODEVICE),
                  &MainWindowMenus::MenuItemAudioOutClick, true);
    });
    // The entry stays hidden until PopupMenuOnScreenPopup decides from the current state whether
    // an output can be chosen.
    MenuItemAudioOut->menuAction()->setVisible(false);
    MenuItemKarMonitor =
        action(PopupMenuOnScreen, "MenuItemKarMonitor", LngText("LngMenuKaraokeMonitor", "Karaoke monitor"),
               &MainWindowMenus::ButtonKarMonClick);
    MenuItemKarMonitor->setCheckable(true);
    PopupMenuOnScreen->addSeparator();
    MenuItemStop = action(PopupMenuOnScreen, "MenuItemStop", LngText("LngMenuStop", "STOP"),
                          &MainWindowMenus::MenuItemStopClick);
    connect(PopupMenuOnScreen, &QMenu::aboutToShow, this, &MainWindowMenus::PopupMenuOnScreenPopup);
    attachContextMenu(w_.karaokePanel(), PopupMenuOnScreen);
}

// Creates one menu for the playing song and one for the next, and attaches each to all the labels
// that show that song. Every label shares the same menu object, so a new item appears on all of
// them.
void MainWindowMenus::buildBoxMenus()
{
    PopupMenuPlayer = new QMenu(&w_);
    PopupMenuPlayer->setObjectName(QStringLiteral("PopupMenuPlayer"));
    action(PopupMenuPlayer, "MenuPlayerLocate", LngText("LngLocateFileDisk", "Locate file on disk"),
           &MainWindowMenus::MenuPlayerLocateClick);
    for (QWidget *part :
         {static_cast<QWidget *>(w_.status().LabelCurrent), static_cast<QWidget *>(w_.stage_->LabelSinger),
          static_cast<QWidget *>(w_.stage_->LabelCurrentMime)})
        attachContextMenu(part, PopupMenuPlayer);

    PopupMenuNext = new QMenu(&w_);
    PopupMenuNext->setObjectName(QStringLiteral("PopupMenuNext"));
    action(PopupMenuNext, "MenuNextLocate", LngText("LngLocateFileDisk", "Locate file on disk"),
           &MainWindowMenus::MenuNextLocateClick);
    action(PopupMenuNext, "MenuNextStop", LngText("LngMenuStop", "STOP"),
           &MainWindowMenus::MenuNextStopClick);
    for (QWidget *part :
         {static_cast<QWidget *>(w_.status().LabelNext), static_cast<QWidget *>(w_.stage_->LabelNextSinger),
          static_cast<QWidget *>(w_.stage_->LabelNextMime),
          static_cast<QWidget *>(w_.stage_->LabelNextTitle)})
        attachContextMenu(part, PopupMenuNext);
}

void MainWindowMenus::buildToolButtons()
{
    // The tools without a menu item or a key; the others are in the menu
    // bar (Options, Database, VMK) or on keys (markers: Ctrl+L). They sit in
    // the extended panel: the top bar is full.
    if (!w_.extendedLayout_ || !w_.PanelExtended)
        return;
    // One row describes one button, and the loop below does the rest. A new tool needs only a row
    // here and its method.
    struct Tool {
        const char *name;
        QString text;
        QString hint;
        void (MainWindowMenus::*click)();
    };
    const Tool tools[] = {
        {"ButtonOpen", LngText("LngMenuOpen", "Open"),
         LngText("LngToolOpenHint", "Play a file from the disk"), &MainWindowMenus::ButtonOpenClick},
        {"ButtonYTBSEARCH", LngText("LngToolOnlineVideos", "Web videos"),
         LngText("LngToolOnlineVideosHint", "Search online videos"), &MainWindowMenus::ButtonYTBSEARCHClick},
        {"ButtonYTBLIST", LngText("LngToolOnlineVideoList", "Web list"),
         LngText("LngToolOnlineVideoListHint", "The list of online videos"),
         &MainWindowMenus::ButtonYTBLISTClick},
        {"ButtonMyAccount", LngText("LngToolMyAccount", "My Account"),
         LngText("LngToolMyAccount", "My Account"), &MainWindowMenus::ButtonMyAccountClick},
    };
    for (const Tool &t : tools) {
        auto *b = new QPushButton(t.text, w_.PanelExtended);
        b->setObjectName(QString::fromLatin1(t.name));
        b->setToolTip(t.hint);
        // The buttons never take the keyboard focus, so the window's keys keep working as before
        // after a click.
        b->setFocusPolicy(Qt::NoFocus);
        // The method pointer is copied into the slot, because the table and the loop variable are
        // gone by the time anyone clicks.
        connect(b, &QPushButton::clicked, this,
                [this, click = t.click] { guarded([this, click] { (this->*click)(); }); });
        w_.extendedLayout_->addWidget(b);
    }
}

// ---- what the menus show

bool MainWindowMenus::saveButtonEnabled() const
{
    // The Save items follow the window's Save button, which is looked up by its object name. If
    // there is no such button, saving counts as not available.
    const auto *save = w_.findChild<QPushButton *>(QStringLiteral("ButtonSave"));
    return save && save->isEnabled();
}

// Brings the screen menu up to date just before it opens. The decisions are made in
// PopupMenuOnScreenState from a snapshot of the current state, and this method only carries them
// over to the items. New conditions belong there, not here.
void MainWindowMenus::PopupMenuOnScreenPopup()
{
    const ScreenMenuState s = PopupMenuOnScreenState(
        CurrentScreenMenuInput(saveButtonEnabled(), static_cast<int>(MenuItemKarSize->actions().size()),
                               static_cast<int>(MenuItemKarSizeExt->actions().size())));
    screenOpen_->setVisible(s.openVisible);
    screenSave_->setVisible(s.saveVisible);
    screenSave_->setEnabled(s.saveEnabled);
    MenuItemAudioOut->menuAction()->setVisible(s.audioOutVisible);
    MenuItemKarMonitor->setVisible(s.monitorVisible);
    MenuItemKarMonitor->setChecked(s.monitorChecked);
    // A missing value means that the ticks stay as they are, which differs from a tag that no item
    // has: that one would clear them all.
    if (s.karSizeChecked)
        checkTagged(MenuItemKarSize, *s.karSizeChecked);
    if (s.karSizeExtChecked)
        checkTagged(MenuItemKarSizeExt, *s.karSizeExtChecked);
    MenuItemKarSize->setTitle(s.karSizeText);
    MenuItemKarSizeExt->setTitle(s.karSizeExtText);
    MenuSongbook->setText(s.songbookText);
    MenuSongbook->setChecked(s.songbookChecked);
    MenuSongbookLyricSize->menuAction()->setVisible(s.songbookSizesVisible);
    MenuSongbookChordSize->menuAction()->setVisible(s.songbookSizesVisible);
    MenuSongbookLyricSize->setTitle(s.songbookLyricSizeText);
    MenuSongbookChordSize->setTitle(s.songbookChordSizeText);
}

void MainWindowMenus::MenuItemFileClick()
{
    fileSave_->setEnabled(saveButtonEnabled());
}

void MainWindowMenus::MenuItemToolsClick()
{
    TFormKaraokeMonitor *monitor = w_.karaokeMonitor();
    // The pointer is tested before isVisible is asked, so a monitor that was never created counts
    // as not visible. With no value returned the tick is left unchanged.
    if (const std::optional<bool> checked =
            ToolsMenuMonitorCheck(monitor != nullptr, monitor && monitor->isVisible()))
        toolsMonitor_->setChecked(*checked);
}

// ---- menu commands

void MainWindowMenus::MenuItemFileOpenClick()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    // The chosen path arrives through a callback, possibly after the window was closed. The
    // guarded pointer is null then and no song is opened. An empty path, as after a cancelled
    // dialog, is ignored too.
    const QPointer<TwMainW> w(&w_);
    prompter->pickOpenFile(LngText("LngMenuOpenFile", "Open file"), QString(),
                           QtFileDialogFilter(OpenFileDialogFilter()), [w](const QString &path) {
                               // A file that cannot be played is reported and the song
                               // that plays goes on (OpenSongFile).
                               if (w && !path.isEmpty() && QFileInfo(path).isFile())
                                   OpenSongFile(path, GlobalSongOpenHooks());
                           });
}

void MainWindowMenus::MenuItemSaveClick()
{
    w_.ButtonSaveClick();
}

void MainWindowMenus::MenuItemFileCloseClick()
{
    w_.close();
}

void MainWindowMenus::MenuItemKarSizeClick(int tag)
{
    // Besides skipping entries that are no choice, this protects the conversion below: -1 as an
    // unsigned 32-bit number would be stored as 4294967295.
    if (tag < 0)
        return;
    // The setting is stored even without a screen. If one exists, its size field must be set
    // before Resize, which takes no argument.
    KARAOKE_SIZE_MAIN = static_cast<quint32>(tag);
    if (KaraokeScreen) {
        KaraokeScreen->FKaraokeSize = tag;
        KaraokeScreen->Resize();
    }
}

void MainWindowMenus::MenuItemKarSizeExtClick(int tag)
{
    if (tag < 0)
        return;
    KARAOKE_SIZE_EXT = static_cast<quint32>(tag);
    // Only a monitor that is on view is resized at once. Otherwise just the setting changes, and
    // nothing is touched on a window that may not exist.
    if (KaraokeMonitorVisible && FormKaraokeMonitor) {
        TKaraokeScreen &screen = FormKaraokeMonitor->MonitorKaraokeScreen();
        screen.FKaraokeSize = tag;
        screen.Resize();
    }
}

void MainWindowMenus::MenuSongbookClick()
{
    SONGBOOKMODE_MAINSCREEN = !SONGBOOKMODE_MAINSCREEN;
    // Preparing the song screen is a song start's step (it ends the wait
    // for the next song and the background songs): only a song on the
    // stage is prepared again; otherwise the view just changes.
    const int state = audio::channelIsActive(ActiveSongStream());
    // A paused song still counts as being on the stage, so it is prepared again like a playing
    // one. With a stopped or ended song only the view is switched.
    if (!SongEnded && (state == audio::StatePlaying || state == audio::StatePaused))
        PrepareSongScreen();
    else
        w_.monitor().showSongBookMode();
    // The book is filled only when the mode was just turned on, the view exists and the song has
    // entries in AudioMarks. Without them the view keeps what it showed.
    if (SONGBOOKMODE_MAINSCREEN && SongBookView && !SongOnStage().lyrics().AudioMarks.empty())
        LoadSongBookFromLyricModel(*SongBookView, SongOnStage().lyrics());
}

void MainWindowMenus::MenuSongbookLyricSizeClick(int tag)
{
    // The size is changed only while the songbook is on the main screen. Outside that mode a
    // choice has no effect and is not remembered here.
    if (tag < 0 || !SONGBOOKMODE_MAINSCREEN || !SongBookView)
        return;
    SongBookView->SetFontSize(tag);
}

void MainWindowMenus::MenuSongbookChordSizeClick(int tag)
{
    if (tag < 0 || !SONGBOOKMODE_MAINSCREEN || !SongBookView)
        return;
    SongBookView->SetFontSizeChords(tag);
}

void MainWindowMenus::MenuItemAudioOutClick(int tag)
{
    if (tag < 0)
        return;
    // The tick moves before the output is switched, so the menu shows the choice even while the
    // switch is still under way.
    checkTagged(MenuItemAudioOut, tag);
    SwitchAudioOutput(tag, audioSteps_);
}

void MainWindowMenus::MenuItemStopClick()
{
    w_.ButtonStopClick();
    // In embedded mode the host is told that playing has ended, after the window itself has been
    // stopped.
    if (EmbeddedMode)
        SendRemoteFinish();
}

void MainWindowMenus::locate(const QString &fileName)
{
    // LocateTarget decides whether the name leads to something that can be shown. Without a result
    // the command does nothing, and the user gets no message.
    if (const std::optional<QString> path = LocateTarget(fileName); path && revealer_)
        revealer_(*path);
}

void MainWindowMenus::MenuPlayerLocateClick()
{
    locate(CurrentMedia.filename);
}

void MainWindowMenus::MenuNextLocateClick()
{
    // After "STOP" no song follows, whatever the record still holds.
    if (NextIsStop)
        return;
    locate(NextMedia.filename);
}

void MainWindowMenus::MenuNextStopClick()
{
    w_.stage_->RectangleNextClick();
}

void MainWindowMenus::MenuSongListEditorClick()
{
    // This happens before the check below, so CurrentSongList is -1 afterwards even if no editor
    // is installed.
    CurrentSongList = -1;
    if (const auto &show = GlobalWindowCommands().showSongListEditor)
        show(-2);
}

void MainWindowMenus::MenuItemBackGroundSongsClick()
{
    if (const auto &show = GlobalWindowCommands().showBackSongsWindow)
        show();
}

// ---- tool commands

void MainWindowMenus::showWait(const QString &text)
{
    // The text is set first and then painted at once. A normal update would wait for the event
    // loop, which does not run again until the blocking work is over.
    w_.overlays().showWait(text);
    // Drawn now: what follows may keep the UI thread busy for a while.
    w_.overlays().PanelWait->repaint();
}

void MainWindowMenus::hideWait()
{
    w_.overlays().PanelWait->clear();
    w_.overlays().PanelWait->hide();
}

void MainWindowMenus::ButtonOptionsClick()
{
    if (const auto &show = GlobalWindowCommands().showOptionsDialog)
        show();
    // This runs after the options command has returned, and also when no options command is
    // installed.
    ShowForm(AppForm::FileBrowser, false);
}

void MainWindowMenus::ButtonOpenClick()
{
    // A visible song list is closed first, which stores its selected cell and cancels a waiting
    // filter, and only then does the browser open.
    if (w_.StringGrid1->isVisible())
        CLOSE_SONGLIST();
    OpenFileBrowser(BrowserPurposes::PlayFile, false);
}

void MainWindowMenus::DBClick()
{
    const auto &show = GlobalWindowCommands().showDatabase;
    // Leaving before showWait means that the wait panel never appears for a command that is not
    // installed.
    if (!show)
        return;
    showWait(LngText("LngWaitOpeningDatabase", "Wait :Opening Database"));
    show();
    hideWait();
    LogLine(QStringLiteral("TFormDB"));
}

void MainWindowMenus::ButtonKarEditorClick()
{
    if (const auto &show = GlobalWindowCommands().showKaraokeEditor)
        show();
}

void MainWindowMenus::ButtonKarMonClick()
{
    w_.monitor().ButtonKarMonClick();
}

void MainWindowMenus::ButtonMyAccountClick()
{
    if (const auto &show = GlobalWindowCommands().showAccountWindow)
        show();
}

void MainWindowMenus::ButtonCreateVmkClick()
{
    // The two functions are independent: if one is not installed, the other still runs. The next
    // song is settled before the tool opens.
    if (const auto &select = GlobalPlayerHooks().selectNextSong)
        select(-1);
    if (const auto &show = GlobalWindowCommands().showMultitrackTool)
        show();
}

void MainWindowMenus::ButtonYTBSEARCHClick()
{
    if (const auto &show = GlobalWindowCommands().showOnlineVideoSearch)
        show();
}

void MainWindowMenus::ButtonYTBLISTClick()
{
    const auto &fetch = GlobalWindowCommands().fetchOnlineVideoList;
    if (!fetch)
        return;
    showWait(LngText("LngWaitDownloadYtbList", "Wait :Download on-line Yotube Songlist..."));
    // The list arrives later, and the wait panel stays up until the callback hides it. Unlike the
    // database command, this one returns at once, so the window may be closed meanwhile; the
    // guarded pointer then makes the callback do nothing.
    const QPointer<MainWindowMenus> self(this);
    fetch(w_.status().EditSearch->text(), [self] {
        if (self)
            self->hideWait();
    });
}

void MainWindowMenus::ButtonMarkersClick()
{
    w_.fnKeys().ShowFnPanel(0, false);
}

// Registers how a window gets its menus and must run before the window calls its buildMenu hook.
// The object needs no owner here, as the constructor makes it a child of the window.
void InstallMainWindowMenus()
{
    TwMainW::creationHooks().buildMenu = [](TwMainW &w) { new MainWindowMenus(w); };
}
