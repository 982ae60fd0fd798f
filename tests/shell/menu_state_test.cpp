// The main window's menus without widgets: what the karaoke panel's menu
// shows in each mode, the items built at start-up, the open dialog's filter
// in Qt's form, which songs the editor and the events window take, what
// "Locate file on disk" reveals, and the order of the audio-output switch.

#include "common/options.h"
#include "common/player_state.h"
#include "karaoke/widgets/karaoke_editor_opener.h"
#include "library/song_events_form.h"
#include "shell/languages/languages.h"
#include "shell/mainwindow/menu_commands.h"
#include "shell/mainwindow/menu_state.h"
#include "shell/startup/command_line.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Options, texts and start-up flags are globals, so they are set afresh before each test and the
// options and flags are put back afterwards. A test may therefore load another language or change
// KARAOKE_SIZE_MAIN without a later one seeing it.
class MenuState : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadLanguage(QStringLiteral("en"));
        SetDefaultOptions();
    }
    void TearDown() override
    {
        // A default-built CommandLine replaces the noMidi and embedded values that
        // AudioOutputSwitchOrder applies row by row.
        ApplyCommandLine(CommandLine());
        SetDefaultOptions();
    }
};

TEST_F(MenuState, KaraokePanelMenuByMode)
{
    // The rows below fill these fields by position, so a new field has to be added at the same
    // place in each row. The two optionals hold the index of the size item to check; empty means
    // that no check is given.
    struct Shown {
        bool open, audioOut, monitor, monitorChecked, saveEnabled, bookChecked, bookSizes;
        std::optional<int> size, sizeExt;
    };
    struct Row {
        const char *what;
        ScreenMenuInput in;
        Shown want;
    };
    // The input list is positional too: embedded, Save enabled, main size, monitor size, the item
    // counts of the two size menus, the monitor item's check, song-book mode. So {false, false, 3,
    // 7, 10, 10, true, false} must give checks at 3 and 7, a ticked monitor item, and a Save item
    // that shows but is disabled.
    const Row rows[] = {
        {"normal mode: files and monitor, no output choice",
         {false, true, 0, 0, 10, 10, false, false},
         {true, false, true, false, true, false, false, 0, 0}},
        {"embedded mode: output choice, no files, no monitor",
         {true, true, 2, 1, 10, 10, false, false},
         {false, true, false, false, true, false, false, 2, 1}},
        {"size 3 checks the fourth item",
         {false, false, 3, 7, 10, 10, true, false},
         {true, false, true, true, false, false, false, 3, 7}},
        {"a menu of one item keeps its checks",
         {false, false, 3, 4, 1, 0, false, false},
         {true, false, true, false, false, false, false, std::nullopt, std::nullopt}},
        {"song-book mode shows its sizes",
         {false, false, 0, 0, 10, 10, false, true},
         {true, false, true, false, false, true, true, 0, 0}},
        {"embedded song-book mode",
         {true, false, 9, 9, 10, 10, true, true},
         {false, true, false, true, false, true, true, 9, 9}},
    };
    for (const Row &r : rows) {
        const ScreenMenuState s = PopupMenuOnScreenState(r.in);
        const Shown &w = r.want;
        // One expected flag serves both Open and Save, because they come and go together. Whether
        // Save is enabled is a separate matter: in the embedded row it is hidden and still reports
        // enabled, as its input says.
        EXPECT_EQ(s.openVisible, w.open) << r.what;
        EXPECT_EQ(s.saveVisible, w.open) << r.what;
        EXPECT_EQ(s.audioOutVisible, w.audioOut) << r.what;
        EXPECT_EQ(s.monitorVisible, w.monitor) << r.what;
        EXPECT_EQ(s.monitorChecked, w.monitorChecked) << r.what;
        EXPECT_EQ(s.saveEnabled, w.saveEnabled) << r.what;
        EXPECT_EQ(s.songbookChecked, w.bookChecked) << r.what;
        EXPECT_EQ(s.songbookSizesVisible, w.bookSizes) << r.what;
        // With ten items the size is itself the index, so 9 checks the last one. In the row with
        // item counts 1 and 0, sizes 3 and 4 have no item to check and both results stay empty.
        EXPECT_EQ(s.karSizeChecked, w.size) << r.what;
        EXPECT_EQ(s.karSizeExtChecked, w.sizeExt) << r.what;
        // The captions are the same in each row, including those of the song-book size menus while
        // these are hidden.
        EXPECT_EQ(s.karSizeText, QStringLiteral("Karaoke Size")) << r.what;
        EXPECT_EQ(s.karSizeExtText, QStringLiteral("Karaoke Size (Karaoke Monitor)")) << r.what;
        EXPECT_EQ(s.songbookText, QStringLiteral("SongBook mode in main screen")) << r.what;
        EXPECT_EQ(s.songbookLyricSizeText, QStringLiteral("SongBook sizes LYRICS")) << r.what;
        EXPECT_EQ(s.songbookChordSizeText, QStringLiteral("SongBook sizes CHORDS")) << r.what;
    }
}

TEST_F(MenuState, TextsFollowTheLanguage)
{
    // This replaces the English that SetUp loaded, so a caption copied once and kept in English
    // would fail here.
    LoadLanguage(QStringLiteral("it"));
    const ScreenMenuState s = PopupMenuOnScreenState({});
    EXPECT_EQ(s.karSizeText, LngKaraokeSize);
    // The monitor's caption is the translated base text with something after it. The test fixes
    // the base and that the whole differs from English, and leaves the ending to the language.
    EXPECT_TRUE(s.karSizeExtText.startsWith(LngKaraokeSize));
    EXPECT_NE(s.karSizeExtText, QStringLiteral("Karaoke Size (Karaoke Monitor)"));
    EXPECT_EQ(s.songbookText, LngSongbookModeMainScreen);
    EXPECT_EQ(KaraokeSizeItems().front().text, LngKaraokeSizes.front());
}

TEST_F(MenuState, InputComesFromTheOptionsAndFlags)
{
    // The values differ in each pair, 4 and 6 here and 10 and 9 for the item counts, so that main
    // and monitor fields swapped by mistake are noticed.
    KARAOKE_SIZE_MAIN = 4;
    KARAOKE_SIZE_EXT = 6;
    SONGBOOKMODE_MAINSCREEN = true;
    EmbeddedMode = true;
    const ScreenMenuInput in = CurrentScreenMenuInput(true, 10, 9);
    EXPECT_TRUE(in.embedded);
    EXPECT_TRUE(in.saveEnabled);
    EXPECT_EQ(in.karaokeSizeMain, 4u);
    EXPECT_EQ(in.karaokeSizeExt, 6u);
    EXPECT_EQ(in.karSizeItemCount, 10);
    EXPECT_EQ(in.karSizeExtItemCount, 9);
    EXPECT_TRUE(in.songbookMode);
    // The test puts this flag back itself rather than leave it to the fixture.
    EmbeddedMode = false;
}

TEST_F(MenuState, ItemsBuiltAtStartUp)
{
    // The tag is the value that gets stored: in the window test, triggering tag 5 leaves
    // KARAOKE_SIZE_MAIN at 5. Tags must therefore run from 0 to 9 in the order of the texts.
    const std::vector<MenuItemSpec> sizes = KaraokeSizeItems();
    ASSERT_EQ(sizes.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sizes[static_cast<size_t>(i)].tag, i);
        EXPECT_EQ(sizes[static_cast<size_t>(i)].text, LngKaraokeSizes[static_cast<size_t>(i)]);
    }

    const std::vector<MenuItemSpec> lyric = SongbookSizeItems(kSongbookLyricSizes);
    const std::vector<MenuItemSpec> chord = SongbookSizeItems(kSongbookChordSizes);
    QStringList lyricTexts, chordTexts;
    for (const MenuItemSpec &i : lyric) {
        // Unlike the karaoke sizes, a song-book item's tag is the size and not its place in the
        // list: the item "24" has tag 24, not 4.
        EXPECT_EQ(QString::number(i.tag), i.text);
        lyricTexts << i.text;
    }
    for (const MenuItemSpec &i : chord)
        chordTexts << i.text;
    EXPECT_EQ(lyricTexts.join(' '), QStringLiteral("10 12 14 18 24 30 36 48"));
    EXPECT_EQ(chordTexts.join(' '), QStringLiteral("8 10 12 16 20 24 30 36"));

    const QStringList devices{QStringLiteral("No sound"), QStringLiteral("Default"), QStringLiteral("USB")};
    struct Row {
        int deviceId;
        int checked; // -1: none
    };
    // Device 5 is past the end of a list of three and -1 is before its start, so neither may tick
    // an item. A device that has gone must not make another one look chosen.
    for (const Row r : {Row{0, 0}, Row{2, 2}, Row{5, -1}, Row{-1, -1}}) {
        const std::vector<MenuItemSpec> items = AudioOutputItems(devices, r.deviceId);
        ASSERT_EQ(items.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            // The tag is the place in the device list, which is also the number SwitchAudioOutput
            // stores in ID_AUDIODEVICE.
            EXPECT_EQ(items[static_cast<size_t>(i)].tag, i);
            EXPECT_EQ(items[static_cast<size_t>(i)].text, devices[i]);
            EXPECT_EQ(items[static_cast<size_t>(i)].checked, i == r.checked) << r.deviceId << " " << i;
        }
    }
}

TEST_F(MenuState, ToolsMenuMonitorCheckOnlyOnceTheMonitorExists)
{
    // While the first argument is false the second makes no difference, and the result is empty
    // instead of false. The caller can thus tell "set no check" from "uncheck".
    EXPECT_EQ(ToolsMenuMonitorCheck(false, false), std::nullopt);
    EXPECT_EQ(ToolsMenuMonitorCheck(false, true), std::nullopt);
    // An empty optional does not compare equal to false, so this passes only if the result really
    // holds a value.
    EXPECT_EQ(ToolsMenuMonitorCheck(true, false), false);
    EXPECT_EQ(ToolsMenuMonitorCheck(true, true), true);
}

// Qt's dialog reads the patterns from the entry's last parentheses, split at
// blanks; names on Linux keep their case.
TEST_F(MenuState, OpenDialogFilterInQtForm)
{
    const QString filter = QtFileDialogFilter(OpenFileDialogFilter());
    const QStringList entries = filter.split(QStringLiteral(";;"));
    ASSERT_EQ(entries.size(), 4);
    // The lower-case patterns come first and then the same ones in capitals. A name in mixed case,
    // such as "Song.Kar", matches neither spelling.
    EXPECT_EQ(entries[1], QStringLiteral("Files midi (*.mid *.kar *.MID *.KAR)"));
    EXPECT_EQ(entries[2], QStringLiteral("Files audio (*.mp3 *.wav *.vmk *.MP3 *.WAV *.VMK)"));
    EXPECT_EQ(entries[3], QStringLiteral("Files video (*.mp4 *.MP4)"));
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("Supported Files (*.mid *.kar *.mp3")));

    // The first group is greedy, so the second one catches only the last pair of parentheses, even
    // if the entry's name had a pair of its own.
    const QRegularExpression qtEntry(QStringLiteral("^(.*)\\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = qtEntry.match(entries[0]);
    ASSERT_TRUE(m.hasMatch());
    const QStringList patterns = m.captured(2).split(' ', Qt::SkipEmptyParts);
    // With each extension in two spellings, 28 patterns mean 14 extensions; a new file type raises
    // the number by two.
    EXPECT_EQ(patterns.size(), 28);
    struct Row {
        const char *name;
        bool shown;
    };
    const Row rows[] = {{"song.kar", true},      {"SONG.KAR", true}, {"clip.mp4", true},
                        {"list.ytb", true},      {"pic.jpeg", true}, {"notes.doc", false},
                        {"song.kar.bak", false}, {"Book.PDF", true}, {"track.VMK", true},
                        {"a b.wav", true}};
    for (const Row &r : rows) {
        bool shown = false;
        // One matching pattern is enough. The expression made from a wildcard is anchored at both
        // ends, which is why "*.kar" leaves "song.kar.bak" out, and the blank in "a b.wav" does no
        // harm because only the pattern list is split at blanks.
        for (const QString &p : patterns)
            shown = shown || QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
                                 .match(QString::fromLatin1(r.name))
                                 .hasMatch();
        EXPECT_EQ(shown, r.shown) << r.name;
    }
}

TEST_F(MenuState, FilterTranslationEdgeCases)
{
    struct Row {
        const char *bar;
        const char *qt;
    };
    // Patterns already in the name are dropped, and "*.kar; ;*.KAR" shrinks to one pair because
    // blanks and duplicates are skipped. An entry whose name is only its patterns gets no leading
    // blank. "Nothing|;" has no pattern and "Left over" has no second half, so both vanish while
    // their neighbours stay.
    const Row rows[] = {
        {"Songs|*.KAR", "Songs (*.kar *.KAR)"},       {"Songs (*.kar)|*.kar; ;*.KAR", "Songs (*.kar *.KAR)"},
        {"(*.mid)|*.MID", "(*.mid *.MID)"},           {"Nothing|;|Midi|*.mid", "Midi (*.mid *.MID)"},
        {"Odd|*.mid|Left over", "Odd (*.mid *.MID)"}, {"", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(QtFileDialogFilter(QString::fromUtf8(r.bar)), QString::fromUtf8(r.qt)) << r.bar;
}

// Events and the editor take MIDI, audio and multitrack songs; every other
// kind gets its "not supported" message.
TEST_F(MenuState, EditorAndEventsTakeOnlySongsWithTimedText)
{
    struct Row {
        TMediaFileType kind;
        bool supported;
    };
    const Row rows[] = {{mftMidi, true},  {mftAudio, true}, {mftVMK, true},    {mftPdf, false},
                        {mftTxt, false},  {mftImg, false},  {mftVideo, false}, {mftYTB, false},
                        {mftYTBS, false}, {mftYTBC, false}, {mftnone, false}};
    // Both functions are held to the same column, so the editor and the events window cannot come
    // to differ about a kind unnoticed; mftnone is refused as well.
    for (const Row &r : rows) {
        EXPECT_EQ(KaraokeEditorSupported(r.kind), r.supported) << int(r.kind);
        EXPECT_EQ(SongEventsSupported(r.kind), r.supported) << int(r.kind);
    }
}

TEST_F(MenuState, LocateRevealsOnlyExistingFiles)
{
    const QString home = testenv::emptyHomeFolder(QStringLiteral("locate"));
    // The comma, the blank and the accented letter are there on purpose: each has to survive the
    // way into a file URI and back.
    const QString file = home + QStringLiteral("/Canzone, live é.kar");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    EXPECT_EQ(LocateTarget(QString()), std::nullopt);
    EXPECT_EQ(LocateTarget(home + QStringLiteral("/missing.kar")), std::nullopt);
    // The folder exists, but it is not a file, so it is refused like a missing path.
    EXPECT_EQ(LocateTarget(home), std::nullopt);
    EXPECT_EQ(LocateTarget(file), file);
    // A relative path comes back absolute, since the file URI built from it needs the full path.
    const QString relative = QDir::current().relativeFilePath(file);
    EXPECT_EQ(LocateTarget(relative), file);

    const QStringList args = FileManagerShowItemsArguments(file);
    ASSERT_EQ(args.size(), 9);
    EXPECT_TRUE(args.contains(QStringLiteral("--dest=org.freedesktop.FileManager1")));
    EXPECT_TRUE(args.contains(QStringLiteral("org.freedesktop.FileManager1.ShowItems")));
    // The URI array is looked up by its fixed place, the last but one of the nine arguments; the
    // startup id that ShowItems takes as its second parameter follows it.
    const QString uriArg = args.at(7);
    ASSERT_TRUE(uriArg.startsWith(QStringLiteral("array:string:file:///")));
    const QString uri = uriArg.mid(QStringLiteral("array:string:").size());
    // dbus-send splits arrays at commas: none may be left in the one URI.
    EXPECT_FALSE(uri.contains(','));
    EXPECT_FALSE(uri.contains(' '));
    // toLocalFile undoes the percent-encoding, so the equality proves that no character of the
    // name was lost.
    EXPECT_EQ(QUrl(uri).toLocalFile(), file);
    EXPECT_EQ(args.last(), QStringLiteral("string:"));
}

// The switch's steps in their order, by the host connection and NoMidiMode.
TEST_F(MenuState, AudioOutputSwitchOrder)
{
    struct Row {
        const char *what;
        int tag;
        bool connected;
        bool noMidi;
        const char *steps;
    };
    const Row rows[] = {
        {"a device", 2, false, false, "stop initBass(1) banks clear reset(0) save visual(1)"},
        {"the no-sound device, host connected", 0, true, false,
         "finish stop initBass(1) banks clear reset(0) save visual(1)"},
        {"without the built-in banks", 1, true, true,
         "finish stop initBass(1) clear reset(0) save visual(1)"},
        {"the parent item", -1, true, false, ""},
    };
    for (const Row &r : rows) {
        // No row chooses 7, so a switch that sets the option too late, or sets it for the parent
        // item, shows up.
        ID_AUDIODEVICE = 7;
        CommandLine line;
        line.noMidi = r.noMidi;
        line.embedded = r.noMidi;
        ApplyCommandLine(line);
        QStringList done;
        // The steps write into the list of this row, which is read right after the call, so
        // SwitchAudioOutput has to run them before it returns.
        AudioOutputSwitchSteps s;
        // The question itself is not recorded. Only its answer shows: "finish" leads the list in
        // the connected rows, except for the parent item, where nothing runs at all.
        s.hostConnected = [&] { return r.connected; };
        s.sendHostFinish = [&] { done << QStringLiteral("finish"); };
        s.stopSong = [&] { done << QStringLiteral("stop"); };
        // The flag is printed as a number, so "initBass(1)" in the table stands for a call with
        // true.
        s.initBass = [&](bool re) {
            // The devices open with the new choice already made.
            EXPECT_EQ(ID_AUDIODEVICE, r.tag) << r.what;
            done << QStringLiteral("initBass(%1)").arg(re);
        };
        s.loadSoundBanks = [&] { done << QStringLiteral("banks"); };
        s.clearCurrentSong = [&] { done << QStringLiteral("clear"); };
        s.resetInterface = [&](bool keep) { done << QStringLiteral("reset(%1)").arg(keep); };
        s.saveOptions = [&] {
            // The option must hold the new device by now, or the old choice would be written to
            // disk.
            EXPECT_EQ(ID_AUDIODEVICE, r.tag) << r.what;
            done << QStringLiteral("save");
        };
        s.applyVisualOption = [&](bool keep) { done << QStringLiteral("visual(%1)").arg(keep); };
        EXPECT_EQ(SwitchAudioOutput(r.tag, s), r.tag >= 0) << r.what;
        EXPECT_EQ(done.join(' '), QString::fromLatin1(r.steps)) << r.what;
        if (r.tag < 0) {
            EXPECT_EQ(ID_AUDIODEVICE, 7) << r.what;
        }
    }
    // Steps left empty are skipped.
    EXPECT_TRUE(SwitchAudioOutput(1, AudioOutputSwitchSteps()));
    // Calling an empty std::function throws, so each step, the host question included, has to be
    // tested before its call. The choice is stored even when no step is filled.
    EXPECT_EQ(ID_AUDIODEVICE, 1);
}

} // namespace
