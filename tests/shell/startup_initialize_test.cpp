// The start-up initialisation in a private HOME: folders, files, the order of
// its steps and their log lines, the embedded and no-banks variants, and the
// steps that stop start-up.

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "engine/routing/audio_routing.h"
#include "library/play_history.h"
#include "library/song_database.h"
#include "shell/startup/command_line.h"
#include "shell/startup/startup.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Log lines and hook calls go into this one list, which is what lets the tests check the order
// between the two.
QStringList g_trace;

void recordLog(const QString &line)
{
    g_trace << line;
}

// Runs the real start-up against an empty documents folder and one simulated audio device. A test
// writes an options file if it needs one, calls InitializeAll and then reads g_trace, the globals
// and the notifier's messages. Start-up works through globals, so SetUp gives the modes known
// values and TearDown puts the state back.
class StartupInitialize : public ::testing::Test {
protected:
    void SetUp() override
    {
        docs_ = testenv::emptyHomeFolder(QStringLiteral("Documents"));
        g_trace.clear();
        testenv::notifier().clear();
        // From here each line the program logs is added to the trace; TearDown takes the sink away
        // again.
        SetLogSink(&recordLog);
        audio::setManualClock(true);
        audio::setSimulatedDevices({QStringLiteral("Card A")});
        // A test that wants another mode has to set it before InitializeAll, since the mode
        // decides which folder is used and which steps run.
        EmbeddedMode = false;
        NoMidiMode = false;
        StartupDone = false;
    }
    void TearDown() override
    {
        // Comes first, while the simulated device and the log sink are still in place. It also
        // runs after a start that stopped halfway, and a second time after a test that has already
        // called it.
        FinalizeAll();
        audio::setSimulatedDevices({});
        SetLogSink(nullptr);
        SetDefaultOptions();
        ResetPlayerState();
        StageStreams() = SongStreams();
        ResetDataPaths();
        EmbeddedMode = false;
        NoMidiMode = false;
    }

    // An options file with the debug log on (and more members when given).
    void writeOptions(const QString &folderName, const QByteArray &extra = QByteArray())
    {
        // The folder name must be the one of the mode under test: "Vonlira Gold" normally,
        // "VonliraDjAi" when embedded. In the other folder the file would not be read.
        QDir().mkpath(docs_ + '/' + folderName);
        QFile f(docs_ + '/' + folderName + QStringLiteral("/vlopt.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The extra text is put in just before the closing brace, so it has to begin with a comma:
        // ,"USE_VSE":true gives {"LOG_ON":true,"USE_VSE":true}. The log must be on for the tests
        // that look for log lines.
        f.write("{\"LOG_ON\":true" + extra + "}");
    }

    // Hooks that record their call in the trace.
    static StartupHooks recordingHooks()
    {
        StartupHooks h;
        // Builds a hook that records its name and checks that StartupDone is still false, so a
        // hook run after the end of start-up fails the test. Only the pointer to the name is
        // captured, which works because the names are string literals.
        const auto mark = [](const char *name) {
            return [name] {
                EXPECT_FALSE(StartupDone);
                g_trace << QStringLiteral("hook ") + QLatin1String(name);
            };
        };
        // Checks the state and not only the call: the current media must already be empty when the
        // interface is told to show no song.
        h.showNoSong = [] {
            EXPECT_EQ(CurrentMedia.tipo, mftnone);
            g_trace << QStringLiteral("hook showNoSong");
        };
        // By this step the list of outputs has to begin with the default entry and the routing
        // object has to exist.
        h.showOutputDevices = [](const QStringList &outs) {
            EXPECT_EQ(outs.value(0), QStringLiteral("(Default out)"));
            EXPECT_NE(AudioRoutingObj, nullptr);
            g_trace << QStringLiteral("hook showOutputDevices");
        };
        h.loadSoundBanks = mark("loadSoundBanks");
        h.fillChannelEffects = mark("fillChannelEffects");
        h.loadSoundRemap = [](const QString &ini) {
            EXPECT_TRUE(ini.endsWith(QStringLiteral("sremap.ini")));
            g_trace << QStringLiteral("hook loadSoundRemap");
        };
        // The returned number is the count of ports found. Two keeps the notice about having no
        // port out of these tests.
        h.listMidiOutPorts = [] {
            g_trace << QStringLiteral("hook listMidiOutPorts");
            return 2;
        };
        h.openMidiOut = [](int index) { g_trace << QStringLiteral("hook openMidiOut %1").arg(index); };
        h.initGenericTrackNames = mark("initGenericTrackNames");
        h.setControlsRef = mark("setControlsRef");
        h.createKaraokeScreen = mark("createKaraokeScreen");
        h.createSongBook = mark("createSongBook");
        h.initVideoEngine = mark("initVideoEngine");
        h.setSeekMode = [](int mode) { g_trace << QStringLiteral("hook setSeekMode %1").arg(mode); };
        h.applyVisualOptions = mark("applyVisualOptions");
        // The bool is written as a number, so false appears in the trace as "resetInterface 0".
        h.resetInterface = [](bool keep) { g_trace << QStringLiteral("hook resetInterface %1").arg(keep); };
        return h;
    }

    // The trace reduced to the entries of `expected`, in order.
    static QStringList traceOf(const QStringList &expected)
    {
        // Entries that are not expected are dropped, so a test need not list the whole trace. A
        // step that is absent, repeated or out of order still makes the result differ from the
        // expected list.
        const QSet<QString> wanted(expected.begin(), expected.end());
        QStringList out;
        for (const QString &t : g_trace)
            if (wanted.contains(t))
                out << t;
        return out;
    }

    // Builds a log line as the trace holds it when nothing stands before the separator. A line
    // with a prefix has it in front, as with LOCALPATH in the first test.
    static QString logged(const QString &line) { return QStringLiteral(" log: ") + line; }

    QString docs_;
};

TEST_F(StartupInitialize, NormalModeCreatesFoldersAndRunsStepsInOrder)
{
    // USE_VSE off makes the start open a MIDI port, and the index 2 given here has to come back as
    // "openMidiOut 2" in the trace.
    writeOptions(QStringLiteral("Vonlira Gold"), ",\"USE_VSE\":false,\"MIDIOUTINDEX\":2");
    InitializeAll(recordingHooks());

    EXPECT_TRUE(StartupDone);
    const QString data = docs_ + QStringLiteral("/Vonlira Gold");
    EXPECT_EQ(DataFolder, data);
    for (const char *sub : {"Exported Songs", "STORE", "Database", "temp", "Imported Songs", "History"})
        EXPECT_TRUE(QFileInfo(data + '/' + QLatin1String(sub)).isDir()) << sub;
    EXPECT_EQ(TempFolderSlash, data + QStringLiteral("/temp/"));
    EXPECT_TRUE(QFileInfo::exists(DatabaseFile));
    // The history folder also gets its readme file, not just the directory.
    EXPECT_TRUE(QFileInfo::exists(HistoryFolder + '/' + QLatin1String(kHistoryReadmeName)));
    EXPECT_FALSE(HistoryCsvFile.isEmpty());
    EXPECT_TRUE(SongDbConnected());
    EXPECT_NE(PlayedSongBits, nullptr);
    // The outer parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    EXPECT_EQ(FadeInMs, (std::array<qint32, 5>{0, 0, 3000, 100, 5000}));
    EXPECT_EQ(FadeOutMs, (std::array<qint32, 5>{0, 3000, 3000, 3000, 5000}));
    EXPECT_TRUE(RemoteAssistExe.endsWith(QStringLiteral("/rustdesk.exe")));
    EXPECT_FALSE(USE_VSE);

    // The order to keep. The options are loaded first, since later steps depend on them; the
    // outputs are shown before the sound banks load; the screens are created before the visual
    // options are applied; the quick list, the database and the song lists come last.
    const QStringList expected{
        logged("LOAD_OPTIONS ok"),
        QStringLiteral("LOCALPATH") + logged(TempFolderSlash),
        "hook showNoSong",
        "hook showOutputDevices",
        "hook loadSoundBanks",
        logged("fine leggi banco suoni"),
        "hook fillChannelEffects",
        "hook loadSoundRemap",
        "hook listMidiOutPorts",
        "hook openMidiOut 2",
        "hook initGenericTrackNames",
        "hook setControlsRef",
        "hook createKaraokeScreen",
        "hook createSongBook",
        logged("immagazzina i riferimenti ai controlli"),
        logged("initCDG_Bitmap ok"),
        "hook initVideoEngine",
        "hook setSeekMode 1",
        "hook applyVisualOptions",
        logged("APPLY_VISUAL_OPTION ok"),
        "hook resetInterface 0",
        logged("RESET_INTERFACE ok"),
        logged("LOAD_F10 ok"),
        logged("init_database"),
        logged("init_database ok"),
        logged("LOAD_SONGLISTS ok"),
    };
    EXPECT_EQ(traceOf(expected), expected);
    // The quick list was read before the database opened.
    EXPECT_LT(g_trace.indexOf(logged("LOAD_F10 ok")), g_trace.indexOf(logged("init_database 1/3")));
}

// With the synthesiser the ports are only listed, and only once the
// outputs' worker is done (the last step): listing them while it reads
// ALSA's configuration waited for it.
TEST_F(StartupInitialize, BuiltInSynthesiserLeavesTheMidiPortClosed)
{
    writeOptions(QStringLiteral("Vonlira Gold"), ",\"USE_VSE\":true");
    InitializeAll(recordingHooks());
    EXPECT_EQ(g_trace.count("hook listMidiOutPorts"), 1);
    // The filter matches the start of the entry, so an attempt to open a port with any index is
    // caught.
    EXPECT_FALSE(g_trace.filter("hook openMidiOut").size());
    EXPECT_TRUE(g_trace.contains("hook loadSoundBanks"));
    EXPECT_GT(g_trace.indexOf("hook listMidiOutPorts"), g_trace.indexOf(logged("LOAD_SONGLISTS ok")));
}

// MIDI songs on the port with no port at all play silent: the start says
// so once; with the synthesiser, or with a port, nothing is said.
TEST_F(StartupInitialize, NoMidiPortForTheMidiSongsIsSaidOnce)
{
    struct Case {
        const char *options;
        int ports;
        bool notice;
    };
    // The first two cases differ only in the number of ports, the first and the third only in the
    // synthesiser. The notice is due only when both conditions meet: synthesiser off and no port.
    for (const Case &c : {Case{",\"USE_VSE\":false", 0, true}, Case{",\"USE_VSE\":false", 1, false},
                          Case{",\"USE_VSE\":true", 0, false}}) {
        SCOPED_TRACE(std::string(c.options) + " ports " + std::to_string(c.ports));
        // Clears the messages of the round before, so that the count below belongs to this start
        // alone.
        testenv::notifier().clear();
        writeOptions(QStringLiteral("Vonlira Gold"), c.options);
        StartupHooks hooks = recordingHooks();
        // Replaces the recording hook, which reports two ports. The count is copied into the
        // lambda, so it does not refer to the loop variable.
        hooks.listMidiOutPorts = [ports = c.ports] { return ports; };
        InitializeAll(hooks);
        const QStringList shown = testenv::notifier().infos;
        EXPECT_EQ(shown.count(QStringLiteral("No MIDI output port found.")), c.notice ? 1 : 0)
            << shown.join('|').toStdString();
        // Closes this start before the next round begins another. The next round's hooks again
        // check that StartupDone is false while they run.
        FinalizeAll();
    }
}

TEST_F(StartupInitialize, EmbeddedModeMakesOnlyItsFolderAndTemp)
{
    EmbeddedMode = true;
    // USE_VSE is off as in the normal test, yet no port may be listed or opened: the embedded mode
    // outweighs the option.
    writeOptions(QStringLiteral("VonliraDjAi"), ",\"USE_VSE\":false");
    InitializeAll(recordingHooks());

    EXPECT_TRUE(StartupDone);
    EXPECT_FALSE(QFileInfo::exists(docs_ + QStringLiteral("/Vonlira Gold")));
    const QDir data(docs_ + QStringLiteral("/VonliraDjAi"));
    EXPECT_EQ(DataFolder, data.path());
    // The list is compared as a whole, so any folder beyond temp fails the test.
    EXPECT_EQ(data.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"temp"});
    EXPECT_FALSE(QFileInfo::exists(DatabaseFile));
    EXPECT_FALSE(SongDbConnected());
    // The record of played songs is set up even though no database is open.
    EXPECT_NE(PlayedSongBits, nullptr);

    // Banks and channel effects load; no remap, no MIDI port, no quick list or database.
    for (const char *absent : {"hook loadSoundRemap", "hook listMidiOutPorts", "hook openMidiOut 0"})
        EXPECT_FALSE(g_trace.contains(absent)) << absent;
    for (const QString &absent :
         {logged("LOAD_F10 ok"), logged("init_database"), logged("LOAD_SONGLISTS ok")})
        EXPECT_FALSE(g_trace.contains(absent)) << absent.toStdString();
    const QStringList expected{"hook showOutputDevices", "hook loadSoundBanks", "hook fillChannelEffects",
                               "hook initGenericTrackNames", "hook resetInterface 0"};
    EXPECT_EQ(traceOf(expected), expected);
    // No first-start notice in the embedded mode.
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(StartupInitialize, NoMidiModeSkipsBanksEffectsAndRemap)
{
    EmbeddedMode = true;
    // Set on top of the embedded mode, where banks and channel effects would otherwise load. The
    // remap is left out in that mode already.
    NoMidiMode = true;
    writeOptions(QStringLiteral("VonliraDjAi"));
    InitializeAll(recordingHooks());

    EXPECT_TRUE(StartupDone);
    for (const QString &absent :
         {QStringLiteral("hook loadSoundBanks"), QStringLiteral("hook fillChannelEffects"),
          QStringLiteral("hook loadSoundRemap"), logged("fine leggi banco suoni")})
        EXPECT_FALSE(g_trace.contains(absent)) << absent.toStdString();
    // The audio devices open all the same.
    EXPECT_TRUE(g_trace.contains("hook showOutputDevices"));
}

TEST_F(StartupInitialize, FirstStartWritesTheOptionsFile)
{
    // No options file was written, which is what makes this a first start. All hooks are empty
    // here, so start-up has to manage without them.
    InitializeAll(StartupHooks());
    EXPECT_TRUE(StartupDone);
    EXPECT_TRUE(QFileInfo::exists(OptionsFile));
    // A fatal check, because first() on an empty list must not be reached.
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos.first().startsWith("FIRST START"));
}

TEST_F(StartupInitialize, DataFolderThatCannotBeMadeStopsStartUp)
{
    // A plain file takes the name of the data folder, so a directory of that name cannot be
    // created.
    QFile blocker(docs_ + QStringLiteral("/Vonlira Gold"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bool hookRan = false;
    StartupHooks h;
    // This is the first hook in the normal order, so if it has not run, start-up stopped before it
    // reached the interface.
    h.showNoSong = [&] { hookRan = true; };
    try {
        InitializeAll(h);
        FAIL() << "no error";
    } catch (const StartupError &e) {
        // False means that the user has not been told yet, so whoever catches the error has to
        // show its text. That is why the text must name the folder.
        EXPECT_FALSE(e.reported());
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Vonlira Gold"));
    }
    EXPECT_FALSE(StartupDone);
    EXPECT_FALSE(hookRan);
}

TEST_F(StartupInitialize, DatabaseThatCannotBeOpenedStopsStartUp)
{
    // With an options file in place there is no first-start notice, so the single message counted
    // at the end is the database's own.
    writeOptions(QStringLiteral("Vonlira Gold"));
    QDir().mkpath(docs_ + QStringLiteral("/Vonlira Gold/Database"));
    QFile bad(docs_ + QStringLiteral("/Vonlira Gold/Database/VONLIRA.VLMDB"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file exists but is no database. Start-up has to stop and must not replace it with a new
    // one, since it could hold the user's data.
    bad.write("not a database at all, but the user's data all the same");
    bad.close();
    try {
        InitializeAll(StartupHooks());
        FAIL() << "no error";
    } catch (const StartupError &e) {
        // The database has shown its reason already.
        EXPECT_TRUE(e.reported());
    }
    EXPECT_FALSE(StartupDone);
    EXPECT_EQ(testenv::notifier().infos.size(), 1);
    // The file is left as it was.
    QFile check(DatabaseFile);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_TRUE(check.readAll().startsWith("not a database"));
}

TEST_F(StartupInitialize, StepThatThrowsLeavesStartupUndone)
{
    writeOptions(QStringLiteral("Vonlira Gold"));
    StartupHooks h;
    // This hook runs in the middle of start-up, after the folders and audio outputs are set up.
    // Its exception has to reach the caller of InitializeAll, and StartupDone must stay false.
    h.createSongBook = [] { throw std::runtime_error("song book"); };
    EXPECT_THROW(InitializeAll(h), std::runtime_error);
    EXPECT_FALSE(StartupDone);
}

// Uses no fixture, since OpenSongFile acts only through the hooks passed to it here and needs no
// start-up before it.
TEST(StartupOpenSongFile, OnlyAnExistingFileIsPlayed)
{
    QStringList calls;
    SongOpenHooks h;
    h.stopSong = [&] { calls << "stop"; };
    h.resetInterface = [&](bool keep) { calls << QStringLiteral("reset %1").arg(keep); };
    h.startSongByPath = [&](int mode, const QString &p) {
        calls << QStringLiteral("start %1 %2").arg(mode).arg(p);
    };
    const QString file = testenv::privateHome() + QStringLiteral("/song.kar");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Three refusals follow: a path that does not exist, a folder and an empty path.
    EXPECT_FALSE(OpenSongFile(testenv::privateHome() + QStringLiteral("/missing.kar"), h));
    EXPECT_FALSE(OpenSongFile(testenv::privateHome(), h)); // a folder is no song
    EXPECT_FALSE(OpenSongFile(QString(), h));
    // A refused path may not even stop the song that is playing, so none of the hooks has run so
    // far.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(OpenSongFile(file, h));
    // The order counts: the old song is stopped and the interface reset without keeping anything
    // before the new one starts in mode 0.
    EXPECT_EQ(calls, (QStringList{"stop", "reset 0", "start 0 " + file}));
}

} // namespace
