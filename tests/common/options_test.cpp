// Loading, repairing and saving the options file.

#include "common/options.h"
#include "common/paths.h"
#include "sparse_file.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Runs the options code against a real file in the data folder and checks three things: the option
// globals, the bytes on disk and the messages caught by the test notifier. The fixture sets up the
// paths first, since the file name comes from them, then removes old files and resets the probe
// and the notifier. Tests either write raw bytes and load them, or set globals and save them. The
// options are globals that outlive a test, so a test that needs known values calls
// SetDefaultOptions or LOAD_OPTIONS itself.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetupDataPaths(false);
        ASSERT_TRUE(CreateDataFolders(false));
        QFile::remove(OptionsFile);
        QFile::remove(OptionsFile + ".bad");
        EmbeddedMode = false;
        // Some defaults depend on the probe, so a fixed answer keeps the results the same on
        // machines with and without a touch screen.
        SetTouchScreenProbe([] { return false; });
        testenv::notifier().clear();
    }

    // Bypasses SAVE_OPTIONS so that malformed content can reach the loader. The file is closed
    // when f goes out of scope, before the load. A failed ASSERT returns from this helper only,
    // not from the calling test.
    static void writeRaw(const QByteArray &bytes)
    {
        QFile f(OptionsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A file that can't be opened gives an empty array, the same as an empty file.
    static QByteArray readRaw()
    {
        QFile f(OptionsFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Content that doesn't parse gives an empty object, so a look-up in it yields an undefined
    // value and the comparison fails instead of crashing.
    static QJsonObject savedObject()
    {
        QByteArray b = readRaw();
        if (b.startsWith("\xEF\xBB\xBF"))
            b.remove(0, 3);
        return QJsonDocument::fromJson(b).object();
    }
};

// One row of the load table: content is written byte for byte, then check looks at the globals
// after the load.
struct LoadCase {
    const char *name;
    QByteArray content;
    bool expectNotice; // the first-start notice and a rewrite
    std::function<void()> check;
};

TEST_F(OptionsTest, LoadTable)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const std::vector<LoadCase> cases = {
        {"empty file", "", true, [] { EXPECT_EQ(MAIN_VOLUME, 80u); }},
        {"array", "[1,2,3]", true, [] { EXPECT_EQ(PLAYNEXT_MODE, 2); }},
        {"invalid json", "{\"MAIN_VOLUME\": 5,", true, [] { EXPECT_EQ(MAIN_VOLUME, 80u); }},
        {"wrong types keep defaults",
         R"({"MAIN_VOLUME":"90","FAST_START":1,"TEXT_ZOOM":"x","IMAGE_PERC":5,"KAR_BOLD":false})", false,
         [] {
             EXPECT_EQ(MAIN_VOLUME, 80u);
             EXPECT_TRUE(FAST_START);
             EXPECT_FLOAT_EQ(TEXT_ZOOM, 1.0f);
             EXPECT_EQ(IMAGE_PERC, QString());
             // The one well-typed key in the row is still applied, so a wrong type costs only its
             // own key and not the whole file.
             EXPECT_FALSE(KAR_BOLD);
         }},
        {"bom and values", bom + R"({"MAIN_VOLUME":55,"IMAGE_PERC":"/pics/è.png","TEXT_ZOOM":1.5})", false,
         [] {
             EXPECT_EQ(MAIN_VOLUME, 55u);
             EXPECT_EQ(IMAGE_PERC, QString::fromUtf8("/pics/è.png"));
             EXPECT_FLOAT_EQ(TEXT_ZOOM, 1.5f);
         }},
        {"six outputs, second not an object",
         R"({"AUDIO_OUTPUTS":[{"AudioOutID":2,"PanMode":1},7,{"AudioOutID":4},{"PanMode":2},)"
         R"({"AudioOutID":9},{"AudioOutID":9}]})",
         false,
         [] {
             // Entries keep their position: the 7 at index 1 leaves that slot at its default {1,
             // 0} and does not shift the next ones. A missing AudioOutID gives 1 and a missing
             // PanMode 0. There are four slots, so the last two entries are dropped.
             EXPECT_EQ(AUDIO_OUTPUTS[0], (TOutRouting{2, 1}));
             EXPECT_EQ(AUDIO_OUTPUTS[1], (TOutRouting{1, 0}));
             EXPECT_EQ(AUDIO_OUTPUTS[2], (TOutRouting{4, 0}));
             EXPECT_EQ(AUDIO_OUTPUTS[3], (TOutRouting{1, 2}));
         }},
        {"fullscreen songlist forced off", R"({"FULLSCREEN_SONGLIST":true,"FULLSCREEN_MIXER":true})", false,
         [] {
             EXPECT_FALSE(FULLSCREEN_SONGLIST);
             EXPECT_TRUE(FULLSCREEN_MIXER);
         }},
        {"width truncation then range check",
         R"({"PLAYNEXT_MODE":300,"ID_AUDIODEVICE":65537,"MAIN_VOLUME":-1})", false,
         [] {
             EXPECT_EQ(PLAYNEXT_MODE, 2); // 300 is 44 as a byte, out of 0-4
             // 65537 is 65536 + 1, so its low 16 bits are 1, which is also the default.
             EXPECT_EQ(ID_AUDIODEVICE, 1);
             // -1 read as an unsigned 32-bit value is 4294967295.
             EXPECT_EQ(MAIN_VOLUME, 4294967295u);
         }},
        {"ranges",
         R"({"METROAUDIO_MODE":7,"SECONDAUDIO_MODE":6,"CHORDS_CALCULATION":3,"FINE_PITCH":-101,)"
         R"("TR4_NUMT":16,"KAR_MODE_LINES":4,"KARMONITOR_MODE_LINES":2,"AUDIO_OUTPUTS":[{"PanMode":3}]})",
         false,
         [] {
             // A value out of range goes back to the default and not to the nearest limit: a
             // FINE_PITCH of -101 becomes 0. KARMONITOR_MODE_LINES accepts 2, which shows that the
             // row is not refused as a whole.
             EXPECT_EQ(METROAUDIO_MODE, 0);
             EXPECT_EQ(SECONDAUDIO_MODE, 0);
             EXPECT_EQ(CHORDS_CALCULATION, 1);
             EXPECT_EQ(FINE_PITCH, 0);
             EXPECT_EQ(TR4_NUMT, 3);
             EXPECT_EQ(KAR_MODE_LINES, 3u);
             EXPECT_EQ(KARMONITOR_MODE_LINES, 2u);
             EXPECT_EQ(AUDIO_OUTPUTS[0].PanMode, 0);
         }},
        {"colour as unsigned", R"({"FORESYNCCOLOR":4294966010})", false,
         [] { EXPECT_EQ(FORESYNCCOLOR, 0xFFFFFAFAu); }},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one test body, so the fixture is reset by hand to clear files and notices
        // of the row before. It does not touch the option globals; the load has to bring back the
        // defaults, as with the PanMode left at 1 by an earlier row.
        SetUp();
        writeRaw(c.content);
        LOAD_OPTIONS();
        c.check();
        EXPECT_EQ(testenv::notifier().infos.size(), c.expectNotice ? 1 : 0);
        if (c.expectNotice) {
            // The bad file is kept aside and a fresh one written.
            QFile bad(OptionsFile + ".bad");
            ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
            EXPECT_EQ(bad.readAll(), c.content);
            EXPECT_EQ(savedObject().value("MAIN_VOLUME").toInt(), 80);
        }
    }
}

TEST_F(OptionsTest, MissingFileWritesDefaults)
{
    LOAD_OPTIONS();
    // value(0) gives an empty string when no message was caught, so a missing notice fails the
    // test without an out-of-range access.
    EXPECT_EQ(testenv::notifier().infos.value(0),
              "FIRST START - No Option files found!Default options will be used.");
    EXPECT_TRUE(QFile::exists(OptionsFile));
    // With no file at the start there is nothing to set aside.
    EXPECT_FALSE(QFile::exists(OptionsFile + ".bad"));
    EXPECT_EQ(WSYNCROPATH, ImportedSongsFolder);
}

TEST_F(OptionsTest, EmbeddedModeShowsNoNotice)
{
    EmbeddedMode = true;
    LOAD_OPTIONS();
    EmbeddedMode = false;
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(OptionsTest, ShowBankSurvivesFailedLoad)
{
    // Set by hand to the opposite of the value put back below. The fallback to defaults must leave
    // this option alone, unlike the others checked in the load table.
    SHOW_BANK = true;
    writeRaw("not json");
    LOAD_OPTIONS();
    EXPECT_TRUE(SHOW_BANK);
    // The fixture does not reset this global, so the test does.
    SHOW_BANK = false;
}

TEST_F(OptionsTest, EveryDefaultAsDocumented)
{
    // Key and default as JSON text, from the options table.
    const std::vector<std::pair<const char *, const char *>> defaults = {
        {"FULLSCREEN_MIXER", "false"},
        {"FULLSCREEN_SONGLIST", "false"},
        {"KARAOKE_SIZE_MAIN", "3"},
        {"SONGLIST_SIZE", "2"},
        {"CONTROLS_SIZE", "1"},
        {"FAST_START", "true"},
        {"FAST_AUDIO", "true"},
        {"STOP_PLAYLIST", "false"},
        {"CENTERED_KARAOKE", "true"},
        {"AUTO_FULLSCREEN", "false"},
        {"KAR_SHADOWS", "false"},
        {"KAR_BOLD", "true"},
        {"MAIN_VOLUME", "80"},
        {"SHOW_NEXTFLSCR", "true"},
        {"SHOW_TIMEFLSCR", "true"},
        {"FX_ANIMATION", "false"},
        {"KAR_MODE_LINES", "3"},
        {"TR4_OFF", "false"},
        {"TR4_NUMT", "3"},
        {"MAIN_BUFFER", "100"},
        {"MIDI_FX", "true"},
        {"BACK_STYLE", "5"},
        {"PIC_STRETCHMODE", "1"},
        {"PIC_OPACITY", "60"},
        {"WAIT_BEFORE", "0"},
        {"WAIT_ALWAYS", "false"},
        {"CHORD_BAR_SIZE", "2"},
        {"NO_AUTOSTART", "false"},
        {"TEXT_ZOOM", "1.0"},
        {"DONTSHOW_INFOFORM", "true"},
        {"USE_VSE", "true"},
        {"MIDIOUTINDEX", "-1"},
        {"CHANGE_CHORD_NOTATION", "0"},
        {"USE_AUTO_MFX", "true"},
        {"USE_PROGRESS_MELODY", "true"},
        {"PLAYNEXT_MODE", "2"},
        {"METROAUDIO_MODE", "0"},
        {"USE_SOUND_REMAP", "true"},
        {"FINE_PITCH", "0"},
        {"BACKCOLORACTIVE", "4294966010"},
        {"BACKCOLORUNACTIVE", "4286611584"},
        {"FORESYNCCOLOR", "4294901760"},
        {"SONGLIST_MONOCHROMATIC", "false"},
        {"ID_AUDIODEVICE", "1"},
        {"USE_CHORD_ANIMATION", "true"},
        {"CHORD_BAR_CHORDNUM", "4"},
        {"USE_PROGRESS_CHORDS", "true"},
        {"MIXER_ANIMATION", "true"},
        {"HIGHLIGHT_ORPHANS", "true"},
        {"KARMONITOR_MODE_LINES", "3"},
        {"CHECK_ALLDB", "false"},
        {"KAR_SCROLL_TIME", "300"},
        {"KARMONITOR_SCROLL_TIME", "300"},
        {"SECONDAUDIO_MODE", "0"},
        {"VSE_DRUMFX_MODE", "0"},
        {"BACK_VOLUME", "30"},
        {"BACKTRACK_RESUME", "false"},
        {"DONT_HIDE_SONGLIST", "false"},
        {"SONGLIST_ROWS", "5"},
        {"SONGLIST_COLS", "4"},
        {"CHECK_EXTDB", "true"},
        {"CHORDS_CALCULATION", "1"},
        {"KARAOKE_SIZE_EXT", "4"},
        {"CUE_OUT", "0"},
        {"CHORD_BAR_BACKCOLOR", "4294309365"},
        {"CHORD_BAR_FORECOLOR", "4294967040"},
        {"SONGBOOK_LYRSIZE", "18"},
        {"SONGBOOK_CHORDSIZE", "14"},
        {"HISTORY_MODE_SAVE", "0"},
        {"SONGBOOKMODE_MAINSCREEN", "false"},
        {"KAREDITORFBLOCKSIZE", "11"},
        {"KAREDITORFSYNCROSIZE", "18"},
        {"VIDEO_AUDIODELAY", "150"},
        {"COLORA_ESEGUITE_MODE", "1"},
        {"VIDEO_KEEP_RATIO", "true"},
        {"VIDEO_MAX_RESOLUTION", "1024"},
        {"VIDEO_MAX_FPS", "60"},
        {"VIDEO_LEGACY_MODE", "false"},
        {"LOG_ON", "false"},
        {"IMAGE_PERC", "\"\""},
        {"F10_CURRENTNAME", "\"F10-List1\""},
    };
    SetDefaultOptions();
    ASSERT_TRUE(SAVE_OPTIONS());
    const QJsonObject saved = savedObject();
    for (const auto &[key, json] : defaults) {
        // The default is wrapped in an object to be parsed as a document, then taken out as a JSON
        // value. Comparing values rather than text makes "1.0" equal to a saved 1, and a key
        // missing from the file is undefined, which matches no row.
        const QJsonValue expected =
            QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object().value("v");
        EXPECT_EQ(saved.value(key), expected) << key;
    }
    // These two are left out of the table: the path depends on the data folder, and the outputs
    // are an array, checked here by its length.
    EXPECT_EQ(saved.value("WSYNCROPATH").toString(), ImportedSongsFolder);
    EXPECT_EQ(saved.value("AUDIO_OUTPUTS").toArray().size(), 4);
}

TEST_F(OptionsTest, TouchDefaults)
{
    // The probe has to be in place before SetDefaultOptions, which takes its answer into account
    // on each call.
    SetTouchScreenProbe([] { return true; });
    SetDefaultOptions();
    EXPECT_TRUE(SONGLIST_BOTTOM);
    EXPECT_TRUE(DISABLE_SONGLIST_DRAGSORT);
    SetTouchScreenProbe([] { return false; });
    SetDefaultOptions();
    EXPECT_FALSE(DISABLE_SONGLIST_DRAGSORT);
}

TEST_F(OptionsTest, RoundTripAndFileLayout)
{
    SetDefaultOptions();
    MAIN_VOLUME = 33;
    TEXT_ZOOM = 1.25f;
    // The path has a non-ASCII letter, quotes and a line break, so it survives the round trip only
    // if escaping and unescaping agree.
    IMAGE_PERC = QString::fromUtf8("/home/ü/\"pic\"\n.png");
    AUDIO_OUTPUTS[2] = {3, 2};
    PLAYNEXT_MODE = 4;
    ID_AUDIODEVICE = -1;
    BACKCOLORACTIVE = 0xFFFFFAFA;
    ASSERT_TRUE(SAVE_OPTIONS());

    const QByteArray raw = readRaw();
    // The order of keys is checked on the raw bytes because QJsonObject sorts its keys and would
    // hide it. The byte order mark comes first, then the schema number, then the options.
    ASSERT_TRUE(raw.startsWith("\xEF\xBB\xBF{\"_schema\":" +
                               QByteArray::number(VersionToSchema(QString::fromLatin1(kProgramVersion))) +
                               ",\"FULLSCREEN_MIXER\":false,"));
    // Only ASCII in the file: everything else is escaped.
    for (char c : raw.mid(3))
        EXPECT_GE(static_cast<unsigned char>(c), 32);
    EXPECT_TRUE(raw.contains("\\u00fc"));
    // The colour is above the signed 32-bit maximum of 2147483647 and must be written as a
    // positive number.
    EXPECT_TRUE(raw.contains("\"BACKCOLORACTIVE\":4294966010"));

    const QJsonObject o = savedObject();
    // The extra key is _schema, which OptionKeys does not list.
    EXPECT_EQ(o.size(), kOptionCount + 1);
    QStringList keys = OptionKeys();
    EXPECT_EQ(keys.size(), kOptionCount);
    EXPECT_EQ(keys.first(), "FULLSCREEN_MIXER");
    EXPECT_EQ(keys.last(), "WSYNCROPATH");

    // Wipes the changed values from memory, so the ones checked below can only come from the file.
    SetDefaultOptions();
    LOAD_OPTIONS();
    EXPECT_EQ(MAIN_VOLUME, 33u);
    EXPECT_FLOAT_EQ(TEXT_ZOOM, 1.25f);
    EXPECT_EQ(IMAGE_PERC, QString::fromUtf8("/home/ü/\"pic\"\n.png"));
    EXPECT_EQ(AUDIO_OUTPUTS[2], (TOutRouting{3, 2}));
    EXPECT_EQ(PLAYNEXT_MODE, 4);
    EXPECT_EQ(ID_AUDIODEVICE, -1);
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

TEST_F(OptionsTest, FailedSaveKeepsOldFileAndReports)
{
    SetDefaultOptions();
    ASSERT_TRUE(SAVE_OPTIONS());
    const QByteArray before = readRaw();
    // A file-size limit below the file's size makes the write fail half-way,
    // whatever the rights of the user running the test.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // With SIGXFSZ ignored, a write past 64 bytes returns an error instead of ending the process.
    // Only the soft limit is lowered, because an ordinary user may raise it again up to the hard
    // limit.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MAIN_VOLUME = 12;
    const bool saved = SAVE_OPTIONS();
    // The limit covers the whole process, so it is lifted before anything else is written,
    // including test output.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readRaw(), before);
    EXPECT_EQ(testenv::notifier().infos.value(0), "ERROR :Cannot save Options");
}

TEST_F(OptionsTest, SaveIntoMissingFolderReports)
{
    const QString keep = OptionsFile;
    // The folder is never created, so the save has nowhere to write. The global path is put back
    // before the message is checked.
    OptionsFile = DataFolder + "/no such folder/vlopt.ini";
    EXPECT_FALSE(SAVE_OPTIONS());
    OptionsFile = keep;
    EXPECT_EQ(testenv::notifier().infos.value(0), "ERROR :Cannot save Options");
}

// A file far larger than any options file (options first, then a hole) is
// not read and is never set aside or written over: the defaults hold in
// memory, and a later save leaves the file alone too.
TEST_F(OptionsTest, FileFarLargerThanAnyOptionsFileIsKept)
{
    // 3 GiB, more than a signed 32-bit size can hold. The cast comes before the shift because 3 <<
    // 30 does not fit in an int.
    constexpr qint64 kHuge = qint64(3) << 30;
    ASSERT_TRUE(testenv::writeSparseFile(OptionsFile, R"({"MAIN_VOLUME":55})", kHuge));
    LOAD_OPTIONS();
    EXPECT_EQ(MAIN_VOLUME, 80u);
    EXPECT_EQ(testenv::notifier().infos,
              QStringList({"FIRST START - No Option files found!Default options will be used."}));
    EXPECT_EQ(QFileInfo(OptionsFile).size(), kHuge);
    EXPECT_FALSE(QFile::exists(OptionsFile + ".bad"));

    // Cleared so that the list compared below holds the message of the save alone.
    testenv::notifier().clear();
    EXPECT_FALSE(SAVE_OPTIONS());
    EXPECT_EQ(testenv::notifier().infos, QStringList({"ERROR :Cannot save Options"}));
    EXPECT_EQ(QFileInfo(OptionsFile).size(), kHuge);
    QFile f(OptionsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 18 is the exact length of the options text at the head of the file, so this shows that the
    // start was not overwritten, which the size alone could not.
    EXPECT_EQ(f.read(18), R"({"MAIN_VOLUME":55})");
    f.close();
    QFile::remove(OptionsFile);
}

TEST(VersionToSchema, Table)
{
    // The parts add up as major * 1000 + minor * 100 + patch: 1.2.10 gives 1000 + 200 + 10 = 1210,
    // and 12.3.4 gives 12000 + 300 + 4 = 12304.
    EXPECT_EQ(VersionToSchema("1.2.10"), 1210);
    EXPECT_EQ(VersionToSchema("1.0.0"), 1000);
    EXPECT_EQ(VersionToSchema("12.3.4"), 12304);
}

} // namespace
