// The song events table, its file, the firing order across ticks and seeks,
// and the events window's rules.

#include "common/atomic_write.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "library/song_events.h"
#include "library/song_events_form.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The tests work on the global SongEvents table and on files in a scratch folder. Table and
// indexes are reset before each test, and the table is emptied again afterwards so that no events
// reach later tests in the same program.
class SongEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPlayerState();
        ClearEvents();
        // takeDue carries its progress from call to call, so the firing state must start afresh
        // along with the table.
        SongEvents.resetIndexes();
        dir = testenv::emptyHomeFolder(QStringLiteral("song-events"));
        testenv::notifier().clear();
    }
    void TearDown() override { ClearEvents(); }

    // Times of the table, in order.
    static QList<quint32> times()
    {
        // Left in table order, not sorted here, because that order is what the tests check.
        QList<quint32> t;
        for (const TVonliraEvent &e : SongEvents.events())
            t << e.time;
        return t;
    }

    QString dir;
};

// Count and number of records are separate so that a header can disagree with the data. Each
// record is zero except for its time at offset 4: record 1 starts at 284, so bytes 288 to 291 hold
// 2000.
QByteArray eventsFileBytes(qint32 count, int records)
{
    QByteArray b(4 + records * kEventRecordSize, '\0');
    qToLittleEndian<qint32>(count, b.data());
    for (int i = 0; i < records; ++i)
        qToLittleEndian<quint32>(1000 * (i + 1), b.data() + 4 + i * kEventRecordSize + 4);
    return b;
}

} // namespace

TEST_F(SongEventsTest, FileRoundTripWithPathsInBothEncodings)
{
    // Added as 2000, 1000, 3000, so the order in the file shows that the table sorts by time.
    AddEvent(0, 2000, 2, 0, 0, 0, QString());
    AddEvent(1, 1000, 0, 0, 0, 0, QStringLiteral("/pics/caffè.jpg"));        // fits Windows-1252
    AddEvent(1, 3000, 0, 0, 0, 0, QStringLiteral("/pics/\u65e5\u672c.png")); // needs UTF-8
    // Adding events sets the flag even though no file has been read.
    EXPECT_TRUE(EventsFileLoaded);
    const QString path = dir + QStringLiteral("/song.mid.vgev");
    ASSERT_TRUE(SongEvents.write(path));
    const QByteArray bytes = SongEvents.toBytes();
    ASSERT_EQ(bytes.size(), 4 + 3 * 280);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), 1);           // first by time
    // Offset 24 of a record is the path's length in bytes and the text starts at 25. The length 15
    // already shows one byte for è; UTF-8 would need 16.
    EXPECT_EQ(static_cast<quint8>(bytes.at(4 + 24)), 15);                     // "/pics/caffè.jpg"
    EXPECT_EQ(static_cast<quint8>(bytes.at(4 + 25 + 10)), 0xE8);              // è in Windows-1252
    // The key change was added first but sorts second, so it is found one record further on.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4 + 280 + 8), 2); // par1 of the key change

    // Copied before the clear, so the comparison covers whole events, including the path that
    // needs UTF-8.
    const QList<TVonliraEvent> written = SongEvents.events();
    ClearEvents();
    ASSERT_EQ(SongEvents.load(path), SongEventList::LoadResult::Loaded);
    EXPECT_EQ(SongEvents.events(), written);
    // A load also puts both indexes back to -1, so firing begins anew with the loaded events.
    EXPECT_EQ(SongEvents.dueIndex(), -1);
    EXPECT_EQ(SongEvents.runIndex(), -1);
}

TEST_F(SongEventsTest, DamagedFilesFailAndLeaveTheTable)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        SongEventList::LoadResult result;
    };
    QByteArray huge = eventsFileBytes(0, 1);
    // In 32 bits the product wraps to -280, which would look smaller than the file, so the size
    // check needs a wider type.
    qToLittleEndian<qint32>(0x7FFFFFFF, huge.data()); // count x 280 overflows 32 bits
    // A valid header with count 0 is Empty, while a file too short to hold the count is Failed.
    const Case cases[] = {
        {"count 3 with two records", eventsFileBytes(3, 2), SongEventList::LoadResult::Failed},
        {"negative count", eventsFileBytes(-1, 1), SongEventList::LoadResult::Failed},
        {"count too large for 32 bits", huge, SongEventList::LoadResult::Failed},
        {"three bytes", QByteArray(3, '\0'), SongEventList::LoadResult::Failed},
        {"empty file", QByteArray(), SongEventList::LoadResult::Failed},
        {"count 0", eventsFileBytes(0, 0), SongEventList::LoadResult::Empty},
        {"count 2 with two records", eventsFileBytes(2, 2), SongEventList::LoadResult::Loaded},
    };
    for (const Case &c : cases) {
        SongEvents.clear();
        // A marker event: a load that ends as Failed or Empty must leave it in place, and only
        // Loaded may replace it.
        SongEvents.add(4, 777, 50, 0, 0, 0, QString());
        const QString path = dir + QStringLiteral("/case.vgev");
        ASSERT_TRUE(WriteFileAtomic(path, c.bytes));
        QString error;
        EXPECT_EQ(SongEvents.load(path, &error), c.result) << c.name;
        if (c.result != SongEventList::LoadResult::Loaded) {
            ASSERT_EQ(SongEvents.count(), 1) << c.name;
            EXPECT_EQ(SongEvents.events().at(0).time, 777u) << c.name;
        }
        if (c.result == SongEventList::LoadResult::Failed) {
            EXPECT_FALSE(error.isEmpty()) << c.name;
        }
    }
    // The error argument is optional and left out here.
    EXPECT_EQ(SongEvents.load(dir + QStringLiteral("/missing.vgev")), SongEventList::LoadResult::Failed);
}

TEST_F(SongEventsTest, EditsCheckTheirIndexAndKeepTheOrder)
{
    AddEvent(0, 30000, 1, 0, 0, 0, QString());
    AddEvent(0, 10000, 2, 0, 0, 0, QString());
    AddEvent(0, 20000, 3, 0, 0, 0, QString());
    EXPECT_EQ(times(), (QList<quint32>{10000, 20000, 30000}));

    // Deleting event 0 of three: the last takes its place, then a sort.
    EXPECT_TRUE(DeleteEvent(0));
    EXPECT_EQ(times(), (QList<quint32>{20000, 30000}));
    EXPECT_FALSE(DeleteEvent(2));
    EXPECT_FALSE(DeleteEvent(-1));
    EXPECT_FALSE(SetEventTime(5, 100));
    // Time 0 is refused because an event at 0 never fires, as the firing test shows.
    EXPECT_FALSE(SetEventTime(0, 0));
    // A time edit sorts the table again: the event at 30000 moves from index 1 to index 0, so an
    // index held across the edit may name another event.
    EXPECT_TRUE(SetEventTime(1, 5000));
    EXPECT_EQ(times(), (QList<quint32>{5000, 20000}));
    EXPECT_FALSE(SetEventPar1(2, 1));
    EXPECT_TRUE(SetEventPar1(0, -7));
    EXPECT_EQ(SongEvents.events().at(0).par1, -7);
    EXPECT_TRUE(DeleteEvent(0));
    // Removing the last event also clears EventsFileLoaded, and a further delete finds no valid
    // index.
    EXPECT_TRUE(DeleteEvent(0));
    EXPECT_FALSE(EventsFileLoaded);
    EXPECT_FALSE(DeleteEvent(0));
}

TEST_F(SongEventsTest, PathsAreCutOnACharacterBoundary)
{
    const QString ascii = QStringLiteral("/") + QString(300, QLatin1Char('a'));
    // The limit is 255 encoded bytes, not characters: the length is stored in one byte, and 25 +
    // 255 fills the 280-byte record.
    EXPECT_EQ(CutEventPath(ascii).size(), 255);
    // Three UTF-8 bytes each: 85 characters fill 255 bytes.
    const QString cjk = QString(100, QChar(0x65e5));
    EXPECT_EQ(CutEventPath(cjk), QString(85, QChar(0x65e5)));
    // A four-byte character that does not fit whole is dropped whole.
    const QString emoji = QString(253, QLatin1Char('b')) + QStringLiteral("\U0001F600");
    EXPECT_EQ(CutEventPath(emoji), QString(253, QLatin1Char('b')));
    // The full 300-byte path goes in; what the table keeps must still encode to at most 255 bytes.
    AddEvent(1, 100, 0, 0, 0, 0, cjk);
    EXPECT_LE(EncodeEventPath(SongEvents.events().at(0).par5).size(), 255);
    EXPECT_EQ(DecodeEventPath(EncodeEventPath(cjk.left(85))), cjk.left(85));
    // A Windows-1252 text whose bytes would read as other UTF-8 goes as UTF-8.
    const QString tricky = QStringLiteral("\u00c3\u00a9");
    EXPECT_EQ(DecodeEventPath(EncodeEventPath(tricky)), tricky);
    // So does one whose bytes begin like a UTF-8 byte-order mark: the stored
    // bytes EF BB BF EF BB BF 8E (a fuzzing input) read as "\u00ef\u00bb\u00bf\u017d",
    // which then writes and reads back whole.
    const QString marked = DecodeEventPath(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\x8E"));
    EXPECT_EQ(marked, QStringLiteral("\u00ef\u00bb\u00bf\u017d"));
    EXPECT_EQ(DecodeEventPath(EncodeEventPath(marked)), marked);
}

TEST_F(SongEventsTest, FiringAcrossTicksAndSeeks)
{
    // The numbers in fired are table positions counted from 1, unlike the zero-based indexes of
    // the edit functions.
    struct Tick {
        quint32 pos;
        QList<int> fired;
    };
    struct Case {
        const char *name;
        QList<quint32> events;
        QList<Tick> ticks;
    };
    // An event fires on the first tick at or past its time. A step back rearms only the events
    // after the new position: from 31000 to 15000, events 2 and 3 can fire again but event 1 at
    // 10000 does not.
    const Case cases[] = {
        {"two due in one tick fire in time order", {5000, 5050}, {{4990, {}}, {5090, {1, 2}}, {6000, {}}}},
        {"time 0 never fires", {0, 1000}, {{0, {}}, {500, {}}, {1000, {2}}, {2000, {}}}},
        {"seek to 15 s fires 20 s and 30 s again",
         {10000, 20000, 30000},
         {{31000, {1, 2, 3}}, {15000, {}}, {20000, {2}}, {30000, {3}}}},
        {"seek to 5 s fires all three again",
         {10000, 20000, 30000},
         {{31000, {1, 2, 3}}, {5000, {}}, {10000, {1}}, {20000, {2}}, {30000, {3}}}},
    };
    for (const Case &c : cases) {
        ClearEvents();
        for (quint32 t : c.events)
            AddEvent(0, t, 1, 0, 0, 0, QString());
        SongEvents.resetIndexes();
        // The ticks of a case must run in this order, since each result depends on the position
        // before it.
        for (const Tick &t : c.ticks)
            EXPECT_EQ(SongEvents.takeDue(t.pos), t.fired) << c.name << " at " << t.pos;
    }
}

TEST_F(SongEventsTest, NumbersAreClampedToTheirTypeAndUnknownTypesShowQuestionMark)
{
    struct Case {
        qint32 type;
        qint64 value;
        qint32 clamped;
        const char *name;
    };
    // Type 0 is held to -12..12, type 2 to 1..999 and type 4 to 0..100. Types 1 and 7 take no
    // number, so 9 becomes 0.
    const Case cases[] = {
        {0, 40, 12, "Key Change"},    {0, -40, -12, "Key Change"},
        {2, 0, 1, "Pdf Page Number"}, {2, 5000, 999, "Pdf Page Number"},
        {4, 400, 100, "Song Volume"}, {4, -1, 0, "Song Volume"},
        {1, 9, 0, "Image/Txt/Pdf"},   {7, 9, 0, "?"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClampEventPar1(c.type, c.value), c.clamped) << c.name;
        EXPECT_EQ(EventTypeName(c.type), QString::fromUtf8(c.name));
    }
    // The fields are type, time and par1, then the rest. For the unknown type 9 the grid leaves
    // the number blank, although par1 is 5.
    const EventGridRow unknown = EventGridRowOf(TVonliraEvent{9, 100, 5, 0, 0, 0, QString()});
    EXPECT_EQ(unknown.name, QStringLiteral("?"));
    EXPECT_EQ(unknown.number, QString());
    // The grid clamps for display too: a stored 250, which did not pass through an edit, shows as
    // 100.
    EXPECT_EQ(EventGridRowOf(TVonliraEvent{4, 100, 250, 0, 0, 0, QString()}).number, QStringLiteral("100"));
}

TEST_F(SongEventsTest, WindowAddsAfterThePositionAndRefusesWithoutAFile)
{
    // An empty result means success; otherwise it is the message for the user. The event lands 1
    // ms after the position, and 2.4 is stored as 2.
    EXPECT_EQ(AddEventAtPosition(0, 12345, 2.4, QString()), QString());
    ASSERT_EQ(SongEvents.count(), 1);
    EXPECT_EQ(SongEvents.events().at(0).time, 12346u);
    EXPECT_EQ(SongEvents.events().at(0).par1, 2);

    EXPECT_EQ(AddEventAtPosition(1, 500, 0, QString()), QStringLiteral("Choose a valid file before!"));
    // At 305 characters the path is over the limit. The window refuses it instead of cutting it,
    // so the count stays at 1.
    const QString longPath = QStringLiteral("/") + QString(300, QLatin1Char('p')) + QStringLiteral(".jpg");
    EXPECT_FALSE(AddEventAtPosition(1, 500, 0, longPath).isEmpty());
    EXPECT_EQ(SongEvents.count(), 1);
    EXPECT_EQ(AddEventAtPosition(1, 500, 0, QStringLiteral("/pics/a.jpg")), QString());
    EXPECT_EQ(SongEvents.events().at(0).par5, QStringLiteral("/pics/a.jpg"));

    // Position 0 gives time 1, which keeps the event clear of time 0, where it would never fire.
    EXPECT_EQ(AddEventAtPosition(4, 0, 100, QString()), QString());
    // Grid edits: a volume of 400 stores 100, a time of 0 stores 1, text is refused.
    const int volume = 0; // the event at 1 ms sorts first
    ASSERT_EQ(SongEvents.events().at(volume).mType, 4);
    // nullopt means the edit was accepted, even if the value was clamped; a value in the optional
    // means it was refused.
    EXPECT_EQ(EditEventNumber(volume, QStringLiteral("400")), std::nullopt);
    EXPECT_EQ(SongEvents.events().at(volume).par1, 100);
    // The table now holds times 1, 501 and 12346, so index 2 is the key change, which then shares
    // time 1 with the volume event.
    EXPECT_EQ(EditEventTime(2, QStringLiteral("0"), 60000), std::nullopt);
    EXPECT_EQ(SongEvents.events().at(0).time, 1u);
    // The last argument is the upper bound for the time, so 999999 is stored as 60000 and the
    // event moves to the end.
    EXPECT_EQ(EditEventTime(0, QStringLiteral("999999"), 60000), std::nullopt);
    EXPECT_EQ(SongEvents.events().last().time, 60000u);
    EXPECT_TRUE(EditEventTime(0, QStringLiteral("12a"), 60000).has_value());
    // Index 9 is past the end and is refused like bad text.
    EXPECT_TRUE(EditEventNumber(9, QStringLiteral("1")).has_value());
}

TEST_F(SongEventsTest, SavingAndDeletingTheFile)
{
    const QString path = dir + QStringLiteral("/song.kar.vgev");
    QString message;
    // No events: a file with count 0, which the next load takes as empty.
    ASSERT_TRUE(SaveSongEvents(path, message));
    EXPECT_EQ(message, QStringLiteral("Events correctly saved"));
    EXPECT_EQ(SongEvents.load(path), SongEventList::LoadResult::Empty);

    // Saving does not create missing folders; it fails and puts the reason in message.
    EXPECT_FALSE(SaveSongEvents(dir + QStringLiteral("/no/such/folder/x.vgev"), message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error while saving events")));

    AddEvent(3, 100, 0, 0, 0, 0, QString());
    ASSERT_TRUE(SaveSongEvents(path, message));
    // One call removes the file, empties the table and clears EventsFileLoaded.
    EXPECT_TRUE(DeleteAllSongEvents(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(SongEvents.count(), 0);
    EXPECT_FALSE(EventsFileLoaded);
}

TEST_F(SongEventsTest, LinkedFilesOfMissingPaths)
{
    // The data paths are global, so they are pointed at a scratch folder here and must be reset at
    // the end of the test.
    SetupDataPaths(false, testenv::emptyHomeFolder(QStringLiteral("linked-docs")));
    ASSERT_TRUE(CreateDataFolders(false));
    const QString linked = DataFolder + QStringLiteral("/_vgev_linked_files_/Pics");
    QDir().mkpath(linked);
    ASSERT_TRUE(WriteFileAtomic(linked + QStringLiteral("/a.jpg"), QByteArray("jpg")));
    // A missing path is matched by its last folder and file name, here Pics and a.jpg, under the
    // linked files folder. Backslashes count as separators on every platform.
    EXPECT_EQ(ResolveEventLinkedFile(QStringLiteral("D:\\Old\\Pics\\a.jpg")),
              linked + QStringLiteral("/a.jpg"));
    EXPECT_EQ(ResolveEventLinkedFile(linked + QStringLiteral("/a.jpg")), linked + QStringLiteral("/a.jpg"));
    // With .. as the last folder, the path comes back unchanged.
    EXPECT_EQ(ResolveEventLinkedFile(QStringLiteral("D:\\Old\\..\\a.jpg")),
              QStringLiteral("D:\\Old\\..\\a.jpg"));
    ResetDataPaths();
}
