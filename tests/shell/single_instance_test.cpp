// One instance per user: the lock, the hand-over of a file from a second
// start, a lock and a socket left by an ended instance, and messages that are
// too long or malformed.

#include "shell/startup/single_instance.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Each test gets an emptied folder, and the SingleInstance objects built on it stand for separate
// starts of the program, all inside this one process. The folder is what ties them together: the
// lock file and the socket both live in it, so the first object to call claim() becomes First and
// a later one Second while the first lives. A test then sends a path from a second object and
// watches activationRequested on the first through a QSignalSpy.
class SingleInstanceTest : public ::testing::Test {
protected:
    // The folder is emptied for each test because all tests use the same name; a lock or socket
    // left by one test would otherwise decide the role in the next.
    void SetUp() override
    {
        folder_ = testenv::emptyHomeFolder(QStringLiteral("run"));
        ASSERT_FALSE(folder_.isEmpty());
    }

    // EXPECT is used here, not ASSERT, because GoogleTest's ASSERT macros need a function that
    // returns void. The QFile closes when the function returns, so the four bytes are on disk
    // before the caller uses the path.
    QString makeFile(const QString &name)
    {
        const QString path = testenv::privateHome() + '/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MThd");
        return path;
    }

    // Sends raw bytes to `first` and returns its one-byte answer (-1: none).
    static int sendRaw(const SingleInstance &first, const QByteArray &bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        if (!socket.waitForConnected(5000))
            return -1;
        socket.write(bytes);
        socket.flush();
        // The spy's wait() runs the event loop, so objects living in this thread can go on working
        // while the answer is awaited.
        QSignalSpy ready(&socket, &QLocalSocket::readyRead);
        // The bytes are checked before waiting, since an answer that is already here would give no
        // further signal. After 5 seconds without one wait() returns false, the loop ends and the
        // empty read becomes -1.
        while (socket.bytesAvailable() == 0 && ready.wait(5000)) {
        }
        const QByteArray answer = socket.read(1);
        return answer.isEmpty() ? -1 : answer.at(0);
    }

    // Builds a message by hand so that the header can lie. The header is eight bytes, the code and
    // then the length, both big-endian: code 1125 with a five-byte payload starts 00 00 04 65 00
    // 00 00 05. With a negative `length` the real payload size is written; any other value is
    // written as given, whatever the payload holds.
    static QByteArray message(quint32 code, const QByteArray &payload, qint64 length = -1)
    {
        // The buffer may start uninitialized because the two four-byte writes below cover all
        // eight bytes.
        QByteArray out(8, Qt::Uninitialized);
        qToBigEndian<quint32>(code, out.data());
        qToBigEndian<quint32>(static_cast<quint32>(length < 0 ? payload.size() : length), out.data() + 4);
        return out + payload;
    }

    QString folder_;
};

// The name mixes Cyrillic, Japanese, accented Latin and an emoji, which takes two UTF-16 units and
// four UTF-8 bytes, so a conversion through a narrower character set anywhere on the way would
// change the path.
TEST_F(SingleInstanceTest, SecondStartHandsANonLatinPathOverIntact)
{
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    EXPECT_TRUE(first.isListening());
    first.setReady(true);
    QSignalSpy requests(&first, &SingleInstance::activationRequested);

    const QString file = makeFile(QStringLiteral("Песня 日本語 ñandú 🎤.kar"));
    SingleInstance second(folder_);
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(second.handOver(HandOverPathFor(file)));

    // The signal may already have come during handOver(). wait() reports only a new signal, so the
    // spy's contents have to be looked at first.
    ASSERT_TRUE(!requests.isEmpty() || requests.wait(5000));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().first().toString(), file);
}

// Without an argument a second start only raises the first; a missing path
// or a folder is handed over too, so the first instance can say what is wrong.
TEST_F(SingleInstanceTest, SecondStartHandsOverAnyArgument)
{
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    first.setReady(true);
    QSignalSpy requests(&first, &SingleInstance::activationRequested);

    // The empty argument must stay empty on its way: made absolute like the others, it would name
    // the current folder and not ask for the window alone.
    const QStringList arguments = {QString(), testenv::privateHome() + QStringLiteral("/missing.kar"),
                                   testenv::privateHome()};
    for (const QString &argument : arguments) {
        SingleInstance second(folder_);
        ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
        EXPECT_TRUE(second.handOver(HandOverPathFor(argument)));
    }
    // One wait() may return after a single signal, so it is repeated until all three are in or 5
    // seconds pass without one.
    while (requests.size() < 3 && requests.wait(5000)) {
    }
    ASSERT_EQ(requests.size(), 3);
    // The requests must come in the order of the sends. The null string sent first compares equal
    // to an empty one in Qt.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(requests.at(i).first().toString(), arguments.at(i));
}

// A relative path has a meaning only in the sender's current folder, and the first instance may
// have been started in another one. The path is therefore resolved before it is sent.
TEST_F(SingleInstanceTest, SenderMakesTheArgumentAbsolute)
{
    const QString file = makeFile(QStringLiteral("rel.kar"));
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(testenv::privateHome()));
    const QString sent = HandOverPathFor(QStringLiteral("rel.kar"));
    // The current folder belongs to the whole process, so it is put back before the check, and
    // later tests don't run in the changed one.
    QDir::setCurrent(oldCwd);
    EXPECT_EQ(sent, file);
}

// The answer to the sender and the signal to the window are separate steps: the path is accepted
// at once, but it is held back until setReady(true).
TEST_F(SingleInstanceTest, HandOverBeforeStartupIsDoneWaits)
{
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    QSignalSpy requests(&first, &SingleInstance::activationRequested);
    const QString file = makeFile(QStringLiteral("early.kar"));

    SingleInstance second(folder_);
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    // The sender has its answer although the first instance is not ready.
    EXPECT_TRUE(second.handOver(HandOverPathFor(file)));
    // Gives a signal that was queued by mistake the chance to arrive; without this the empty spy
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests.isEmpty());

    first.setReady(true);
    ASSERT_TRUE(!requests.isEmpty() || requests.wait(5000));
    EXPECT_EQ(requests.first().first().toString(), file);
}

TEST_F(SingleInstanceTest, OnlyOneOfSeveralStartsIsFirst)
{
    // Held by pointer so that it can be ended in the middle of the test while b and c still exist.
    auto a = std::make_unique<SingleInstance>(folder_);
    SingleInstance b(folder_);
    SingleInstance c(folder_);
    EXPECT_EQ(a->claim(), SingleInstance::Role::First);
    EXPECT_EQ(b.claim(), SingleInstance::Role::Second);
    EXPECT_EQ(c.claim(), SingleInstance::Role::Second);
    a.reset();
    // The first has ended: the next start takes its place.
    SingleInstance d(folder_);
    // b and c are still alive here, so an instance that was told Second must hold nothing that
    // keeps a later start from becoming First.
    EXPECT_EQ(d.claim(), SingleInstance::Role::First);
    EXPECT_TRUE(d.isListening());
}

TEST_F(SingleInstanceTest, LockAndSocketOfAnEndedInstanceAreTakenOver)
{
    const QString socketPath = folder_ + '/' + QLatin1String(kSingleInstanceName);
    // A socket file nobody listens on, as a crash leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed so that the copied path is followed by a NUL; the strict size check below leaves room
    // for it.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    // bind() creates the socket file and close() does not remove it, so the path stays behind with
    // no listener.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socketPath));
    // A lock file of a process that no longer runs.
    QFile lock(socketPath + QStringLiteral(".lock"));
    // The first line is a process number above the largest one Linux hands out (4194304), so no
    // running process can own this lock.
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("99999999\nvonlira-gold\n\n");
    // Closing writes the buffered text out, so that claim() finds the full lock file.
    lock.close();

    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    EXPECT_TRUE(first.isListening());
    first.setReady(true);
    QSignalSpy requests(&first, &SingleInstance::activationRequested);
    SingleInstance second(folder_);
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    // A hand-over that arrives shows that the path now leads to a live server, not just that the
    // old file was tolerated.
    EXPECT_TRUE(second.handOver(QString()));
    EXPECT_TRUE(!requests.isEmpty() || requests.wait(5000));
}

// On Linux, connecting to a socket file needs write permission on it, so taking it from group and
// others keeps other ordinary users from sending.
TEST_F(SingleInstanceTest, SocketIsTheUsersAlone)
{
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    const QFile::Permissions p = QFileInfo(first.socketPath()).permissions();
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

// Each message goes over a real connection, and the byte that comes back is compared. A message
// refused here causes no activationRequested, unlike a well-formed path that the path check turns
// down.
TEST_F(SingleInstanceTest, OversizeAndInvalidMessagesAreRefused)
{
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    first.setReady(true);
    QSignalSpy requests(&first, &SingleInstance::activationRequested);
    const QByteArray abs = QFile::encodeName(testenv::privateHome() + QStringLiteral("/a.kar"));

    struct Case {
        const char *name;
        QByteArray bytes;
        int answer;
    };
    // The length limit is tried from both sides: a header announcing 32769 bytes is refused though
    // no payload follows, while "/" plus 32767 letters is exactly 32768 bytes and is taken. C3 28
    // is invalid because 28 cannot continue a character, and C0 AF is a two-byte spelling of "/".
    // The NUL case passes its size, 12, because a plain C string would end at the NUL. The valid
    // case must stay last, as the final check reads the last request.
    const Case cases[] = {
        {"wrong code", message(1125, abs), 0},
        {"length over 32 KiB", message(HandOverCode, QByteArray(), 32 * 1024 + 1), 0},
        {"bytes past the path", message(HandOverCode, abs) + "x", 0},
        {"invalid UTF-8", message(HandOverCode, "/tmp/\xC3\x28.kar"), 0},
        {"overlong UTF-8", message(HandOverCode, "/tmp/\xC0\xAF.kar"), 0},
        {"NUL inside", message(HandOverCode, QByteArray("/tmp/a\0b.kar", 12)), 0},
        {"relative path", message(HandOverCode, "songs/a.kar"), 0},
        {"largest path", message(HandOverCode, "/" + QByteArray(32 * 1024 - 1, 'a')), 1},
        {"valid", message(HandOverCode, abs), 1},
    };
    int accepted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendRaw(first, c.bytes), c.answer);
        // The answer is 1 for a taken message and 0 for a refused one, so the sum is the number of
        // requests to expect: 2 for this table.
        accepted += c.answer;
    }
    while (requests.size() < accepted && requests.wait(5000)) {
    }
    ASSERT_EQ(requests.size(), accepted);
    EXPECT_EQ(requests.last().first().toString(), QString::fromUtf8(abs));
    // A refused sender did not disturb the server.
    SingleInstance second(folder_);
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    EXPECT_TRUE(second.handOver(QString()));
}

// The first instance checks a handed-over path before it answers: the
// sender learns the reason of a refusal, and the window still hears of the
// path (it says the reason too and comes to the front).
TEST_F(SingleInstanceTest, ARefusalCarriesItsReasonBackToTheSender)
{
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    first.setReady(true);
    QStringList checked;
    // Records what it is asked about, so the test can tell which paths were checked. A non-empty
    // result is the reason for a refusal, an empty one means the path is fine.
    first.setPathCheck([&checked](const QString &path) {
        checked << path;
        return path.endsWith(QStringLiteral("missing.kar")) ? QStringLiteral("Not there.\nReally.")
                                                            : QString();
    });
    QSignalSpy requests(&first, &SingleInstance::activationRequested);
    const QString missing = testenv::privateHome() + QStringLiteral("/missing.kar");
    const QString there = makeFile(QStringLiteral("there.kar"));

    struct Case {
        QString path;
        HandOverAnswer::Outcome outcome;
        QString reason;
    };
    const Case cases[] = {
        {missing, HandOverAnswer::Outcome::Refused, "Not there.\nReally."},
        {there, HandOverAnswer::Outcome::Taken, ""},
        // Only the window is asked for: nothing to check.
        {"", HandOverAnswer::Outcome::Taken, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SingleInstance second(folder_);
        ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
        // send() gives the outcome together with the reason, where handOver() gives just a yes or
        // no. The line break in the reason must survive the trip.
        const HandOverAnswer answer = second.send(c.path);
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.reason, c.reason);
    }
    // Three sends but two checks: the empty path never reaches the check.
    EXPECT_EQ(checked, QStringList({missing, there}));
    while (requests.size() < 3 && requests.wait(5000)) {
    }
    // The refused path is counted too, so a refusal by the path check does not suppress the
    // signal.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(0).first().toString(), missing);
}

// A first instance of an earlier version answers with the byte alone and
// closes; one that holds the lock but does not listen, or never answers,
// gives no answer once the time is up.
TEST_F(SingleInstanceTest, SenderUnderstandsOneByteAnswersAndSilence)
{
    const QString socketPath = folder_ + '/' + QLatin1String(kSingleInstanceName);
    // Holding the lock without a server makes claim() return Second while there is nothing to
    // connect to. tryLock(0) fails at once instead of waiting.
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.tryLock(0));
    {
        SingleInstance second(folder_);
        ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
        // The short limit of 300 ms keeps the test quick, as this send is expected to fail.
        EXPECT_EQ(second.send(QStringLiteral("/a.kar"), 300).outcome, HandOverAnswer::Outcome::NoAnswer);
    }

    QLocalServer earlier;
    ASSERT_TRUE(earlier.listen(socketPath));
    char reply = 0;
    bool answers = true;
    // `reply` and `answers` are captured by reference so that the cases below can change them
    // between connections. The inner function takes `socket` by value, because the outer one's
    // local pointer is gone by the time data arrives.
    QObject::connect(&earlier, &QLocalServer::newConnection, &earlier, [&] {
        QLocalSocket *socket = earlier.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
            socket->readAll();
            // Returning here leaves the connection open and silent, so the sender has to give up
            // by its own time limit.
            if (!answers)
                return;
            socket->write(&reply, 1);
            // Qt sends pending bytes before it closes. The close matters after a 0: it tells the
            // sender that no reason will follow.
            socket->disconnectFromServer();
        });
    });
    // 0 is a refusal, 1 is taken, and 7 stands for any byte that is neither, which must count as
    // no answer and not as a refusal.
    for (const char byte : {char(0), char(1), char(7)}) {
        SCOPED_TRACE(int(byte));
        reply = byte;
        SingleInstance second(folder_);
        ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
        const HandOverAnswer answer = second.send(QStringLiteral("/a.kar"));
        const HandOverAnswer::Outcome expected = byte == 0   ? HandOverAnswer::Outcome::Refused
                                                 : byte == 1 ? HandOverAnswer::Outcome::Taken
                                                             : HandOverAnswer::Outcome::NoAnswer;
        EXPECT_EQ(answer.outcome, expected);
        EXPECT_TRUE(answer.reason.isEmpty());
    }
    answers = false;
    SingleInstance second(folder_);
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    EXPECT_EQ(second.send(QStringLiteral("/a.kar"), 300).outcome, HandOverAnswer::Outcome::NoAnswer);
}

// Feeds the decoder fixed bytes with no socket involved. `closed` says whether the sender's side
// has seen the end of the connection, which decides if a short refusal is still incomplete or
// final.
TEST(SingleInstanceMessage, AnswerTable)
{
    using O = HandOverAnswer::Outcome;
    const QByteArray refusal = EncodeHandOverAnswer(false, QStringLiteral("Файл пуст."));
    struct Case {
        const char *name;
        QByteArray bytes;
        bool closed;
        HandOverParse result;
        O outcome;
        QString reason;
    };
    // A refusal is a 0 byte, a four-byte big-endian length and the reason. A lone 0 needs more
    // while the connection is open and is complete once it is closed; a 1 is complete at once. In
    // the over-limit row 00 00 10 01 announces 4097 bytes, and the refusal stands without its
    // reason. The control-character row announces 6 bytes and its escape byte becomes "?"; its
    // literal is split because "\x06a" would be read as one longer hex escape.
    const Case cases[] = {
        {"nothing yet", "", false, HandOverParse::NeedMore, O::NoAnswer, ""},
        {"nothing at all", "", true, HandOverParse::Invalid, O::NoAnswer, ""},
        {"taken", EncodeHandOverAnswer(true, "ignored"), false, HandOverParse::Valid, O::Taken, ""},
        {"refused, more may come", QByteArray(1, 0), false, HandOverParse::NeedMore, O::Refused, ""},
        {"refused alone", QByteArray(1, 0), true, HandOverParse::Valid, O::Refused, ""},
        {"refused, no reason", EncodeHandOverAnswer(false), true, HandOverParse::Valid, O::Refused, ""},
        {"with its reason", refusal, false, HandOverParse::Valid, O::Refused, "Файл пуст."},
        {"reason cut short", refusal.chopped(1), false, HandOverParse::NeedMore, O::Refused, ""},
        {"reason cut by the close", refusal.chopped(1), true, HandOverParse::Valid, O::Refused, ""},
        {"reason over the limit", QByteArray("\0\0\0\x10\x01", 5), false, HandOverParse::Valid, O::Refused,
         ""},
        {"control characters",
         QByteArray("\0\0\0\0\x06"
                    "a\x1b[2Jb",
                    11),
         false, HandOverParse::Valid, O::Refused, "a?[2Jb"},
        {"no answer of ours", QByteArray(1, 2), false, HandOverParse::Invalid, O::NoAnswer, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HandOverAnswer answer;
        EXPECT_EQ(DecodeHandOverAnswer(c.bytes, c.closed, answer), c.result);
        // The outcome has a meaning only in a complete answer, so that column is not compared in
        // the other rows. The reason is compared in all of them: a part of one must never show.
        if (c.result == HandOverParse::Valid) {
            EXPECT_EQ(answer.outcome, c.outcome);
        }
        EXPECT_EQ(answer.reason, c.reason);
    }
    // A long reason is cut to the limit, never inside a character.
    const QByteArray cut = EncodeHandOverAnswer(false, QStringLiteral("a") + QString(3000, QChar(0x00E9)));
    HandOverAnswer answer;
    ASSERT_EQ(DecodeHandOverAnswer(cut, false, answer), HandOverParse::Valid);
    // The reason is 1 + 3000 * 2 = 6001 bytes in UTF-8. The leading one-byte "a" puts each
    // two-byte character at an odd offset, so with an even limit L a plain cut would split one.
    // What fits is "a" and L/2 - 1 characters, L - 1 bytes in all.
    EXPECT_EQ(answer.reason, QStringLiteral("a") + QString(kMaxHandOverReasonBytes / 2 - 1, QChar(0x00E9)));
}

// Decoding must work on whatever has arrived so far: each prefix of a good message asks for more,
// while four bytes with a wrong code are enough to refuse. A path of 40001 characters exceeds the
// 32 KiB limit and is encoded as the empty message, not cut to some other path.
TEST(SingleInstanceMessage, DecodeTable)
{
    const QByteArray whole = EncodeHandOver(QStringLiteral("/музыка/a.kar"));
    QString path;
    EXPECT_EQ(DecodeHandOver(whole, path), HandOverParse::Valid);
    EXPECT_EQ(path, QStringLiteral("/музыка/a.kar"));
    // Every shorter prefix waits for more.
    for (int n = 0; n < whole.size(); ++n)
        EXPECT_EQ(DecodeHandOver(whole.left(n), path), HandOverParse::NeedMore) << n;
    // A wrong code is refused as soon as it is read.
    EXPECT_EQ(DecodeHandOver(QByteArray("\0\0\0\x07", 4), path), HandOverParse::Invalid);
    // The empty message asks only for the window.
    EXPECT_EQ(DecodeHandOver(EncodeHandOver(QString()), path), HandOverParse::Valid);
    // `path` is reused from the calls above, so an empty message must leave it empty and not with
    // an earlier result.
    EXPECT_TRUE(path.isEmpty());
    // A path too long for a message becomes a request to raise.
    EXPECT_EQ(EncodeHandOver("/" + QString(40000, QLatin1Char('a'))), EncodeHandOver(QString()));
}

} // namespace
