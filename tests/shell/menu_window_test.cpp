// The main window's menus on the real window and engine (audio device 0 on
// the manual clock): the menu bar and the context menus open offscreen and
// their items are triggered; the tool windows are fakes in the window-command
// table that count their calls. The audio-output switch runs on the real
// engine: the song stops, the output opens again, the song is emptied and
// the options are saved.

#include "engine_window_world.h"

#include "audio/audio_api.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "engine/player/player_core.h"
#include "engine/routing/audio_routing.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/songbook/song_book.h"
#include "karaoke/widgets/karaoke_editor_opener.h"
#include "library/songlist_view.h"
#include "shell/languages/languages.h"
#include "shell/mainwindow/menu_state.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/startup/startup.h"
#include "shell/widgets/fn_panel_widget.h"
#include "shell/widgets/form_events.h"
#include "shell/widgets/form_save_wiring.h"
#include "shell/widgets/karaoke_editor_wiring.h"
#include "shell/widgets/main_window_menus.h"
#include "shell/widgets/main_window_monitor.h"
#include "shell/widgets/main_window_overlays.h"
#include "test_env.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using enginewindow::EngineWindowTest;

// Answers the open dialog with `answer` and keeps the filter it was given.
class PickingPrompter : public Prompter {
public:
    void askYesNo(const QString &, std::function<void(bool)> answer) override { answer(false); }
    void pickFolder(const QString &, const QString &, std::function<void(const QString &)> answer) override
    {
        // The empty path stands for a folder dialog that was cancelled.
        answer(QString());
    }
    void pickOpenFile(const QString &, const QString &, const QString &filter,
                      std::function<void(const QString &)> answer) override
    {
        // One filter is added for each dialog, so the length of the list also tells how many
        // dialogs were opened.
        filters << filter;
        // The parameter hides the member of the same name, hence "this->". The callback runs
        // before pickOpenFile returns, which lets a test look at the result straight after
        // triggering the item.
        answer(this->answer);
    }
    QStringList filters;
    QString answer;
};

// Separators read as "-" so that their places are compared too. Hidden items are listed as well,
// because actions() does not look at visibility.
QStringList itemTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// The checked items' tags of a sub-menu.
QList<int> checkedTags(const QMenu *menu)
{
    QList<int> tags;
    for (const QAction *a : menu->actions())
        if (a->isChecked())
            tags << a->property("Tag").toInt();
    return tags;
}

// An action without a Tag property reads as 0, so a search for 0 takes the first such item;
// parents of sub-menus are passed over. The callers trigger the result without a test for null, so
// the tag must belong to an item already built.
QAction *itemTagged(const QMenu *menu, int tag)
{
    for (QAction *a : menu->actions())
        if (a->property("Tag").toInt() == tag && !a->menu())
            return a;
    return nullptr;
}

// The order of set-up matters: the menus are installed and the language is loaded before the base
// class makes the window, and the prompter and the revealer are replaced after it. Tests then
// trigger real items and read the globals, the fakes and the lists that these fill.
class MenuWindow : public EngineWindowTest {
protected:
    void SetUp() override
    {
        // The command table is global. This copy is taken before anything here can change it, and
        // TearDown puts it back.
        savedCommands_ = GlobalWindowCommands();
        InstallMainWindowMenus();
        LoadLanguage(QStringLiteral("en"));
        EngineWindowTest::SetUp();
        // The base set-up may end without a window, and the lines below would then use a null
        // pointer.
        if (!window_)
            return;
        menus_ = MainWindowMenus::of(*window_);
        ASSERT_NE(menus_, nullptr);
        // Paths are collected here instead of being shown in a file manager, so a test can count
        // them.
        menus_->setRevealer([this](const QString &path) { revealed_ << path; });
        SetPrompter(&prompter_);
        // Messages from the start-up are dropped, so that a test sees only its own.
        testenv::notifier().clear();
    }
    void TearDown() override
    {
        // The prompter is a member of this fixture, so the global pointer to it has to go before
        // the fixture does.
        SetPrompter(nullptr);
        EmbeddedMode = false;
        EngineWindowTest::TearDown();
        TwMainW::creationHooks() = TwMainW::CreationHooks();
        // Tests fill the table with lambdas that refer to their local variables; restoring it
        // keeps them from being called in a later test.
        GlobalWindowCommands() = savedCommands_;
    }

    QAction *item(const char *name) const
    {
        // Items are found by object name, not by text, so this does not depend on the language.
        // The message names a missing item before the caller uses the null pointer.
        auto *a = window_->findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // A right click on `widget`, as the user makes it.
    static void rightClick(QWidget *widget)
    {
        // sendEvent runs the handler before it returns, so the caller can check at once whether
        // the menu is visible.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(widget, &e);
    }
    // Opens the karaoke panel's menu by a right click on the lyrics screen.
    void openScreenMenu()
    {
        // Hiding the menu first makes the next click a real opening: its state is worked out
        // again, and the visibility check cannot pass on a menu left open earlier.
        menus_->screenMenu()->hide();
        rightClick(window_->karaokeScreen());
        ASSERT_TRUE(menus_->screenMenu()->isVisible());
    }
    void startDemoKar()
    {
        kar_ = writeDemoKar();
        // A failed ASSERT leaves only this helper and not the test that called it, so later checks
        // in that test still run.
        ASSERT_FALSE(kar_.isEmpty());
        ASSERT_TRUE(OpenSongFile(kar_, GlobalSongOpenHooks()));
        ASSERT_EQ(CurrentMedia.tipo, mftMidi);
    }

    WindowCommands savedCommands_;
    MainWindowMenus *menus_ = nullptr;
    PickingPrompter prompter_;
    QStringList revealed_;
    QString kar_;
};

TEST_F(MenuWindow, MenuBarAndMenusHoldTheirItems)
{
    QStringList bar;
    for (const QAction *a : window_->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"File", "Tools"}));
    EXPECT_EQ(itemTexts(menus_->fileMenu()), (QStringList{"Open file", "Save", "-", "Close"}));
    EXPECT_EQ(itemTexts(menus_->toolsMenu()),
              (QStringList{"Options", "Database", "Songlist Editor", "VMK file creations",
                           "Lyrics/Chords Editor", "Background songs", "-", "Karaoke monitor"}));
    // These are the texts before the menu has ever opened. "KarSize" and the two equal "SongBook
    // sizes" get their real captions on opening, which the next two tests check.
    EXPECT_EQ(itemTexts(menus_->screenMenu()),
              (QStringList{"Open", "Save", "KarSize", "KarSize (Karaoke monitor)", "-",
                           "SongBook mode in main screen", "SongBook sizes", "SongBook sizes", "-",
                           "Audio Output", "Karaoke monitor", "-", "STOP"}));
    EXPECT_EQ(itemTexts(menus_->playerMenu()), (QStringList{"Locate file on disk"}));
    EXPECT_EQ(itemTexts(menus_->nextMenu()), (QStringList{"Locate file on disk", "STOP"}));

    // The sub-menus built at start-up.
    EXPECT_EQ(menus_->karSizeMenu()->actions().size(), 10);
    EXPECT_EQ(itemTexts(menus_->karSizeExtMenu()).first(), LngKaraokeSizes.front());
    EXPECT_EQ(itemTexts(menus_->songbookLyricSizeMenu()).join(' '),
              QStringLiteral("10 12 14 18 24 30 36 48"));
    EXPECT_EQ(itemTexts(menus_->songbookChordSizeMenu()).join(' '), QStringLiteral("8 10 12 16 20 24 30 36"));
    // The audio outputs are listed when their menu first opens.
    EXPECT_TRUE(menus_->audioOutMenu()->actions().isEmpty());
    // Sending the signal by hand fills the list without putting a popup on the screen.
    Q_EMIT menus_->audioOutMenu()->aboutToShow();
    QStringList devices;
    int deviceId = 0;
    // The expected names come from the engine's own list, since the devices differ from one
    // computer to the next.
    ListAudioDevices(devices, deviceId);
    EXPECT_EQ(itemTexts(menus_->audioOutMenu()), devices);
    EXPECT_EQ(checkedTags(menus_->audioOutMenu()), QList<int>{ID_AUDIODEVICE});
    // The parents' own tag does nothing.
    EXPECT_EQ(menus_->audioOutMenu()->menuAction()->property("Tag").toInt(), kMenuParentTag);
}

TEST_F(MenuWindow, KaraokePanelMenuStateAndSizes)
{
    KARAOKE_SIZE_MAIN = 3;
    KARAOKE_SIZE_EXT = 8;
    openScreenMenu();
    EXPECT_TRUE(item("MenuItemOpen")->isVisible());
    EXPECT_TRUE(item("MenuItemSave")->isVisible());
    EXPECT_TRUE(item("MenuItemKarMonitor")->isVisible());
    // A sub-menu is shown or hidden through its entry in the parent menu, so the test looks at
    // menuAction() and not at the menu itself.
    EXPECT_FALSE(menus_->audioOutMenu()->menuAction()->isVisible());
    EXPECT_EQ(checkedTags(menus_->karSizeMenu()), QList<int>{3});
    EXPECT_EQ(checkedTags(menus_->karSizeExtMenu()), QList<int>{8});
    EXPECT_EQ(menus_->karSizeMenu()->title(), QStringLiteral("Karaoke Size"));
    EXPECT_EQ(menus_->karSizeExtMenu()->title(), QStringLiteral("Karaoke Size (Karaoke Monitor)"));

    // A size item lays the lyrics screen out again at once.
    itemTagged(menus_->karSizeMenu(), 5)->trigger();
    // The stored option and the live screen are both checked: changing only the option would leave
    // the lyrics at the old size until something else laid them out.
    EXPECT_EQ(KARAOKE_SIZE_MAIN, 5u);
    ASSERT_NE(KaraokeScreen, nullptr);
    EXPECT_EQ(KaraokeScreen->FKaraokeSize, 5);
    // The monitor's size is kept for when the monitor shows.
    itemTagged(menus_->karSizeExtMenu(), 1)->trigger();
    EXPECT_EQ(KARAOKE_SIZE_EXT, 1u);
    // The checks are read after a new opening, where the changed size 5 has to replace the 3 set
    // at the start.
    openScreenMenu();
    EXPECT_EQ(checkedTags(menus_->karSizeMenu()), QList<int>{5});

    // The host's karaoke screen: only the output can be changed.
    EmbeddedMode = true;
    // The same window is used again after the flag has changed, so the mode has to be read at each
    // opening and not once when the menus are built.
    openScreenMenu();
    EXPECT_FALSE(item("MenuItemOpen")->isVisible());
    EXPECT_FALSE(item("MenuItemSave")->isVisible());
    EXPECT_FALSE(item("MenuItemKarMonitor")->isVisible());
    EXPECT_TRUE(menus_->audioOutMenu()->menuAction()->isVisible());
    menus_->screenMenu()->hide();
}

TEST_F(MenuWindow, SongBookModeAndItsSizes)
{
    ASSERT_NE(SongBookView, nullptr);
    // The steps below toggle the mode, so they depend on its being off at the start.
    ASSERT_FALSE(SONGBOOKMODE_MAINSCREEN);
    openScreenMenu();
    EXPECT_FALSE(menus_->songbookLyricSizeMenu()->menuAction()->isVisible());
    EXPECT_FALSE(menus_->songbookChordSizeMenu()->menuAction()->isVisible());
    // Sizes chosen while the mode is off change nothing.
    const double lyricBefore = SongBookView->FontSize();
    itemTagged(menus_->songbookLyricSizeMenu(), 48)->trigger();
    // The size is compared with the one read before the trigger, so the test does not depend on
    // the view's starting size.
    EXPECT_EQ(SongBookView->FontSize(), lyricBefore);

    // Idle after a song: switching the view does not start a song screen.
    SongEnded = true;
    // The item toggles the mode. SongEnded must still be true afterwards, and the book takes the
    // place of the lyrics screen.
    item("MenuSongbook")->trigger();
    EXPECT_TRUE(SONGBOOKMODE_MAINSCREEN);
    EXPECT_TRUE(SongEnded);
    EXPECT_TRUE(window_->monitor().songBookLayout()->isVisible());
    EXPECT_FALSE(window_->karaokeScreen()->isVisible());
    openScreenMenu();
    EXPECT_TRUE(item("MenuSongbook")->isChecked());
    EXPECT_TRUE(menus_->songbookLyricSizeMenu()->menuAction()->isVisible());
    EXPECT_EQ(menus_->songbookLyricSizeMenu()->title(), QStringLiteral("SongBook sizes LYRICS"));
    EXPECT_EQ(menus_->songbookChordSizeMenu()->title(), QStringLiteral("SongBook sizes CHORDS"));
    // The tag goes straight to the view as its font size, 24 for the lyrics and 20 for the chords.
    // Two different numbers show that neither menu changes the other's size.
    itemTagged(menus_->songbookLyricSizeMenu(), 24)->trigger();
    itemTagged(menus_->songbookChordSizeMenu(), 20)->trigger();
    EXPECT_EQ(SongBookView->FontSize(), 24.0);
    EXPECT_EQ(SongBookView->FontSizeChords(), 20.0);

    // During a song the book takes the song's lyrics at once.
    startDemoKar();
    play(500);
    // The book is already on when the song starts, so the first trigger turns it off and the
    // second turns it on again; both directions are thus tried during playback.
    item("MenuSongbook")->trigger();
    EXPECT_FALSE(SONGBOOKMODE_MAINSCREEN);
    EXPECT_TRUE(window_->karaokeScreen()->isVisible());
    item("MenuSongbook")->trigger();
    EXPECT_TRUE(window_->monitor().songBookLayout()->isVisible());
    EXPECT_FALSE(SongBookView->Lines().empty());
    // Changing the view must not interrupt the sound.
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    menus_->screenMenu()->hide();
}

TEST_F(MenuWindow, ToolItemsAndButtonsReachTheirWindows)
{
    QStringList calls;
    bool waitShownForDatabase = false;
    QString waitText;
    WindowCommands &cmd = GlobalWindowCommands();
    cmd.showOptionsDialog = [&] { calls << QStringLiteral("options"); };
    // The fake looks at the wait panel while it is being called. That is the only moment to see
    // it: it must be up before the database opens and gone once the item has finished.
    cmd.showDatabase = [&] {
        waitShownForDatabase = window_->overlays().waitShown();
        waitText = window_->overlays().waitText();
        calls << QStringLiteral("database");
    };
    cmd.showSongListEditor = [&](int list) { calls << QStringLiteral("songlists %1").arg(list); };
    cmd.showMultitrackTool = [&] { calls << QStringLiteral("vmk"); };
    cmd.showKaraokeEditor = [&] { calls << QStringLiteral("editor"); };
    cmd.showBackSongsWindow = [&] { calls << QStringLiteral("backsongs"); };
    cmd.showAccountWindow = [&] { calls << QStringLiteral("account"); };
    cmd.showOnlineVideoSearch = [&] { calls << QStringLiteral("videos"); };
    std::function<void()> listDone;
    // The callback is kept and not called, which holds the download open until the test ends it
    // through listDone.
    cmd.fetchOnlineVideoList = [&](const QString &filter, std::function<void()> done) {
        calls << QStringLiteral("catalogue ") + filter;
        listDone = std::move(done);
    };

    startDemoKar();
    // The next song and the list number get values that the items must change, so the later checks
    // for true and -1 cannot pass by chance. The hook may be empty, hence the test before its
    // call.
    ASSERT_TRUE(GlobalPlayerHooks().setNextSongPath);
    GlobalPlayerHooks().setNextSongPath(kar_);
    ASSERT_FALSE(NextIsStop);
    CurrentSongList = 3;

    for (const char *name : {"MenuItemOptions", "MenuItemDatabase", "MenuSongListEditor", "MenuItemVmk",
                             "MenuItemKarEditor", "MenuItemBackGroundSongs"})
        item(name)->trigger();
    // The list comes in the order of the triggers. The editor is called with -2 while
    // CurrentSongList ends at -1; these are two separate values.
    EXPECT_EQ(calls, (QStringList{"options", "database", "songlists -2", "vmk", "editor", "backsongs"}));
    EXPECT_TRUE(waitShownForDatabase);
    EXPECT_EQ(waitText, QStringLiteral("Wait :Opening Database"));
    EXPECT_FALSE(window_->overlays().waitShown());
    // The item's key opens it the same way.
    calls.clear();
    // The menu item left this flag true, so it is cleared to show that the key also brings up the
    // panel.
    waitShownForDatabase = false;
    tap(Qt::Key_D, QStringLiteral("d"), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(calls, QStringList{"database"});
    EXPECT_TRUE(waitShownForDatabase);
    EXPECT_FALSE(window_->overlays().waitShown());
    // The song-list editor opens on no list; the multitrack tool clears the next song.
    EXPECT_EQ(CurrentSongList, -1);
    EXPECT_TRUE(NextIsStop);

    calls.clear();
    // The text in the search field reaches the catalogue as its filter and appears as "catalogue
    // volare" below.
    window_->findChild<QLineEdit *>(QStringLiteral("EditSearch"))->setText(QStringLiteral("volare"));
    for (const char *name : {"ButtonMyAccount", "ButtonYTBSEARCH", "ButtonYTBLIST"}) {
        auto *b = window_->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    EXPECT_EQ(calls, (QStringList{"account", "videos", "catalogue volare"}));
    // The catalogue's wait panel stays until its download has ended.
    EXPECT_TRUE(window_->overlays().waitShown());
    EXPECT_EQ(window_->overlays().waitText(), QStringLiteral("Wait :Download on-line Yotube Songlist..."));
    // Without a stored callback nothing could close the panel, and calling an empty one would
    // throw.
    ASSERT_TRUE(listDone);
    listDone();
    EXPECT_FALSE(window_->overlays().waitShown());

    // Markers: the function-key panel in marker mode.
    menus_->ButtonMarkersClick();
    EXPECT_EQ(window_->fnPanel().mode(), 0);
    EXPECT_TRUE(window_->fnPanelWidget()->isVisible());

    // Entries nobody filled do nothing.
    cmd.showOptionsDialog = nullptr;
    // With no command there is nobody to report the end of the download, so the wait panel must
    // not come up at all, or it would stay for good.
    cmd.fetchOnlineVideoList = nullptr;
    item("MenuItemOptions")->trigger();
    window_->findChild<QPushButton *>(QStringLiteral("ButtonYTBLIST"))->click();
    EXPECT_FALSE(window_->overlays().waitShown());
}

// The editor and the events window refuse songs without timed text, with
// their message, and no window opens.
TEST_F(MenuWindow, EditorAndEventsRefuseOtherKinds)
{
    // The real editor and events windows are connected here, so the refusals come from their own
    // checks and not from fakes in the command table.
    WireKaraokeEditor(window_.get());
    CreateSongSettingsWindows(window_.get());
    auto *events = window_->findChild<QPushButton *>(QStringLiteral("ButtonEvents"));
    ASSERT_NE(events, nullptr);
    for (TMediaFileType kind : {mftPdf, mftVideo, mftTxt, mftImg, mftYTB}) {
        // Only the kind is set and no song is opened, because the decision rests on the kind
        // alone.
        CurrentMedia.tipo = kind;
        testenv::notifier().clear();
        item("MenuItemKarEditor")->trigger();
        events->click();
        // The whole list is compared, so the order counts, editor first and events second, and a
        // further message would fail too. The expected texts go through the same lookup as the
        // real ones.
        EXPECT_EQ(testenv::notifier().infos,
                  (QStringList{LngText("LngLyricsChordsEditorNotSupported",
                                       "Lyrics and Chords Editor not supported for this file"),
                               LngText("LngEventsNotSupported", "Eventi non supported for this file")}))
            << int(kind);
        EXPECT_TRUE(FormKaraokeEditor.isNull()) << int(kind);
        EXPECT_EQ(window_->findChild<TFormEvents *>(), nullptr) << int(kind);
    }
}

TEST_F(MenuWindow, LocateRevealsExistingSongFilesOnly)
{
    startDemoKar();
    auto *current = window_->findChild<QLabel *>(QStringLiteral("LabelCurrent"));
    auto *next = window_->findChild<QLabel *>(QStringLiteral("LabelNext"));
    rightClick(current);
    EXPECT_TRUE(menus_->playerMenu()->isVisible());
    menus_->playerMenu()->hide();
    item("MenuPlayerLocate")->trigger();
    // The path must be revealed in its absolute form, however the song was opened.
    EXPECT_EQ(revealed_, QStringList{QFileInfo(kar_).absoluteFilePath()});

    // The next song's file, until "STOP" clears it.
    GlobalPlayerHooks().setNextSongPath(kar_);
    rightClick(next);
    EXPECT_TRUE(menus_->nextMenu()->isVisible());
    menus_->nextMenu()->hide();
    item("MenuNextLocate")->trigger();
    // From here the count tells the result: it grows to 2 for the next song's file and must stay
    // there for each refusal that follows.
    EXPECT_EQ(revealed_.size(), 2);
    item("MenuNextStop")->trigger();
    EXPECT_TRUE(NextIsStop);
    // STOP has cleared the next song, so there is no path left to reveal.
    item("MenuNextLocate")->trigger();
    EXPECT_EQ(revealed_.size(), 2);

    // A file gone from the disk is not revealed.
    CurrentMedia.filename = kar_ + QStringLiteral(".gone");
    item("MenuPlayerLocate")->trigger();
    EXPECT_EQ(revealed_.size(), 2);
}

TEST_F(MenuWindow, OpenFileStartsTheChosenSong)
{
    kar_ = writeDemoKar();
    ASSERT_FALSE(kar_.isEmpty());
    // Cancelled, or a file that is not there: nothing starts.
    for (const QString &answer : {QString(), kar_ + QStringLiteral(".gone")}) {
        // The first answer is a null string, as from a cancelled dialog; the second names a file
        // that was never written.
        prompter_.answer = answer;
        item("MenuItemFileOpen")->trigger();
        EXPECT_TRUE(CurrentMedia.filename.isEmpty()) << answer.toStdString();
    }
    // Both attempts did open a dialog, so the empty file name above does not come from an item
    // that did nothing.
    ASSERT_EQ(prompter_.filters.size(), 2);
    EXPECT_EQ(prompter_.filters.first(), QtFileDialogFilter(OpenFileDialogFilter()));

    prompter_.answer = kar_;
    // This is the item of the karaoke panel, while the loop used the one in the File menu; both
    // have to lead to the same dialog.
    item("MenuItemOpen")->trigger();
    EXPECT_EQ(CurrentMedia.filename, kar_);
    EXPECT_EQ(CurrentMedia.tipo, mftMidi);
    play(500);
    EXPECT_GT(PlayPositionMs, 0);
}

// Another output: the song stops, the devices open again, no song is
// loaded and the choice is saved; a song then plays on the new output.
TEST_F(MenuWindow, AudioOutputSwitchOnTheEngine)
{
    startDemoKar();
    play(500);
    // The song has to be sounding first, or the later check that it no longer plays would prove
    // nothing.
    ASSERT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    QStringList order;
    AudioOutputSwitchSteps steps = menus_->audioOutputSteps();
    // The wrapper notes the name and then runs the real step. It takes any arguments, so the same
    // one fits stopSong without any and initBass with its flag. The step is copied, while the list
    // is shared by reference.
    auto record = [&order](const char *name, auto step) {
        return [&order, name, step](auto... args) {
            order << QString::fromLatin1(name);
            step(args...);
        };
    };
    // The copy keeps the two host steps as they are. They are not wrapped, so a "finish" would not
    // appear in the list.
    AudioOutputSwitchSteps recorded = steps;
    recorded.stopSong = record("stop", steps.stopSong);
    recorded.initBass = record("initBass", steps.initBass);
    recorded.loadSoundBanks = record("banks", steps.loadSoundBanks);
    recorded.clearCurrentSong = record("clear", steps.clearCurrentSong);
    recorded.resetInterface = record("reset", steps.resetInterface);
    recorded.saveOptions = record("save", steps.saveOptions);
    recorded.applyVisualOption = record("visual", steps.applyVisualOption);
    menus_->setAudioOutputSteps(recorded);

    // The outputs are listed only when their menu opens, so without this signal there would be no
    // item to trigger.
    Q_EMIT menus_->audioOutMenu()->aboutToShow();
    ASSERT_GE(menus_->audioOutMenu()->actions().size(), 2);
    itemTagged(menus_->audioOutMenu(), 0)->trigger();
    // This is the order that AudioOutputSwitchOrder checks with fakes, here with the real engine
    // behind each step.
    EXPECT_EQ(order, (QStringList{"stop", "initBass", "banks", "clear", "reset", "save", "visual"}));
    EXPECT_EQ(ID_AUDIODEVICE, 0);
    EXPECT_EQ(checkedTags(menus_->audioOutMenu()), QList<int>{0});
    EXPECT_NE(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    EXPECT_EQ(label("LabelCurrent"), QString::fromLatin1(kNoSongText));

    // The file is read back from the disk, since the option in memory would not show whether it
    // was saved.
    QFile saved(OptionsFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray bytes = saved.readAll();
    // The file may begin with the three bytes of the UTF-8 byte order mark; they are cut off
    // before the JSON is parsed.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QJsonObject options = QJsonDocument::fromJson(bytes).object();
    ASSERT_TRUE(options.contains(QStringLiteral("ID_AUDIODEVICE")));
    // The fallback is -1 because 0 is the expected value: an entry that is not a number would
    // otherwise pass as device 0.
    EXPECT_EQ(options.value(QStringLiteral("ID_AUDIODEVICE")).toInt(-1), 0);

    // The re-opened output plays the next song.
    ASSERT_TRUE(OpenSongFile(kar_, GlobalSongOpenHooks()));
    // Playing on and reading the position shows that the new output really moves the song forward,
    // not only that the file was accepted.
    play(800);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    EXPECT_GT(PlayPositionMs, 0);
}

} // namespace
