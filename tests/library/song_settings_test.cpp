// The .vls record, the database channel texts, the file-name rules, linked
// extra files, copying the STORE folder and the save of the settings form.

#include "common/atomic_write.h"
#include "fake_song_player_port.h"
#include "library/db_window_hooks.h"
#include "library/song_settings.h"
#include "library/song_settings_form.h"
#include "library/songlist_view.h"
#include "library_fixture.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

// Creates the parent folder first, so callers can name a file in a folder that does not exist yet.
// The write is checked with EXPECT because gtest's ASSERT macros need a function that returns
// void. The returned path lets a caller write a file and keep its name in one expression.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
}

// The channel array counts from 0, so channels[2] is channel 3. Program, pan, reverb and chorus
// each sit on a different channel, so a value that lands in the wrong block or on the wrong
// channel fails a comparison instead of matching by chance.
SongSettingsValues sampleValues()
{
    SongSettingsValues v;
    v.key = -3;
    v.tempoPercent = 85;
    v.volume = 70;
    v.extraFile = QStringLiteral("/pics/cover.jpg");
    v.channels[0].level = 90;
    v.channels[2].programSet = true;
    v.channels[2].program = 25;
    v.channels[2].msb = 8;
    v.channels[2].lsb = 1;
    v.channels[4].panSet = true;
    v.channels[4].pan = 20;
    v.channels[5].reverbSet = true;
    v.channels[5].reverb = 40;
    v.channels[6].chorusSet = true;
    v.channels[6].chorus = 10;
    return v;
}

using FakePort = FakeSongPlayerPort;

} // namespace

// Pins the byte layout that stored files depend on. Per-channel data lies in blocks of 16 bytes,
// one byte per channel: levels from 3, programs from 19, MSB from 35, LSB from 51, then pan from
// 2120, reverb from 2136 and chorus from 2152. Moving a block would make existing files read
// wrongly.
TEST(SongSettingsRecord, GoldenBytesAtTheirOffsets)
{
    const QByteArray r = FillSongSettingsRecord(sampleValues());
    ASSERT_EQ(r.size(), 6360);
    // QByteArray::at returns char, which is signed on many platforms. Without the cast a stored
    // 255 would compare as -1.
    auto at = [&r](int offset) { return static_cast<quint8>(r.at(offset)); };
    EXPECT_EQ(at(0), 97);   // key -3 + 100
    EXPECT_EQ(at(1), 85);   // tempo per cent
    EXPECT_EQ(at(2), 70);   // song volume
    EXPECT_EQ(at(3), 90);   // level of channel 1
    EXPECT_EQ(at(4), 100);  // level of channel 2
    EXPECT_EQ(at(19), 255); // program of channel 1: not set
    // Block start plus channel index: channel 3 has index 2, so its program is at 21, its MSB at
    // 37 and its LSB at 53.
    EXPECT_EQ(at(19 + 2), 25);
    EXPECT_EQ(at(35 + 2), 8);
    EXPECT_EQ(at(51 + 2), 1);
    EXPECT_EQ(at(35), 255); // bank of a channel without program
    EXPECT_EQ(at(51), 255);
    // The LSB block ends at 51 + 16 = 67 and the path begins at 72. The five bytes between them
    // must stay zero.
    for (int i = 67; i < 72; ++i)
        EXPECT_EQ(at(i), 0) << i;
    // The path is stored as UTF-16 code units, low byte first, whatever the byte order of the
    // machine. "/pics/cover.jpg" has 15 units, so its ending zero is at 72 + 30 = 102.
    EXPECT_EQ(qFromLittleEndian<quint16>(r.constData() + 72), u'/');
    EXPECT_EQ(qFromLittleEndian<quint16>(r.constData() + 72 + 2 * 15), 0); // ends after "/pics/cover.jpg"
    // The path field holds 1,024 units of two bytes, so it ends at 72 + 2048 = 2120, where the pan
    // block starts. Pan uses 255 for "not set", as the program and bank blocks do.
    EXPECT_EQ(at(2120 + 4), 20);
    EXPECT_EQ(at(2120), 255);
    EXPECT_EQ(at(2136 + 5), 40);
    EXPECT_EQ(at(2152 + 6), 10);
    // The chorus block ends at 2152 + 16 = 2168. The 80 bytes after it hold 255, not zero,
    // although no value of the form is read back from them here.
    for (int i = 2168; i < 2248; ++i)
        EXPECT_EQ(at(i), 255) << i;
    // ASSERT stops at the first wrong byte. With EXPECT a misplaced block could report thousands
    // of failures from these 4,112 bytes.
    for (int i = 2248; i < 6360; ++i)
        ASSERT_EQ(at(i), 0) << i;
}

// Writes one set of values in the full form of 6,360 bytes and in the older form of 2,120 bytes,
// then reads both back through the same two calls. The older form ends exactly where the pan block
// would start, so key, levels, programs and the path survive in it.
TEST(SongSettingsRecord, RoundTripsThroughAFileInBothForms)
{
    const QString dir = testenv::emptyHomeFolder(QStringLiteral("vls-roundtrip"));
    const SongSettingsValues v = sampleValues();
    const QString full = dir + QStringLiteral("/full.vls");
    const QString old = dir + QStringLiteral("/old.vls");
    ASSERT_TRUE(WriteSongSettingsFile(full, FillSongSettingsRecord(v)));
    ASSERT_TRUE(WriteSongSettingsFileCompat(old, FillSongSettingsRecord(v)));
    EXPECT_EQ(QFileInfo(full).size(), 6360);
    EXPECT_EQ(QFileInfo(old).size(), 2120);

    QByteArray record;
    ASSERT_TRUE(ReadSongSettingsFile(full, record));
    SongSettingsValues back;
    QStringList problems;
    SongSettingsFromRecord(record, back, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('|')).toStdString();
    // sampleValues() does not set secondTrackVolume, but reading derives it from the level byte at
    // offset 3. Comparing with v directly would ignore this derived value.
    SongSettingsValues expected = v;
    expected.secondTrackVolume = 90; // channel 1's level carries it
    EXPECT_EQ(back, expected);

    // The older form has no pan, reverb or chorus: they read as not set.
    ASSERT_TRUE(ReadSongSettingsFile(old, record));
    // A fresh object, so that settings from the full file cannot stand in for what the older form
    // lacks. The problem list is shared with the first read, and absent blocks must not add an
    // entry to it.
    SongSettingsValues fromOld;
    SongSettingsFromRecord(record, fromOld, &problems);
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(fromOld.key, -3);
    EXPECT_TRUE(fromOld.channels[2].programSet);
    EXPECT_EQ(fromOld.channels[2].program, 25);
    for (const ChannelSettings &c : fromOld.channels) {
        EXPECT_FALSE(c.panSet);
        EXPECT_FALSE(c.reverbSet);
        EXPECT_FALSE(c.chorusSet);
    }
}

// Puts one chosen byte into an otherwise default record and checks the three song-wide values
// together, so a bad byte must fall back to its own default without disturbing its neighbours. A
// new setting in the first three bytes belongs in this table.
TEST(SongSettingsRecord, ValuesAreCheckedWhenRead)
{
    struct Case {
        const char *name;
        int offset;
        quint8 byte;
        int key, tempo, volume;
        // True when the byte must be reported. A fallback alone does not decide this: tempo byte 0
        // and tempo byte 49 both give 100 per cent, but 0 is an accepted way to store it and 49 is
        // damage.
        bool problem;
    };
    // The key is the byte minus 100, with -12 to 12 accepted: 88 gives -12, while 87 would give
    // -13 and is refused. Byte 0 would mean -100, so a zeroed key is also reported. Volume 0 is a
    // real value and must not be confused with "not set".
    const Case cases[] = {
        {"key byte 88 is -12", 0, 88, -12, 100, 100, false},
        {"key byte 112 is 12", 0, 112, 12, 100, 100, false},
        {"key byte 87 keeps 0", 0, 87, 0, 100, 100, true},
        {"key byte 0 keeps 0", 0, 0, 0, 100, 100, true},
        {"tempo byte 85 is 0.85", 1, 85, 0, 85, 100, false},
        {"tempo byte 0 is 100 %", 1, 0, 0, 100, 100, false},
        {"tempo byte 49 keeps 100 %", 1, 49, 0, 100, 100, true},
        {"tempo byte 201 keeps 100 %", 1, 201, 0, 100, 100, true},
        {"volume 0 is silent", 2, 0, 0, 100, 0, false},
        {"volume 101 keeps 100", 2, 101, 0, 100, 100, true},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so a byte changed by an earlier case cannot add a problem to a
        // later one.
        QByteArray r = FillSongSettingsRecord(SongSettingsValues{});
        r[c.offset] = static_cast<char>(c.byte);
        SongSettingsValues v;
        v.key = 5; // what a damaged value must not leave behind
        QStringList problems;
        // The object passed in already has key 5. A refused key byte must therefore write 0
        // actively, since leaving the field alone would keep the 5.
        SongSettingsFromRecord(r, v, &problems);
        EXPECT_EQ(v.key, c.key) << c.name;
        EXPECT_EQ(v.tempoPercent, c.tempo) << c.name;
        EXPECT_EQ(v.volume, c.volume) << c.name;
        EXPECT_EQ(!problems.isEmpty(), c.problem) << c.name;
    }
}

// Damages several independent fields in one record. Each must fall back by itself: a bad program
// drops the program, while a bad bank byte beside a good program only becomes 0.
TEST(SongSettingsRecord, MidiBytesOutOfRangeAreNotSetAndThePathIsBounded)
{
    QByteArray r = FillSongSettingsRecord(SongSettingsValues{});
    // MIDI data bytes have seven bits, so 127 is the highest program. 200 is neither a program nor
    // the marker 255, and counts as damage.
    r[19 + 1] = static_cast<char>(200); // program of channel 2
    r[19 + 3] = static_cast<char>(10);  // program of channel 4 ...
    r[35 + 3] = static_cast<char>(255); // ... with MSB "not set": 0
    r[51 + 3] = static_cast<char>(130); // ... and a damaged LSB: 0
    r[2120 + 5] = static_cast<char>(128);
    r[3 + 7] = static_cast<char>(150); // level of channel 8
    // A path of exactly 1,024 code units without its ending zero.
    for (int i = 0; i < 1024; ++i)
        qToLittleEndian<quint16>(u'a', r.data() + 72 + 2 * i);
    // A nonzero byte here would join the path as a 1,025th unit if the reader searched for an
    // ending zero beyond the field. As 30 is also a valid pan, the same byte proves that channel
    // 1's pan is still read from its own place.
    r[2120] = static_cast<char>(30); // the byte right after the path field
    SongSettingsValues v;
    QStringList problems;
    SongSettingsFromRecord(r, v, &problems);
    EXPECT_FALSE(v.channels[1].programSet);
    // The program decides whether the channel is set. MSB 255 and LSB 130 both become 0 and do not
    // cancel program 10.
    EXPECT_TRUE(v.channels[3].programSet);
    EXPECT_EQ(v.channels[3].program, 10);
    EXPECT_EQ(v.channels[3].msb, 0);
    EXPECT_EQ(v.channels[3].lsb, 0);
    EXPECT_FALSE(v.channels[5].panSet);
    EXPECT_EQ(v.channels[7].level, 100);
    EXPECT_EQ(v.extraFile, QString(1024, QLatin1Char('a')));
    EXPECT_TRUE(v.channels[0].panSet);
    // The four are program 200, LSB 130, pan 128 and level 150. The MSB of 255 is a legal "not
    // set", and a path that fills its field without an ending zero is accepted too.
    EXPECT_EQ(problems.size(), 4);
}

// 2,119 bytes is one less than the older form, the smallest size that can hold the whole path
// field. A short file must be refused before its values are used, with a text for the user.
TEST(SongSettingsRecord, ShortFileIsRefused)
{
    const QString dir = testenv::emptyHomeFolder(QStringLiteral("vls-short"));
    const QString path = writeFile(dir + QStringLiteral("/short.vls"), QByteArray(2119, '\x64'));
    QByteArray record;
    QString error;
    EXPECT_FALSE(ReadSongSettingsFile(path, record, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadSongSettingsFile(dir + QStringLiteral("/missing.vls"), record, &error));
}

// Walks through the search order by adding files one at a time, each a better match than the one
// before: a name that differs only in case, the exact plain name, then the name with the list
// number. It needs a file system that tells upper and lower case apart.
TEST(SongSettingsNames, ListSpecificFileWinsThenPlainThenCaseInsensitive)
{
    const QString store = testenv::emptyHomeFolder(QStringLiteral("vls-names"));
    const QString song = QStringLiteral("/music/list03/Song.kar");
    // The list index counts from 0 and the number in the name from 1, padded to two digits: index
    // 4 gives 05. No list, index -1, therefore gives 00.
    EXPECT_EQ(SongSettingsListName(song, 4), QStringLiteral("Song.kar_05.vls"));
    EXPECT_EQ(SongSettingsListName(song, -1), QStringLiteral("Song.kar_00.vls"));
    EXPECT_EQ(SongSettingsListName(song, 11), QStringLiteral("Song.kar_12.vls"));
    EXPECT_EQ(FindSongSettingsFile(store, song, 4), QString());
    // With nothing stored yet, saving chooses the plain name, not the list-specific one, so the
    // settings apply to the song in whichever list it is opened.
    EXPECT_EQ(SongSettingsSavePath(store, song, 4), store + QStringLiteral("/Song.kar.vls"));

    writeFile(store + QStringLiteral("/SONG.KAR.vls"), QByteArray(6360, '\0'));
    EXPECT_EQ(FindSongSettingsFile(store, song, 4), store + QStringLiteral("/SONG.KAR.vls"));
    writeFile(store + QStringLiteral("/Song.kar.vls"), QByteArray(6360, '\0'));
    EXPECT_EQ(FindSongSettingsFile(store, song, 4), store + QStringLiteral("/Song.kar.vls"));
    writeFile(store + QStringLiteral("/Song.kar_05.vls"), QByteArray(6360, '\0'));
    EXPECT_EQ(FindSongSettingsFile(store, song, 4), store + QStringLiteral("/Song.kar_05.vls"));
    // Saving follows the list-specific file once it exists. Writing the plain file here would have
    // no effect for this list, because the lookup would go on finding the other one first.
    EXPECT_EQ(SongSettingsSavePath(store, song, 4), store + QStringLiteral("/Song.kar_05.vls"));
    // Index 5 looks for "_06", which does not exist, and falls back to the plain file. The file of
    // list 05 must not leak into another list.
    EXPECT_EQ(FindSongSettingsFile(store, song, 5), store + QStringLiteral("/Song.kar.vls"));
}

// The placeholder stands for the folder list99 beside the song's own list folder: the song's
// folder name is replaced, the rest is appended and backslashes become slashes.
TEST(SongSettingsNames, LinkedExtraFile)
{
    const QString linked = QStringLiteral("%linked_file%\\cover.jpg");
    EXPECT_EQ(ResolveLinkedExtraFile(linked, QStringLiteral("/data/Karaoke/list03/song.kar")),
              QStringLiteral("/data/Karaoke/list99/cover.jpg"));
    EXPECT_EQ(ResolveLinkedExtraFile(QStringLiteral("%linked_file%\\pics\\a.png"),
                                     QStringLiteral("/data/Karaoke/list03/song.kar")),
              QStringLiteral("/data/Karaoke/list99/pics/a.png"));
    // A path without the placeholder is returned unchanged, and the song's location plays no part.
    EXPECT_EQ(ResolveLinkedExtraFile(QStringLiteral("/pics/a.png"), QStringLiteral("/k/l/song.kar")),
              QStringLiteral("/pics/a.png"));
    // A rest that starts with a separator (a fuzzing input) stays inside list99.
    EXPECT_EQ(ResolveLinkedExtraFile(QStringLiteral("%linked_file%\\\\backing\\a.mp3"),
                                     QStringLiteral("/data/Karaoke/list03/song.kar")),
              QStringLiteral("/data/Karaoke/list99/backing/a.mp3"));
    // The rest "/etc/passwd" looks like an absolute path. Its leading separator is dropped before
    // joining, otherwise the result could leave the list folder.
    EXPECT_EQ(ResolveLinkedExtraFile(QStringLiteral("%linked_file%\\/etc/passwd"),
                                     QStringLiteral("/data/Karaoke/list03/song.kar")),
              QStringLiteral("/data/Karaoke/list99/etc/passwd"));
    // A rest that climbs out of list99 is kept as stored.
    const QString climbing = QStringLiteral("%linked_file%\\..\\..\\etc\\passwd");
    // Joined to /k/list99, the two ".." steps would reach the root and give /etc/passwd. The text
    // comes back untouched, placeholder and backslashes included, so it is not turned into that
    // path.
    EXPECT_EQ(ResolveLinkedExtraFile(climbing, QStringLiteral("/k/l/song.kar")), climbing);
}

// A column holds 16 entries and each one, the last included, is followed by a comma. Unset values
// are empty entries, while volume and output are written with their defaults. The second half
// sends the sample through a row and back.
TEST(SongSettingsTexts, MixerToColumnsAndBack)
{
    SongSettingsValues none;
    const SongChannelTexts empty = BuildSongChannelTexts(none);
    const QString sixteenCommas(16, QLatin1Char(','));
    EXPECT_EQ(empty.patch, sixteenCommas);
    EXPECT_EQ(empty.msb, sixteenCommas);
    EXPECT_EQ(empty.lsb, sixteenCommas);
    EXPECT_EQ(empty.balance, sixteenCommas);
    EXPECT_EQ(empty.volume, QStringLiteral("100,").repeated(16));
    EXPECT_EQ(empty.maskChannels, QStringLiteral("0,").repeated(16));

    const SongSettingsValues v = sampleValues();
    const SongChannelTexts t = BuildSongChannelTexts(v);
    // Three commas come with the first part, two for the empty channels 1 and 2 and one after 25.
    // The 13 added make the 16 that each column has.
    EXPECT_EQ(t.patch, QStringLiteral(",,25,") + QString(13, QLatin1Char(',')));
    EXPECT_EQ(t.msb, QStringLiteral(",,8,") + QString(13, QLatin1Char(',')));
    EXPECT_EQ(t.balance, QStringLiteral(",,,,20,") + QString(11, QLatin1Char(',')));

    // The song-wide values are plain fields of the row and are filled here directly. The
    // comparison below needs them as well as the channel texts that StoreValuesInSongRow writes.
    TVonliraSong row;
    row.Transpose = v.key;
    row.TempoNew = v.tempoPercent;
    row.GeneralVolume = v.volume;
    row.Media1 = v.extraFile;
    StoreValuesInSongRow(v, row);
    SongSettingsValues back;
    QStringList problems;
    ApplySongRowToValues(row, back, &problems);
    EXPECT_TRUE(problems.isEmpty());
    SongSettingsValues expected = v;
    expected.secondTrackVolume = 90;
    EXPECT_EQ(back, expected);
}

// Reads a row with gaps and unreadable entries. An entry that cannot be used affects its own
// channel only, and the entries after it keep their positions.
TEST(SongSettingsTexts, PatchOfOneChannelAndDamagedValues)
{
    TVonliraSong row;
    row.TempoNew = 0; // reads as 100 %
    row.GeneralVolume = 100;
    row.Patch = QStringLiteral(",,25,") + QString(13, QLatin1Char(','));
    row.MSB = QString(16, QLatin1Char(','));
    row.LSB = QString(16, QLatin1Char(','));
    row.Volume = QStringLiteral("80,x,,") + QString(13, QLatin1Char(','));
    row.MaskChannels = QStringLiteral("2,9,") + QString(14, QLatin1Char(','));
    // This text has just four entries instead of 16. The missing channels count as not set and are
    // not reported, while 300 in channel 4 is out of range and is.
    row.Balance = QStringLiteral(",,,300,");
    SongSettingsValues v;
    // Set to something other than the default of 100, so that keeping the old level and falling
    // back to the default can be told apart.
    v.channels[1].level = 55;
    QStringList problems;
    ApplySongRowToValues(row, v, &problems);
    EXPECT_EQ(v.tempoPercent, 100);
    for (int i = 0; i < 16; ++i) {
        const ChannelSettings &c = v.channels[static_cast<size_t>(i)];
        EXPECT_EQ(c.programSet, i == 2) << i;
        EXPECT_FALSE(c.panSet) << i;
    }
    EXPECT_EQ(v.channels[2].program, 25);
    // A program with empty bank entries gets bank 0 for both bytes, the same result as a damaged
    // bank byte in the file record.
    EXPECT_EQ(v.channels[2].msb, 0);
    EXPECT_EQ(v.channels[2].lsb, 0);
    EXPECT_EQ(v.channels[0].level, 80);
    EXPECT_EQ(v.secondTrackVolume, 80);
    EXPECT_EQ(v.channels[1].level, 55); // "x" leaves the channel as it is
    EXPECT_EQ(v.channels[0].output, 2);
    EXPECT_EQ(v.channels[1].output, 0); // output 9 does not exist
    // Output 9 falls back to 0 and tempo 0 reads as 100 per cent, both without an entry in the
    // list.
    EXPECT_EQ(problems.size(), 2);      // "x" and the pan of 300

    // A copy of the row in which just the song-wide numbers are out of range. They return to their
    // defaults instead of being clamped: tempo 500 becomes 100, not the nearest limit.
    TVonliraSong wild = row;
    wild.Transpose = 40;
    wild.TempoNew = 500;
    wild.GeneralVolume = -5;
    SongSettingsValues w;
    ApplySongRowToValues(wild, w, &problems);
    EXPECT_EQ(w.key, 0);
    EXPECT_EQ(w.tempoPercent, 100);
    EXPECT_EQ(w.volume, 100);
}

// Gives each test a new database with one song and records which rows the database window is told
// to refresh. Tests use the identifier taken from the cache instead of assuming a number.
class SongSettingsDatabase : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(init_database(false));
        importRows({{1, QStringLiteral("Alpha")}});
        id = SongCache->songs(1).at(0).ID;
        refreshed.clear();
        SetDatabaseWindowRowRefresh([this](qint32 songId) { refreshed << songId; });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be removed before the fixture is destroyed. A
        // later save would otherwise call into a dead object.
        SetDatabaseWindowRowRefresh({});
        LibraryTest::TearDown();
    }
    qint32 id = 0;
    QList<qint32> refreshed;
};

// Follows one save from the form values to the row, the refresh hook and the next playback. The
// refresh list must hold the identifier exactly once, so a save that notifies twice fails too.
TEST_F(SongSettingsDatabase, SaveWritesTheRowMarksItEditedAndLoadsBack)
{
    const SongSettingsValues v = sampleValues();
    ASSERT_TRUE(SaveSongSettingsToDB(id, v));
    const TVonliraSong row = SongCache->LoadSong(id);
    EXPECT_TRUE(row.Edited);
    EXPECT_EQ(row.Transpose, -3);
    EXPECT_EQ(row.TempoNew, 85);
    EXPECT_EQ(row.Patch, QStringLiteral(",,25,") + QString(13, QLatin1Char(',')));
    EXPECT_EQ(refreshed, QList<qint32>{id});

    SongSettingsValues back;
    ASSERT_TRUE(LoadSongSettingsFromDB(id, back));
    EXPECT_EQ(back.key, -3);
    EXPECT_EQ(back.channels[2].program, 25);
    // No row has this identifier. Both directions must return false, so a caller can tell a failed
    // save from a finished one.
    EXPECT_FALSE(SaveSongSettingsToDB(id + 100, v));
    EXPECT_FALSE(LoadSongSettingsFromDB(id + 100, back));

    MEDIA_FILE next;
    next.id = id;
    next.filename = QStringLiteral("/songs/Alpha.mid");
    // The row is found by next.id. Its transpose and tempo arrive as OvTone and OvTempo and its
    // title is filled in, but the file name given by the caller stays.
    const MEDIA_FILE filled = FillMediaFileFromDB(next);
    EXPECT_EQ(filled.OvTone, -3);
    EXPECT_EQ(filled.OvTempo, 85);
    EXPECT_EQ(filled.title, QStringLiteral("Alpha"));
    EXPECT_EQ(filled.filename, next.filename);
}

// CurrentMedia.id chooses the target: a nonzero identifier saves to the database row, 0 saves to a
// .vls file. The type is checked as well, and an unsupported one stores nothing. The notifier is
// cleared between the steps because its messages add up.
TEST_F(SongSettingsDatabase, FormSaveStoresTheRowOrTheFileAndTellsHow)
{
    FakePort port;
    port.values = sampleValues();
    CurrentMedia.filename = QStringLiteral("/songs/Alpha.mid");
    CurrentMedia.tipo = mftMidi;
    CurrentMedia.id = id;
    EXPECT_TRUE(SaveCurrentSongSettings(port, true));
    EXPECT_EQ(testenv::notifier().warnings, QStringList{QStringLiteral("Song-Settings saved in DATABASE")});
    // A database save must leave no file behind in the STORE folder.
    EXPECT_TRUE(QDir(StoreFolder).entryList(QDir::Files).isEmpty());

    // A song without identifier: its .vls file, named from the song at save time.
    testenv::notifier().clear();
    CurrentMedia.id = 0;
    // List index 4 would give "_05", but no such file exists, so the save below uses the plain
    // name.
    CurrentSongList = 4;
    CurrentMedia.filename = QStringLiteral("/demo/Twinkle.kar");
    EXPECT_TRUE(SaveCurrentSongSettings(port, false));
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("File VLS correctly saved!")});
    EXPECT_TRUE(QFileInfo::exists(StoreFolder + QStringLiteral("/Twinkle.kar.vls")));
    EXPECT_EQ(BuildFormSaveView(port).labelFileVls, QStringLiteral("Twinkle.kar.vls"));

    // A PDF cannot be stored.
    testenv::notifier().clear();
    CurrentMedia.tipo = mftPdf;
    EXPECT_FALSE(SaveCurrentSongSettings(port, false));
    EXPECT_FALSE(BuildFormSaveView(port).supported);
    EXPECT_EQ(testenv::notifier().infos,
              QStringList{QStringLiteral("NOT AVAILABLE. You cannot save settings for this type of file")});
}

// Checks the failure path of both targets: the return value must be false and the message must not
// claim success.
TEST_F(SongSettingsDatabase, AFailedWriteIsNeverReportedAsSaved)
{
    FakePort port;
    CurrentMedia.filename = QStringLiteral("/demo/Twinkle.kar");
    CurrentMedia.tipo = mftAudio;
    CurrentMedia.id = 0;
    // The STORE folder is a file: nothing can be written there.
    QDir(StoreFolder).removeRecursively();
    // A plain file in the folder's place blocks the write even for a user who may ignore access
    // rights, which a read-only folder would not.
    writeFile(StoreFolder, QByteArray("x"));
    EXPECT_FALSE(SaveCurrentSongSettings(port, false));
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_NE(testenv::notifier().infos.at(0), QStringLiteral("File VLS correctly saved!"));

    testenv::notifier().clear();
    // A nonzero identifier selects the database again. The missing row gives the database error
    // and does not fall back to writing a file.
    CurrentMedia.id = id + 100; // no such row
    EXPECT_FALSE(SaveCurrentSongSettings(port, false));
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("Error while saving in database!")});
}

// The second track's volume lives in a global until a save puts it into channel 1's level. The
// port reports 100 and the global holds 35, so the result shows which one was used: 100 while the
// form is shown, 35 in the stored row.
TEST_F(SongSettingsDatabase, SecondTrackVolumeIsStoredOnEverySaveNotOnShow)
{
    FakePort port;
    port.secondTrack = true;
    port.values.channels[0].level = 100;
    SecondTrackVolume = 35;
    CurrentMedia.filename = QStringLiteral("/songs/Alpha.mid");
    CurrentMedia.tipo = mftAudio;
    CurrentMedia.id = id;
    const FormSaveView shown = BuildFormSaveView(port);
    EXPECT_TRUE(shown.secondVolumeVisible);
    EXPECT_EQ(shown.rows[0].level, QStringLiteral("100 %")); // showing changes nothing
    ASSERT_TRUE(SaveCurrentSongSettings(port, true));
    SongSettingsValues back;
    ASSERT_TRUE(LoadSongSettingsFromDB(id, back));
    EXPECT_EQ(back.channels[0].level, 35);
    EXPECT_EQ(back.secondTrackVolume, 35);
}

// The question comes first, even if there turns out to be no file. The callback must run before
// the call returns here, since its result is checked at once.
TEST_F(SongSettingsDatabase, DeleteAsksAndTellsWhenThereIsNoFile)
{
    CurrentMedia.filename = QStringLiteral("/demo/Twinkle.kar");
    CurrentMedia.id = 0;
    CurrentSongList = 0;
    prompter.nextAnswer = true;
    // Starts as true so that the first check proves the callback ran and passed false.
    bool deleted = true;
    DeleteCurrentSongSettings([&deleted](bool d) { deleted = d; });
    EXPECT_FALSE(deleted);
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_TRUE(prompter.questions.at(0).startsWith(QStringLiteral(" Delete settings for this song?")));
    EXPECT_TRUE(prompter.questions.at(0).endsWith(QStringLiteral("Twinkle.kar")));
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("File VLS not found! Save first")});

    // List index 0 gives "_01". Deletion uses the list-specific name when that file exists.
    const QString file =
        writeFile(StoreFolder + QStringLiteral("/Twinkle.kar_01.vls"), QByteArray(6360, '\0'));
    DeleteCurrentSongSettings([&deleted](bool d) { deleted = d; });
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Exports twice and imports once. The .vtx file travels with the others but is left out of the
// number shown, which is why 3 files arrive under a message of 2.
TEST_F(SongSettingsDatabase, CopyingTheStoreFolderAsksBeforeReplacing)
{
    writeFile(StoreFolder + QStringLiteral("/a.kar.vls"), QByteArray(6360, '\0'));
    writeFile(StoreFolder + QStringLiteral("/b.mp3.vls"), QByteArray(2120, '\0'));
    writeFile(StoreFolder + QStringLiteral("/c.wav.vtx"), QByteArray("text"));
    const QString base = testenv::emptyHomeFolder(QStringLiteral("vls-export"));
    // A path that already ends in the exchange folder's name is used as it is, so choosing that
    // folder itself does not nest a second one inside it.
    EXPECT_EQ(VlsExchangeFolder(base + QStringLiteral("/VONLIRA.VLS")),
              base + QStringLiteral("/VONLIRA.VLS"));

    IMPORT_EXPORT_VlS(base, false);
    EXPECT_TRUE(prompter.questions.isEmpty());
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("2 .VLS copied.")});
    EXPECT_EQ(QDir(base + QStringLiteral("/VONLIRA.VLS")).entryList(QDir::Files).size(), 3);

    // The target exists now: No copies nothing, Yes replaces.
    testenv::notifier().clear();
    // Adds a third .vls file, so the later message of 3 shows that the replacing copy read the
    // STORE folder again.
    writeFile(StoreFolder + QStringLiteral("/d.kar.vls"), QByteArray(6360, '\0'));
    prompter.nextAnswer = false;
    IMPORT_EXPORT_VlS(base, false);
    EXPECT_EQ(prompter.questions,
              QStringList{QStringLiteral("A path with VLS files already exists. Replace all .VLS files?")});
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    prompter.nextAnswer = true;
    IMPORT_EXPORT_VlS(base, false);
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("3 .VLS copied.")});

    // Import back into an emptied STORE folder.
    testenv::notifier().clear();
    // The import has to create the STORE folder again. Four files come back: three .vls and the
    // .vtx.
    QDir(StoreFolder).removeRecursively();
    IMPORT_EXPORT_VlS(base, true);
    EXPECT_EQ(QDir(StoreFolder).entryList(QDir::Files).size(), 4);
}
