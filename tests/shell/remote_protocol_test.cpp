// The embedded mode's line protocol: host lines cut from the byte stream,
// each command on a recording player, the lines sent back and the info reply.

#include "shell/mainwindow/remote_link.h"
#include "shell/mainwindow/remote_protocol.h"

#include <gtest/gtest.h>

#include <limits>

#include <vector>

namespace {

// Runs the command handler, the info reply, the line reader and the link functions with no socket
// and no window. A fake player and a fake line sink write what reaches them into string lists, so
// a test compares whole ordered lists instead of single calls. Most inputs sit in tables whose
// rows become separate tests. The handler and the link share the global RemoteClientPrefix, the
// identifier of the host's current song, so tests that set it also clear it at their end.
class RecordingPlayer : public RemotePlayer {
public:
    void stopButton() override { calls << "stop"; }
    // No file is looked up: a path counts as playable unless it begins with "/missing", so
    // "/songs/a.kar" need not exist.
    bool songFilePlayable(const QString &path) override { return !path.startsWith("/missing"); }
    void startSong(const QString &path) override
    {
        // The key is read at the moment of the call, which shows that the handler sets it before
        // it starts the song. With "s1|start|/songs/a.kar|2" a later setKeyShift would log "key 0"
        // instead of "key 2".
        calls << "start " + path + " key " + QString::number(key);
    }
    void playPause(bool justPlay) override { calls << (justPlay ? "play" : "pause"); }
    void seekRelative(int seconds) override { calls << "seek " + QString::number(seconds); }
    void toggleMelody() override { calls << "melody"; }
    int keyShift() const override { return key; }
    // Not logged; the result is seen through the key in the start entry and through keyAfter.
    void setKeyShift(int k) override { key = k; }
    // Leaves `key` alone, so a tone line reaches its keyAfter only if the handler also calls
    // setKeyShift.
    void setSongKey(int k) override { calls << "songKey " + QString::number(k); }
    // Receives the change and not the new key: from 2 to -3 it is -5. With no change the call is
    // not expected at all.
    void transposeChords(int semitones) override { calls << "chords " + QString::number(semitones); }
    RemoteInfo info() const override
    {
        RemoteInfo i = shown;
        // The key comes from the player and not from `shown`, so a reply reports the key that the
        // handler has set.
        i.keyShift = key;
        return i;
    }
    void closeWindow() override { calls << "close"; }

    QStringList calls;
    int key = 0;
    RemoteInfo shown;
};

struct ProtocolCase {
    const char *name;
    QString prefixBefore;
    QStringList lines;
    QStringList calls; // on the player, in order
    QStringList sent;  // to the host, in order
    QString prefixAfter;
    int keyAfter;
};

class RemoteProtocol : public ::testing::TestWithParam<ProtocolCase> {
protected:
    // The prefix is global and outlives the case; left set, it would change the first finish line
    // of a later test.
    void TearDown() override { RemoteClientPrefix.clear(); }
};

TEST_P(RemoteProtocol, RunsTheLinesOnThePlayer)
{
    const ProtocolCase &c = GetParam();
    // Set before any line runs, because a start with another identifier sends the finish line of
    // this one first.
    RemoteClientPrefix = c.prefixBefore;
    RecordingPlayer player;
    QStringList sent;
    // One player and one list serve all lines of a case, so a later line meets the key and prefix
    // that the earlier ones left.
    for (const QString &line : c.lines)
        HandleRemoteCommand(line, player, [&](const QString &out) { sent << out; });
    EXPECT_EQ(player.calls, c.calls);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(RemoteClientPrefix, c.prefixAfter);
    EXPECT_EQ(player.key, c.keyAfter);
}

// Keys are held to -12..12: a start at 40 plays at 12, then tone -99 gives -12, so the chords move
// by -12 - 12 = -24. A start for a missing file first finishes s1, takes over s2 as the prefix and
// then finishes s2. Calls and sent lines are separate lists, so a row does not fix the order
// between a call and a line.
const ProtocolCase kProtocolCases[] = {
    {"FirstStartSendsAFinishWithAnEmptyIdentifier",
     "",
     {"s1|start|/songs/a.kar|0"},
     {"stop", "start /songs/a.kar key 0"},
     {"|finish"},
     "s1",
     0},
    {"SameIdentifierAgainRestartsWithoutAFinish",
     "",
     {"s1|start|/songs/a.kar|2", "s1|start|/songs/a.kar|3"},
     {"stop", "start /songs/a.kar key 2", "stop", "start /songs/a.kar key 3"},
     {"|finish"},
     "s1",
     3},
    {"ANewIdentifierFinishesThePreviousOne",
     "s1",
     {"s2|start|/songs/b.kar|0"},
     {"stop", "start /songs/b.kar key 0"},
     {"s1|finish"},
     "s2",
     0},
    {"PlayAndCloseWorkWithAnyIdentifier",
     "s1",
     {"other|play", "other|close"},
     {"play", "close"},
     {},
     "s1",
     0},
    {"PauseWithAnOldIdentifierIsIgnored", "s2", {"s1|pause", "s2|pause"}, {"pause"}, {}, "s2", 0},
    {"CommandsOfTheCurrentSong",
     "s1",
     {"s1|stop", "s1|ff", "s1|rw", "s1|melody"},
     {"stop", "seek 3", "seek -3", "melody"},
     {},
     "s1",
     0},
    {"ToneIsAbsoluteAndMovesTheChordsByTheChange",
     "",
     {"s1|start|/songs/a.kar|2", "s1|tone|-3"},
     {"stop", "start /songs/a.kar key 2", "songKey -3", "chords -5"},
     {"|finish"},
     "s1",
     -3},
    {"ToneToTheSameKeyMovesNoChord", "s1", {"s1|tone|0"}, {"songKey 0"}, {}, "s1", 0},
    {"KeysAreClampedToAnOctave",
     "",
     {"s1|start|/songs/a.kar|40", "s1|tone|-99"},
     {"stop", "start /songs/a.kar key 12", "songKey -12", "chords -24"},
     {"|finish"},
     "s1",
     -12},
    {"AStartForAMissingFileFinishesAtOnce",
     "s1",
     {"s2|start|/missing/x.kar|0"},
     {"stop"},
     {"s1|finish", "s2|finish"},
     "s2",
     0},
    {"AStartWithoutAPathFinishesAtOnce", "s1", {"s1|start||0"}, {"stop"}, {"s1|finish"}, "s1", 0},
    {"TooFewFieldsDoNothing", "s1", {"s2|start|/songs/a.kar", "s1|tone", "s1", ""}, {}, {}, "s1", 0},
    {"AKeyThatIsNoNumberDoesNothing",
     "s1",
     {"s2|start|/songs/a.kar|two", "s1|tone|1.5", "s1|tone|"},
     {},
     {},
     "s1",
     0},
    {"UnknownAndCaseChangedCommandsAreIgnored", "s1", {"s1|Play", "s1|eject", "s1|STOP"}, {}, {}, "s1", 0},
    {"ExtraFieldsAreIgnored",
     "s1",
     {"s1|stop|now", "s1|tone|4|x"},
     {"stop", "songKey 4", "chords 4"},
     {},
     "s1",
     4},
    {"InfoWhileStopped", "s1", {"s1|info"}, {}, {"s1|info|00:00|00:00|0|0"}, "s1", 0},
};

// The case name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RemoteProtocol, ::testing::ValuesIn(kProtocolCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RemoteInfoReply, ShowsPositionLengthKeyStateAndFlags)
{
    struct Case {
        RemoteInfo info;
        const char *expected;
    };
    // The values are position, length, key, state and two flags. Seconds are cut and not rounded:
    // 83.9 shows as 01:23, and 245 as 04:05. A position below zero shows as 00:00. A flag adds its
    // field only when set, with M before +.
    const Case cases[] = {
        {{0, 0, 0, 0, false, false}, "id|info|00:00|00:00|0|0"},
        {{83.9, 245, -3, 1, false, false}, "id|info|01:23|04:05|-3|1"},
        {{12, 60, 2, 3, true, false}, "id|info|00:12|01:00|2|3|M"},
        {{12, 60, 0, 2, false, true}, "id|info|00:12|01:00|0|2|+"},
        {{12, 60, 0, 1, true, true}, "id|info|00:12|01:00|0|1|M|+"},
        {{-1, 60, 0, 0, false, false}, "id|info|00:00|01:00|0|0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildRemoteInfoReply("id", c.info), c.expected);
}

TEST(RemoteInfoReply, APositionFarPastAnySongIsHeldToTheLongestLength)
{
    // The expected text comes from the same function, so the test fixes the limit and not how such
    // a long time is written. The limit matters because converting 1e300 to an integer type is
    // undefined in C++.
    const quint32 longest = std::numeric_limits<quint32>::max();
    const QString held = BuildRemoteInfoReply("id", RemoteInfo{double(longest), 60, 0, 1, false, false});
    EXPECT_EQ(BuildRemoteInfoReply("id", RemoteInfo{1e300, 60, 0, 1, false, false}), held);
}

TEST(RemoteInfoReply, InfoAfterAPlayingStartReportsTheSong)
{
    RecordingPlayer player;
    // 61.5 seconds must appear as 01:01 and 200 as 03:20, while the key 0 given here gives way to
    // the -2 of the start line.
    player.shown = RemoteInfo{61.5, 200, 0, 1, true, false};
    QStringList sent;
    const auto send = [&](const QString &out) { sent << out; };
    HandleRemoteCommand("song 7|start|/songs/a.kar|-2", player, send);
    HandleRemoteCommand("song 7|info", player, send);
    EXPECT_EQ(sent, QStringList({"|finish", "song 7|info|01:01|03:20|-2|1|M"}));
    // A plain TEST has no TearDown to do this.
    RemoteClientPrefix.clear();
}

struct ReaderCase {
    const char *name;
    // Each element is one feed call, as if the bytes had arrived in these pieces.
    std::vector<QByteArray> chunks;
    QStringList lines;
    int dropped;
};

class RemoteLines : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(RemoteLines, CutsTheBytesIntoLines)
{
    const ReaderCase &c = GetParam();
    // The same reader takes all chunks, since it must keep an unfinished line from one feed to the
    // next.
    RemoteLineReader reader;
    QStringList lines;
    for (const QByteArray &chunk : c.chunks)
        lines << reader.feed(chunk);
    EXPECT_EQ(lines, c.lines);
    // Tells a rejected line from an empty one: both yield no line, but only the rejected one is
    // counted.
    EXPECT_EQ(reader.droppedLines(), c.dropped);
}

QByteArray repeated(char c, int n)
{
    return QByteArray(n, c);
}

// The cap is 64 * 1024 = 65536 bytes without the line ending: "a|" and 65534 letters just fit, one
// letter more drops the line. Two pieces of 40000 pass the cap together, and the rest up to the
// line feed goes too, counted as one line. The byte-order mark literal is split because the "a"
// after \xBF would be read as another hex digit.
const ReaderCase kReaderCases[] = {
    {"LineFeedEnds", {"a|play\nb|stop\n"}, {"a|play", "b|stop"}, 0},
    {"CarriageReturnBeforeTheLineFeedIsDropped", {"a|play\r\nb|info\r\n"}, {"a|play", "b|info"}, 0},
    {"OnlyTheLastCarriageReturnGoes", {"a|\rplay\r\r\n"}, {"a|\rplay\r"}, 0},
    {"ALineInPieces", {"s1|sta", "rt|/songs/", "a.kar|0", "\n"}, {"s1|start|/songs/a.kar|0"}, 0},
    {"AnUnfinishedLineWaits", {"s1|play"}, {}, 0},
    {"EmptyLinesAreSkipped", {"\n\r\n\na|play\n"}, {"a|play"}, 0},
    // A fuzzing input: a line of a UTF-8 byte-order mark alone.
    {"AByteOrderMarkAloneIsAnEmptyLine",
     {"\xEF\xBB\xBF\r\n\xEF\xBB\xBF"
      "a|play\n"},
     {"a|play"},
     0},
    {"Utf8Text",
     {"canzone \xC3\xA8|start|/m\xC3\xBAsica/\xE2\x99\xAA.kar|0\n"},
     {QString::fromUtf8("canzone \xC3\xA8|start|/m\xC3\xBAsica/\xE2\x99\xAA.kar|0")},
     0},
    {"BadUtf8DropsTheLine", {"a|start|/songs/\xE8.kar|0\nb|play\n"}, {"b|play"}, 1},
    {"ATruncatedUtf8SequenceDropsTheLine", {"a|info\xC3\nb|play\n"}, {"b|play"}, 1},
    {"ALineAtTheCapIsKept",
     {"a|" + repeated('x', 64 * 1024 - 2) + "\r\n"},
     {"a|" + QString(64 * 1024 - 2, 'x')},
     0},
    {"AnOverLongLineIsDroppedWhole", {"a|" + repeated('x', 64 * 1024 - 1) + "\nb|play\n"}, {"b|play"}, 1},
    {"AnOverLongLineInPiecesIsDroppedToItsEnd",
     {repeated('y', 40000), repeated('y', 40000), "|tail|\n", "c|stop\n"},
     {"c|stop"},
     1},
    {"AHugeStreamWithoutLineFeedKeepsNothing",
     {repeated('z', 200000), repeated('z', 200000), "\nd|play\n"},
     {"d|play"},
     1},
};

INSTANTIATE_TEST_SUITE_P(Table, RemoteLines, ::testing::ValuesIn(kReaderCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Lines go out only through the registered connection, and only while it is up.
class RecordingSink : public RemoteLineSink {
public:
    bool isConnected() const override { return up; }
    // Records even while `up` is false, so a missing line proves that the link asked isConnected
    // first.
    void writeLine(const QString &line) override { lines << line; }
    bool up = true;
    QStringList lines;
};

TEST(RemoteLink, SendsTheFinishLineOnlyWhileConnected)
{
    EXPECT_FALSE(RemoteHostConnected());
    SendRemoteFinish(); // nobody to send to: nothing happens

    RecordingSink sink;
    // The link is given the address of a local object, so it must be taken back before the test
    // returns.
    SetRemoteLineSink(&sink);
    RemoteClientPrefix = "song 3";
    EXPECT_TRUE(RemoteHostConnected());
    SendRemoteFinish();
    // The sink stays registered but reports itself down, which must stop sending just as having no
    // sink does.
    sink.up = false;
    EXPECT_FALSE(RemoteHostConnected());
    SendRemoteFinish();
    EXPECT_FALSE(SendRemoteLine("x|info|00:00|00:00|0|0"));
    SetRemoteLineSink(nullptr);
    RemoteClientPrefix.clear();
    // Three finish calls leave one line: the first had no sink and the third met a sink that was
    // down.
    EXPECT_EQ(sink.lines, QStringList({"song 3|finish"}));
}

} // namespace
