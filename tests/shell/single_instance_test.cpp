// One instance per user: the lock, the hand-over of a file from a second
// start, a lock and a socket left by an ended instance, and messages that are
// too long or malformed.

#include "shell/startup/single_instance.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testenv::emptyHomeFolder(QStringLiteral("run"));
        ASSERT_FALSE(folder_.isEmpty());
    }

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
        QSignalSpy ready(&socket, &QLocalSocket::readyRead);
        while (socket.bytesAvailable() == 0 && ready.wait(5000)) {
        }
        const QByteArray answer = socket.read(1);
        return answer.isEmpty() ? -1 : answer.at(0);
    }

    static QByteArray message(quint32 code, const QByteArray &payload, qint64 length = -1)
    {
        QByteArray out(8, Qt::Uninitialized);
        qToBigEndian<quint32>(code, out.data());
        qToBigEndian<quint32>(static_cast<quint32>(length < 0 ? payload.size() : length), out.data() + 4);
        return out + payload;
    }

    QString folder_;
};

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

    const QStringList arguments = {QString(), testenv::privateHome() + QStringLiteral("/missing.kar"),
                                   testenv::privateHome()};
    for (const QString &argument : arguments) {
        SingleInstance second(folder_);
        ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
        EXPECT_TRUE(second.handOver(HandOverPathFor(argument)));
    }
    while (requests.size() < 3 && requests.wait(5000)) {
    }
    ASSERT_EQ(requests.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(requests.at(i).first().toString(), arguments.at(i));
}

TEST_F(SingleInstanceTest, SenderMakesTheArgumentAbsolute)
{
    const QString file = makeFile(QStringLiteral("rel.kar"));
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(testenv::privateHome()));
    const QString sent = HandOverPathFor(QStringLiteral("rel.kar"));
    QDir::setCurrent(oldCwd);
    EXPECT_EQ(sent, file);
}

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
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests.isEmpty());

    first.setReady(true);
    ASSERT_TRUE(!requests.isEmpty() || requests.wait(5000));
    EXPECT_EQ(requests.first().first().toString(), file);
}

TEST_F(SingleInstanceTest, OnlyOneOfSeveralStartsIsFirst)
{
    auto a = std::make_unique<SingleInstance>(folder_);
    SingleInstance b(folder_);
    SingleInstance c(folder_);
    EXPECT_EQ(a->claim(), SingleInstance::Role::First);
    EXPECT_EQ(b.claim(), SingleInstance::Role::Second);
    EXPECT_EQ(c.claim(), SingleInstance::Role::Second);
    a.reset();
    // The first has ended: the next start takes its place.
    SingleInstance d(folder_);
    EXPECT_EQ(d.claim(), SingleInstance::Role::First);
    EXPECT_TRUE(d.isListening());
}

TEST_F(SingleInstanceTest, LockAndSocketOfAnEndedInstanceAreTakenOver)
{
    const QString socketPath = folder_ + '/' + QLatin1String(kSingleInstanceName);
    // A socket file nobody listens on, as a crash leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socketPath));
    // A lock file of a process that no longer runs.
    QFile lock(socketPath + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("99999999\nvonlira-gold\n\n");
    lock.close();

    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    EXPECT_TRUE(first.isListening());
    first.setReady(true);
    QSignalSpy requests(&first, &SingleInstance::activationRequested);
    SingleInstance second(folder_);
    ASSERT_EQ(second.claim(), SingleInstance::Role::Second);
    EXPECT_TRUE(second.handOver(QString()));
    EXPECT_TRUE(!requests.isEmpty() || requests.wait(5000));
}

TEST_F(SingleInstanceTest, SocketIsTheUsersAlone)
{
    SingleInstance first(folder_);
    ASSERT_EQ(first.claim(), SingleInstance::Role::First);
    const QFile::Permissions p = QFileInfo(first.socketPath()).permissions();
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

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
    EXPECT_TRUE(path.isEmpty());
    // A path too long for a message becomes a request to raise.
    EXPECT_EQ(EncodeHandOver("/" + QString(40000, QLatin1Char('a'))), EncodeHandOver(QString()));
}

} // namespace
