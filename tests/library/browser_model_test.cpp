// The file browser's model: listing, navigation, marks, reopening, the
// select button by purpose, "Add to F10" and the key table.

#include "common/paths.h"
#include "common/player_state.h"
#include "library/browser/browser_model.h"
#include "library/quick_lists.h"
#include "library/songlist_view.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "scripted_prompter.h"

namespace {

// Exercises BrowserModel on a real folder tree in a temporary directory. The fixture resets the
// global browser and player state, empties the notifier and installs a scripted prompter before it
// builds the tree. A test then sets a path, opens the model for a purpose, clicks or navigates,
// and checks the rows, the marks, the returned action and globals such as PickedFileName or
// F10List. The tests after those need no model: they check the key table, the captions and looks
// by purpose, and the drive list.
void touch(const QString &path)
{
    // Makes the parent folders as well, so a test can name a file in a folder that does not exist
    // yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Gives the titles in row order, folders included, so a comparison checks the sorting as well as
// the content.
QStringList titles(const BrowserModel &m)
{
    QStringList out;
    for (const TbrowserElement &e : m.rows())
        out << e.title;
    return out;
}

QStringList marked(const BrowserModel &m)
{
    QStringList out;
    for (const TbrowserElement &e : m.rows())
        if (e.isSelected)
            out << e.title;
    return out;
}

// The match is exact, case included, and the first one wins. A title that is not listed gives -1,
// which the reopening test uses to show that a new file is absent.
int rowOf(const BrowserModel &m, const QString &title)
{
    for (int i = 0; i < m.rowCount(); ++i)
        if (m.rows()[static_cast<std::size_t>(i)].title == title)
            return i;
    return -1;
}

class BrowserModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Browser and player state are globals shared by the tests of this program, so leftovers
        // of an earlier test would change what an opening does.
        ResetBrowserState();
        ResetPlayerState();
        testenv::notifier().clear();
        SetPrompter(&prompter);
        root = dir.path();
        QDir().mkpath(root + "/music/Zeta");
        QDir().mkpath(root + "/music/alpha");
        QDir().mkpath(root + "/Beta");
        // The folder named "empty" holds a subfolder but no file, so its listing has a row and
        // still counts as having no compatible files.
        QDir().mkpath(root + "/empty/only");
        // Upper and lower case are mixed in names and extensions so that sorting and the file
        // filter have to ignore case. The .doc file belongs in none of the listings checked below.
        touch(root + "/music/b song.MP3");
        touch(root + "/music/A song.kar");
        touch(root + "/music/notes.doc");
        touch(root + "/music/cover.jpg");
        touch(root + "/music/words.txt");
    }
    void TearDown() override
    {
        // The global prompter points at a fixture member and must be dropped before that member is
        // destroyed.
        SetPrompter(nullptr);
        ResetBrowserState();
    }
    QTemporaryDir dir;
    QString root;
    ScriptedPrompter prompter;
};

} // namespace

TEST(BrowserPaths, ParentComesFromQDirAndTheRootIsItsOwnParent)
{
    struct Case {
        const char *path;
        const char *parent;
        const char *left;
    } cases[] = {
        {"/music", "/", "music"},
        {"/", "/", ""},
        {"/music/", "/", "music"},
        {"/a/b/c", "/a/b", "c"},
    };
    for (const Case &c : cases) {
        // A value the function could not return shows that it writes the name in each case, even
        // the empty one at the root.
        QString left = QStringLiteral("unset");
        EXPECT_EQ(BrowserParentPath(QString::fromLatin1(c.path), &left), QString::fromLatin1(c.parent))
            << c.path;
        EXPECT_EQ(left, QString::fromLatin1(c.left)) << c.path;
    }
}

TEST_F(BrowserModelTest, ParentListsTheFolderWithTheFolderLeftSelected)
{
    BrowserModel m;
    m.setPath(root + "/music");
    m.open(BrowserPurposes::ImportSongs);
    ASSERT_EQ(m.path(), QDir::cleanPath(root + "/music"));
    m.goParent();
    EXPECT_EQ(m.path(), QDir::cleanPath(root));
    EXPECT_EQ(titles(m), (QStringList{"Beta", "empty", "music"}));
    // Going up puts the current row on the folder just left, here row 2 of Beta, empty, music.
    EXPECT_EQ(m.currentRow(), rowOf(m, "music"));
}

TEST_F(BrowserModelTest, ListingShowsFoldersFirstThenTheFilesOfThePurpose)
{
    BrowserModel m;
    m.setPath(root + "/music");
    m.open(BrowserPurposes::ImportSongs);
    // Case is ignored within each group: alpha comes before Zeta and "A song.kar" before "b
    // song.MP3". notes.doc is left out.
    EXPECT_EQ(titles(m),
              (QStringList{"alpha", "Zeta", "A song.kar", "b song.MP3", "cover.jpg", "words.txt"}));
    // Folders are not counted: six rows, four files.
    EXPECT_EQ(m.fileCount(), 4);
    EXPECT_EQ(m.infoText(), "Found : 4 media files");
    EXPECT_EQ(m.infoColour(), 0xFFFFFFFFu);
    EXPECT_EQ(m.currentRow(), 0);

    m.close();
    m.open(BrowserPurposes::SideFile);
    EXPECT_EQ(titles(m), (QStringList{"alpha", "Zeta", "cover.jpg", "words.txt"}));
    EXPECT_EQ(m.rows()[2].fontcolor, 0xFF2F4F4Fu);
    EXPECT_EQ(m.rows()[3].imagetype, TimageBrowser::ibTxt);

    // Listing another folder keeps the purpose of the opening. The subfolder is shown, yet the
    // text speaks of files and finds none.
    m.list(root + "/empty");
    EXPECT_EQ(m.infoText(), "No compatible files Found!");
    EXPECT_EQ(m.infoColour(), 0xFFFFD700u);
}

TEST_F(BrowserModelTest, MissingFolderKeepsTheListingAndSaysSo)
{
    BrowserModel m;
    m.setPath(root + "/music");
    m.open(BrowserPurposes::ImportSongs);
    const QStringList before = titles(m);
    // A failed listing returns false and leaves rows and path alone, so the user stays in a folder
    // that exists.
    EXPECT_FALSE(m.list(root + "/gone"));
    EXPECT_EQ(titles(m), before);
    EXPECT_EQ(m.path(), QDir::cleanPath(root + "/music"));
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_EQ(testenv::notifier().infos[0], "Directory \"" + root + "/gone\" doesn 't exist");

    // A folder row that vanished after the listing.
    QDir(root + "/music/alpha").removeRecursively();
    // The row is still in the listing although its folder is gone, so the click has to look at the
    // disk again before it navigates.
    const BrowserRowAction a = m.clickRow(rowOf(m, "alpha"));
    EXPECT_EQ(a.kind, BrowserRowAction::FolderMissing);
    EXPECT_EQ(testenv::notifier().infos.last(), "Folder doesn't exist");
}

TEST_F(BrowserModelTest, RangeMarksSkipFoldersAndFolderClicksNeitherOpenNorMark)
{
    BrowserModel m;
    m.setPath(root + "/music");
    m.open(BrowserPurposes::ImportSongs);
    // Ctrl+click on the last file, then Shift+click on the first row (a folder).
    m.cellClick(rowOf(m, "words.txt"), true, false);
    EXPECT_TRUE(m.selectionMode());
    EXPECT_TRUE(m.addF10Shown());
    EXPECT_EQ(m.selectCaption(), "Import in Database");
    // The range runs upwards from row 5 to row 0. Rows 0 and 1 are folders and get no mark, which
    // leaves four files.
    m.cellClick(0, false, true);
    EXPECT_EQ(marked(m), (QStringList{"A song.kar", "b song.MP3", "cover.jpg", "words.txt"}));
    EXPECT_EQ(m.selectedCount(), 4);

    // A folder click in selection mode: nothing opens, nothing is marked.
    const QString path = m.path();
    m.cellClick(rowOf(m, "Zeta"), false, false);
    EXPECT_EQ(m.path(), path);
    EXPECT_EQ(m.selectedCount(), 4);
    EXPECT_EQ(m.cellDoubleClick(rowOf(m, "Zeta")).kind, BrowserRowAction::None);
    EXPECT_EQ(m.path(), path);

    // A plain click toggles one file; leaving selection mode clears all.
    m.cellClick(rowOf(m, "cover.jpg"), false, false);
    // One of the four marks was toggled off. In selection mode the marked files are the ones to
    // import, hence 3 here as well.
    EXPECT_EQ(m.selectedCount(), 3);
    EXPECT_EQ(m.filesToImport().size(), 3);
    m.toggleSelectionMode();
    EXPECT_EQ(m.selectedCount(), 0);
    // Leaving the mode also forgets the anchor, so a later Shift+click cannot start from an old
    // row.
    EXPECT_EQ(m.anchorRow(), -1);
    EXPECT_EQ(m.selectCaption(), "Import all in Database");
    // With the mode off the import takes the whole folder again, 4 files, as the caption says.
    EXPECT_EQ(m.filesToImport().size(), 4);
}

TEST_F(BrowserModelTest, SelectAllAndNone)
{
    BrowserModel m;
    m.setPath(root + "/empty");
    m.open(BrowserPurposes::ImportSongs);
    // A folder row alone is not enough: the call fails, says so and must not leave an empty
    // selection mode behind.
    EXPECT_FALSE(m.selectAll());
    EXPECT_FALSE(m.selectionMode());
    // value(0) gives an empty string when no message came, so a missing one fails the comparison
    // instead of indexing past the end.
    EXPECT_EQ(testenv::notifier().infos.value(0), "No compatible files in this folder");

    m.list(root + "/music");
    EXPECT_TRUE(m.selectAll());
    EXPECT_TRUE(m.selectionMode());
    EXPECT_EQ(marked(m).size(), 4);
    // The list scrolls to the first file, row 2, since the two folders above it cannot be marked.
    EXPECT_EQ(m.topRow(), rowOf(m, "A song.kar"));
    m.selectNone();
    EXPECT_FALSE(m.selectionMode());
    EXPECT_EQ(m.selectedCount(), 0);

    // Purposes without marks offer neither; a later purpose-0 opening does.
    m.close();
    m.open(BrowserPurposes::Picture);
    EXPECT_FALSE(m.menuState().selectAll);
    EXPECT_FALSE(m.selectAll());
    m.close();
    m.open(BrowserPurposes::ImportSongs);
    EXPECT_TRUE(m.menuState().selectAll);
}

TEST_F(BrowserModelTest, PlayReopeningKeepsListingMarksAndCurrentRow)
{
    BrowserModel m;
    m.setPath(root);
    m.open(BrowserPurposes::PlayFile);
    m.list(root + "/music");
    m.cellClick(rowOf(m, "cover.jpg"), true, false);
    m.close();
    // Written after the closing, so its presence or absence in the rows tells whether the next
    // opening read the folder again.
    touch(root + "/music/new.kar");

    // open returns false when it kept the earlier listing and true when it read the folder.
    EXPECT_FALSE(m.open(BrowserPurposes::PlayFile));
    EXPECT_EQ(rowOf(m, "new.kar"), -1);
    EXPECT_EQ(marked(m), QStringList{"cover.jpg"});
    EXPECT_EQ(m.currentRow(), rowOf(m, "cover.jpg"));
    // The global follows the opening: set while the browser is open for playing, cleared by close.
    EXPECT_TRUE(BrowserIosMode);
    m.close();
    EXPECT_FALSE(BrowserIosMode);

    // An import opening in between lists again, and so does the next play opening.
    EXPECT_TRUE(m.open(BrowserPurposes::ImportSongs));
    EXPECT_GE(rowOf(m, "new.kar"), 0);
    m.close();
    touch(root + "/music/newer.kar");
    // Play follows play in the first reopening but an import opening here, so the kept listing no
    // longer applies and newer.kar shows up.
    EXPECT_TRUE(m.open(BrowserPurposes::PlayFile));
    EXPECT_GE(rowOf(m, "newer.kar"), 0);
}

TEST_F(BrowserModelTest, OpeningARowByPurpose)
{
    touch(root + "/music/track.cdg");
    touch(root + "/music/track.MP3");
    touch(root + "/music/lone.cdg");
    BrowserModel m;
    m.setPath(root + "/music");

    m.open(BrowserPurposes::PlayFile);
    BrowserRowAction a = m.clickRow(rowOf(m, "b song.MP3"));
    EXPECT_EQ(a.kind, BrowserRowAction::Play);
    EXPECT_EQ(a.path, QDir::cleanPath(root + "/music/b song.MP3"));
    // A .cdg plays the MP3 beside it in any case, else the name with ".Mp3".
    EXPECT_EQ(BrowserPlayablePath(root + "/music/track.cdg"), root + "/music/track.MP3");
    EXPECT_EQ(BrowserPlayablePath(root + "/music/lone.CDG"), root + "/music/lone.Mp3");
    m.close();

    // Import: a file row does nothing; a folder row lists it.
    m.open(BrowserPurposes::ImportSongs);
    EXPECT_EQ(m.clickRow(rowOf(m, "A song.kar")).kind, BrowserRowAction::None);
    m.close();

    // A side file: the pick is the file; the playing song's side file is untouched.
    SongExtraFile = QStringLiteral("/songs/keep.txt");
    m.open(BrowserPurposes::SideFile);
    a = m.clickRow(rowOf(m, "words.txt"));
    EXPECT_EQ(a.kind, BrowserRowAction::Pick);
    EXPECT_EQ(PickedFileName, QDir::cleanPath(root + "/music/words.txt"));
    EXPECT_EQ(SongExtraFile, "/songs/keep.txt");
    m.close();
    // The next opening starts without the earlier pick.
    m.open(BrowserPurposes::MultitrackMainTrack);
    EXPECT_TRUE(PickedFileName.isEmpty());
    // Entering a folder is done inside the model, so the caller gets None and has nothing more to
    // do; the path below shows the move.
    EXPECT_EQ(m.clickRow(rowOf(m, "alpha")).kind, BrowserRowAction::None);
    EXPECT_EQ(m.path(), QDir::cleanPath(root + "/music/alpha"));
}

TEST_F(BrowserModelTest, SelectButtonByPurpose)
{
    BrowserModel m;
    m.setPath(root + "/music");
    m.open(BrowserPurposes::OrphanSearchFolder);
    BrowserRowAction a = m.selectButton();
    EXPECT_EQ(a.kind, BrowserRowAction::Folder);
    // This purpose fills two globals: its own folder and the general PickedFolder.
    EXPECT_EQ(OrphanFolder, QDir::cleanPath(root + "/music"));
    EXPECT_EQ(PickedFolder, OrphanFolder);
    m.close();

    m.open(BrowserPurposes::ImportSettingsFrom);
    // Opening clears the folder picked for the earlier purpose, so a refused selection cannot pass
    // on an old one.
    EXPECT_TRUE(PickedFolder.isEmpty());
    EXPECT_EQ(m.selectButton().kind, BrowserRowAction::None);
    EXPECT_EQ(testenv::notifier().infos.value(0), "Select a valid /VONLIRA.VLS");
    // The name is accepted in lower case although the message spells it in capitals.
    QDir().mkpath(root + "/music/vonlira.vls");
    m.list(root + "/music/vonlira.vls");
    EXPECT_EQ(m.selectButton().kind, BrowserRowAction::Folder);
    m.close();

    m.open(BrowserPurposes::ImportSongs);
    m.list(root + "/music");
    a = m.selectButton();
    EXPECT_EQ(a.kind, BrowserRowAction::Import);
    // Nothing is marked, so the button takes the four files of the folder. The vonlira.vls folder
    // made above is not among them.
    EXPECT_EQ(a.files.size(), 4);
    m.list(root + "/empty");
    // A folder without files gives no import action at all, rather than an import with an empty
    // list.
    EXPECT_EQ(m.selectButton().kind, BrowserRowAction::None);
}

TEST_F(BrowserModelTest, AddToF10StoresFullPaths)
{
    SetupDataPaths(false);
    ASSERT_TRUE(CreateDataFolders(false));
    // The list is a global, so it has to start empty for the sizes below to hold.
    F10List.clear();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    touch(docs + "/songs/one.kar");
    touch(docs + "/songs/two.kar");
    BrowserModel m;
    m.setPath(docs + "/songs");
    m.open(BrowserPurposes::ImportSongs);

    // Starts at -1 so that the 0 below proves the callback ran.
    int added = -1;
    // With nothing marked the callback gets 0 at once and the user is not asked.
    m.addMarkedToF10([&](int n) { added = n; });
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(prompter.questions.isEmpty());

    prompter.nextAnswer = true;
    m.cellClick(rowOf(m, "one.kar"), true, false);
    m.addMarkedToF10([&](int n) { added = n; });
    EXPECT_EQ(added, 1);
    EXPECT_EQ(prompter.questions.value(0), "Add to F10 the file/s? (1)");
    ASSERT_EQ(F10List.size(), 1);
    EXPECT_EQ(F10List[0].filename, QDir::cleanPath(docs + "/songs/one.kar"));
    // A single added file brings no message, while two further down do.
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    // Marks are cleared after adding, so pressing the button again does not add the same files.
    EXPECT_EQ(m.selectedCount(), 0);

    EXPECT_TRUE(m.selectAll());
    m.addMarkedToF10([&](int n) { added = n; });
    // one.kar is added a second time: this list accepts repeats, so 1 + 2 gives the three entries
    // read back below.
    EXPECT_EQ(added, 2);
    EXPECT_EQ(testenv::notifier().infos.value(0), "2 files added to F10");
    F10List.clear();
    // The list in memory was emptied first, so the entries can come just from the file that adding
    // wrote.
    ASSERT_TRUE(ReadF10ListFile(F10IniFile, false));
    ASSERT_EQ(F10List.size(), 3);
    EXPECT_EQ(F10List[2].filename, QDir::cleanPath(docs + "/songs/two.kar"));
    F10List.clear();
    // These folders lie outside the temporary directory of the fixture and have to be removed by
    // hand.
    QDir(docs + "/songs").removeRecursively();
    QDir(DataFolder).removeRecursively();
}

TEST_F(BrowserModelTest, LetterJumpAndSelFilename)
{
    BrowserModel m;
    m.setPath(root + "/music");
    m.open(BrowserPurposes::PlayFile);
    // The search starts below the current row, here row 0, and ignores case.
    m.letterJump(QChar('c'));
    EXPECT_EQ(m.currentRow(), rowOf(m, "cover.jpg"));
    EXPECT_EQ(m.topRow(), m.currentRow());
    // From cover.jpg the search wraps to the top.
    m.letterJump(QChar('a'));
    EXPECT_EQ(m.currentRow(), rowOf(m, "alpha"));
    // The same letter moves on to the next match instead of staying: past Zeta to "A song.kar" in
    // row 2.
    m.letterJump(QChar('a'));
    EXPECT_EQ(m.currentRow(), rowOf(m, "A song.kar"));

    // Takes a full path, not a title, and marks the file as a Ctrl+click would: selection mode
    // goes on and the row becomes current.
    m.selFilename(QDir::cleanPath(root + "/music/b song.MP3"));
    EXPECT_TRUE(m.selectionMode());
    EXPECT_EQ(marked(m), QStringList{"b song.MP3"});
    EXPECT_EQ(m.currentRow(), rowOf(m, "b song.MP3"));
}

TEST(BrowserKeys, KeyTable)
{
    // The same bit values as Qt's keyboard modifiers, written as numbers because the function
    // takes plain ints.
    const int ctrl = 0x04000000, shift = 0x02000000, alt = 0x08000000;
    // Ctrl with a letter that has no command is Consumed, so it neither jumps nor goes further,
    // while Ctrl+Shift and Alt give None. Shift still allows a letter jump but blocks the 0x20
    // key. The extra 0x20000000 bit beside Ctrl makes no difference.
    struct Case {
        int key;
        int mods;
        const char *text;
        BrowserKey want;
    } cases[] = {
        {0x20, 0, " ", BrowserKey::Book},
        {0x01000000, 0, "", BrowserKey::StopSong},
        {0x01000011, 0, "", BrowserKey::ClearNext},
        {0x01000004, 0, "\r", BrowserKey::OpenCurrent},
        {0x01000003, 0, "", BrowserKey::FocusSearch},
        {0x01000003, ctrl, "", BrowserKey::Parent},
        {0x01000004, ctrl, "", BrowserKey::StartSelected},
        {0x01000005, ctrl | 0x20000000, "", BrowserKey::StartSelected},
        {'A', ctrl, "", BrowserKey::SelectAll},
        {'N', ctrl, "", BrowserKey::SelectNone},
        {'H', ctrl, "", BrowserKey::MixCycle},
        {'Q', ctrl, "", BrowserKey::MixFadeNext},
        {'Y', ctrl, "", BrowserKey::MixCrossNext},
        {'Z', ctrl, "", BrowserKey::Consumed},
        {'K', 0, "k", BrowserKey::LetterJump},
        {'K', shift, "K", BrowserKey::LetterJump},
        {'7', 0, "7", BrowserKey::LetterJump},
        {'K', alt, "k", BrowserKey::None},
        {'A', ctrl | shift, "", BrowserKey::None},
        {0x20, shift, " ", BrowserKey::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BrowserKeyFor(c.key, c.mods, QString::fromLatin1(c.text)), c.want)
            << std::hex << c.key << " " << c.mods;
}

TEST(BrowserPurposeTable, CaptionsAndRowLooks)
{
    // The numbers skip 4 and 8, which are not purposes; the checks after the loop hold that.
    struct Case {
        int purpose;
        const char *select;
        const char *home;
        bool search;
    } cases[] = {
        {0, "Import all in Database", "Music folder", true},
        {1, "Import all in Database", "Music folder", true},
        {2, "Select this folder", "Gallery folder", false},
        {3, "Select", "Gallery folder", true},
        {5, "Select this folder", "Documents Folder", false},
        {6, "Select this folder", "Documents Folder", false},
        {7, "Select", "Gallery folder", true},
        {9, "Select this folder", "Gallery folder", false},
        {10, "Select", "Gallery folder", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BrowserSelectCaption(c.purpose, false), QString::fromLatin1(c.select)) << c.purpose;
        EXPECT_EQ(BrowserHomeCaption(c.purpose), QString::fromLatin1(c.home)) << c.purpose;
        EXPECT_EQ(BrowserPurposeFor(c.purpose).searchBar, c.search) << c.purpose;
    }
    // The second argument stands for selection mode, where the caption loses its "all".
    EXPECT_EQ(BrowserSelectCaption(0, true), "Import in Database");
    EXPECT_FALSE(IsBrowserPurpose(4));
    EXPECT_FALSE(IsBrowserPurpose(8));

    EXPECT_EQ(BrowserRowLookFor(0, "x.PDF", false).picture, TimageBrowser::ibPdf);
    // The same .kar name gets a plain picture for purpose 0 and a playable one for purpose 1, so
    // the look depends on purpose and extension together.
    EXPECT_EQ(BrowserRowLookFor(0, "x.kar", false).picture, TimageBrowser::ibFile);
    EXPECT_EQ(BrowserRowLookFor(1, "x.kar", false).picture, TimageBrowser::ibFilePlayable);
    EXPECT_EQ(BrowserRowLookFor(1, "x.kar", false).textColour, 0xFF8B0000u);
    // The mixed-case extension checks that the lookup ignores case.
    EXPECT_EQ(BrowserRowLookFor(0, "x.Mp4", false).picture, TimageBrowser::ibVideo);
    EXPECT_EQ(BrowserRowLookFor(0, "x.lrc", false).picture, TimageBrowser::ibCdgLrc);
    EXPECT_EQ(BrowserRowLookFor(2, "x.png", false).textColour, 0xFF808080u);
    EXPECT_EQ(BrowserRowLookFor(7, "x.jpeg", false).picture, TimageBrowser::ibImg);
    EXPECT_EQ(BrowserRowLookFor(10, "x.wav", false).picture, TimageBrowser::ibFilePlayable);
    // The last argument says the row is a folder; it decides the look before the name is
    // considered.
    EXPECT_EQ(BrowserRowLookFor(3, "folder", true).textColour, 0xFF000000u);
    EXPECT_EQ(BrowserRowLookFor(3, "folder", true).picture, TimageBrowser::ibFolder);
    EXPECT_EQ(BrowserRowHeight(1), 34);
    EXPECT_EQ(BrowserFontSize(2), 18);
    EXPECT_DOUBLE_EQ(BrowserToolBarScale(4), 1.5);
    EXPECT_DOUBLE_EQ(BrowserToolBarScale(7), 0.0);
}

TEST(BrowserPurposeTable, ExportedSettingsFolderAndPseudoFileSystems)
{
    // The name must match a whole path component in any case, either the last one or one further
    // up. VONLIRA.VLS.old merely begins with it and is refused.
    EXPECT_TRUE(IsExportedSettingsFolder("/backup/VONLIRA.VLS"));
    EXPECT_TRUE(IsExportedSettingsFolder("/backup/vonlira.vls/sub"));
    EXPECT_FALSE(IsExportedSettingsFolder("/backup/VONLIRA.VLS.old"));
    EXPECT_FALSE(IsExportedSettingsFolder("/backup"));
    for (const char *t : {"proc", "sysfs", "tmpfs", "squashfs", "devtmpfs"})
        EXPECT_TRUE(IsPseudoFileSystem(t)) << t;
    for (const char *t : {"ext4", "btrfs", "vfat", "xfs", "ntfs3"})
        EXPECT_FALSE(IsPseudoFileSystem(t)) << t;
    const QList<BrowserDrive> drives = BrowserDrives();
    // The root and the home folder come first, in this order, on any machine. What follows depends
    // on the mounts, so those entries are just checked for not being system paths.
    ASSERT_GE(drives.size(), 2);
    EXPECT_EQ(drives[0].path, "/");
    EXPECT_EQ(drives[1].path, QDir::cleanPath(QDir::homePath()));
    for (const BrowserDrive &d : drives)
        EXPECT_FALSE(d.path.startsWith("/proc") || d.path.startsWith("/sys")) << d.path.toStdString();
}
