#pragma once
// The main window's menus and tool commands: the menu bar MainMenu1 (File,
// Tools), the context menus of the karaoke panel (PopupMenuOnScreen), the
// current-song box (PopupMenuPlayer) and the next-song box (PopupMenuNext),
// the sub-menus built once at start-up (karaoke sizes, song-book sizes,
// audio outputs), and the row of tool buttons. Every tool window opens
// through its entry in GlobalWindowCommands(); an empty entry does nothing.
// What a menu shows is refreshed each time it opens from
// PopupMenuOnScreenState (menu_state.h); the audio-output switch runs
// SwitchAudioOutput (menu_commands.h).
//
// Made by the main window's creation through its buildMenu hook
// (InstallMainWindowMenus); a child of the window, it goes with it.
// Thread: UI thread.

#include "shell/mainwindow/menu_commands.h"
#include "shell/mainwindow/menu_state.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;
class TwMainW;

class MainWindowMenus : public QObject {
    Q_OBJECT
public:
    // Reveals a file in the desktop's file manager (its absolute path).
    using Revealer = std::function<void(const QString &absolutePath)>;

    explicit MainWindowMenus(TwMainW &window);
    ~MainWindowMenus() override;

    // The menus of `window`, null when it has none.
    static MainWindowMenus *of(const TwMainW &window);

    QMenuBar *mainMenu() const { return MainMenu1; }
    QMenu *fileMenu() const { return MenuItemFile; }
    QMenu *toolsMenu() const { return MenuItemTools; }
    QMenu *screenMenu() const { return PopupMenuOnScreen; }
    QMenu *playerMenu() const { return PopupMenuPlayer; }
    QMenu *nextMenu() const { return PopupMenuNext; }
    QMenu *karSizeMenu() const { return MenuItemKarSize; }
    QMenu *karSizeExtMenu() const { return MenuItemKarSizeExt; }
    QMenu *audioOutMenu() const { return MenuItemAudioOut; }
    QMenu *songbookLyricSizeMenu() const { return MenuSongbookLyricSize; }
    QMenu *songbookChordSizeMenu() const { return MenuSongbookChordSize; }

    // "Locate file on disk" reveals through this (the desktop's file
    // manager over D-Bus, else the folder is opened); tests replace it.
    void setRevealer(Revealer revealer) { revealer_ = std::move(revealer); }
    // The steps of the audio-output switch (the program's by default).
    AudioOutputSwitchSteps audioOutputSteps() const { return audioSteps_; }
    void setAudioOutputSteps(AudioOutputSwitchSteps steps) { audioSteps_ = std::move(steps); }

    // ---- what each menu shows when it opens
    void PopupMenuOnScreenPopup();
    void MenuItemFileClick();
    void MenuItemToolsClick();

    // ---- menu commands
    void MenuItemFileOpenClick();
    void MenuItemSaveClick();
    void MenuItemFileCloseClick();
    void MenuItemKarSizeClick(int tag);
    void MenuItemKarSizeExtClick(int tag);
    void MenuSongbookClick();
    void MenuSongbookLyricSizeClick(int tag);
    void MenuSongbookChordSizeClick(int tag);
    void MenuItemAudioOutClick(int tag);
    void MenuItemStopClick();
    void MenuPlayerLocateClick();
    void MenuNextLocateClick();
    void MenuNextStopClick();
    void MenuSongListEditorClick();
    void MenuItemBackGroundSongsClick();

    // ---- tool commands (the buttons, the menu bar and keys)
    void ButtonOptionsClick();
    void ButtonOpenClick();
    void DBClick();
    void ButtonKarEditorClick();
    void ButtonKarMonClick();
    void ButtonMyAccountClick();
    void ButtonCreateVmkClick();
    void ButtonYTBSEARCHClick();
    void ButtonYTBLISTClick();
    void ButtonMarkersClick();

private:
    void buildMainMenu();
    void buildScreenMenu();
    void buildBoxMenus();
    void buildToolButtons();
    // Fills `menu` with checkable items whose click calls `click` with the
    // item's tag; `exclusive` keeps one checked.
    void fillItems(QMenu *menu, const std::vector<MenuItemSpec> &items, void (MainWindowMenus::*click)(int),
                   bool exclusive);
    void attachContextMenu(QWidget *widget, QMenu *menu);
    void checkTagged(QMenu *menu, int tag);
    void locate(const QString &fileName);
    void showWait(const QString &text);
    void hideWait();
    bool saveButtonEnabled() const;
    QAction *action(QMenu *menu, const char *name, const QString &text, void (MainWindowMenus::*slot)());

    TwMainW &w_;
    Revealer revealer_;
    AudioOutputSwitchSteps audioSteps_;

    QMenuBar *MainMenu1 = nullptr;
    QMenu *MenuItemFile = nullptr;
    QMenu *MenuItemTools = nullptr;
    QAction *fileSave_ = nullptr;
    QAction *toolsMonitor_ = nullptr;

    QMenu *PopupMenuOnScreen = nullptr;
    QAction *screenOpen_ = nullptr;
    QAction *screenSave_ = nullptr;
    QMenu *MenuItemKarSize = nullptr;
    QMenu *MenuItemKarSizeExt = nullptr;
    QAction *MenuSongbook = nullptr;
    QMenu *MenuSongbookLyricSize = nullptr;
    QMenu *MenuSongbookChordSize = nullptr;
    QMenu *MenuItemAudioOut = nullptr;
    QAction *MenuItemKarMonitor = nullptr;
    QAction *MenuItemStop = nullptr;

    QMenu *PopupMenuPlayer = nullptr;
    QMenu *PopupMenuNext = nullptr;
};

// Installs the main window's buildMenu hook that makes its menus.
void InstallMainWindowMenus();
