// The built program in the embedded mode, driven by a host in the test: a
// QTcpServer on 127.0.0.1 that the program connects to. The host's lines,
// malformed ones included, are answered as the protocol says; closing the
// connection or the host's "close" ends the program; with no host listening
// the program ends with a failure status.

#include "program_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#ifdef VONLIRA_PROGRAM

namespace {

using programtest::LongKar;

// The program started in the embedded mode for a host on `port`, in its
// own HOME.
class EmbeddedRun {
public:
    bool start(quint16 port)
    {
        return programtest::StartProgramInHome(process, home_, {"-refvldjai", QString::number(port)});
    }
    QString optionsFile() const { return home_.filePath("Documents/VonliraDjAi/vlopt.ini"); }

    testenv::ChildProgram process;

private:
    QTemporaryDir home_;
};

// The test's side of the connection.
class Host {
public:
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }
    bool accept(int ms)
    {
        if (!server_.waitForNewConnection(ms))
            return false;
        socket_.reset(server_.nextPendingConnection());
        return socket_ != nullptr;
    }
    void send(const QByteArray &line)
    {
        socket_->write(line + "\n");
        socket_->flush();
    }
    // The next line from the program ("" when none comes in time).
    QString readLine(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!socket_->canReadLine()) {
            if (deadline.hasExpired() || socket_->state() != QAbstractSocket::ConnectedState)
                break;
            socket_->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
        }
        if (!socket_->canReadLine())
            return QString();
        return QString::fromUtf8(socket_->readLine()).chopped(1);
    }
    // The info reply's fields after "id|info|".
    QStringList info(const QByteArray &id)
    {
        send(id + "|info");
        const QString reply = readLine(30000);
        EXPECT_TRUE(reply.startsWith(QString::fromUtf8(id) + "|info|")) << reply.toStdString();
        return reply.split('|').mid(2);
    }
    void drop()
    {
        socket_->disconnectFromHost();
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->waitForDisconnected(5000);
    }

private:
    QTcpServer server_;
    std::unique_ptr<QTcpSocket> socket_;
};

QString writeSong(const QTemporaryDir &dir)
{
    const QString song = dir.filePath("Remote Song.kar");
    QFile f(song);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(LongKar());
    return song;
}

} // namespace

TEST(RemoteProgram, FollowsTheHostIgnoresBadLinesAndEndsWhenTheConnectionDrops)
{
    QTemporaryDir songs;
    const QString song = writeSong(songs);
    ASSERT_FALSE(song.isEmpty());
    Host host;
    ASSERT_TRUE(host.listen());
    EmbeddedRun run;
    ASSERT_TRUE(run.start(host.port())) << VONLIRA_PROGRAM;
    ASSERT_TRUE(host.accept(60000)) << "the program did not connect";

    // The very first start finishes the empty identifier.
    host.send("s1|start|" + song.toUtf8() + "|2");
    EXPECT_EQ(host.readLine(30000), "|finish");
    // The song plays at key 2 (the timer shows it within a few ticks).
    QStringList fields;
    QDeadlineTimer playing(30000);
    do {
        fields = host.info("s1");
    } while (fields.value(3) != "1" && !playing.hasExpired() && (QThread::msleep(100), true));
    ASSERT_EQ(fields.size(), 4) << fields.join('|').toStdString();
    EXPECT_EQ(fields[2], "2");
    EXPECT_EQ(fields[3], "1");
    EXPECT_NE(fields[1], "00:00"); // the song's length

    // Malformed lines change nothing and send nothing: a start of another
    // identifier would have sent "s1|finish" first.
    host.send("s2|start|" + song.toUtf8());                      // too few fields
    host.send("s2|start|" + song.toUtf8() + "|two");             // a key that is no number
    host.send("s2|start|/" + QByteArray(70 * 1024, 'x') + "|0"); // over-long
    host.send("s2|start|" + song.toUtf8() + "\xE8\xFF|0");       // not UTF-8
    host.send("s1|tone");                                        // too few fields
    host.send("s2|pause");                                       // another song's identifier
    fields = host.info("s1");
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[2], "2");
    EXPECT_EQ(fields[3], "1");

    // The key is absolute; a CR LF line is read as the same line.
    host.send("s1|tone|-3\r");
    fields = host.info("s1");
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[2], "-3");

    host.send("s1|pause");
    fields = host.info("s1");
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[3], "3");

    // The host goes: the program ends.
    host.drop();
    ASSERT_TRUE(run.process.waitForEnd(60000)) << "still running without its host";
    EXPECT_EQ(run.process.exitCode(), 0);
}

TEST(RemoteProgram, TheHostsCloseAndASignalEndWithAFinishLineAndSavedOptions)
{
    QTemporaryDir songs;
    const QString song = writeSong(songs);
    ASSERT_FALSE(song.isEmpty());
    struct Way {
        const char *name;
        int signalNumber; // 0: the host's "close" line
    };
    for (const Way way : {Way{"close line", 0}, Way{"SIGTERM", SIGTERM}}) {
        SCOPED_TRACE(way.name);
        Host host;
        ASSERT_TRUE(host.listen());
        EmbeddedRun run;
        ASSERT_TRUE(run.start(host.port()));
        ASSERT_TRUE(host.accept(60000));
        host.send("a7|start|" + song.toUtf8() + "|0");
        EXPECT_EQ(host.readLine(30000), "|finish");
        EXPECT_EQ(host.info("a7").size(), 4);
        QFile::remove(run.optionsFile());
        if (way.signalNumber)
            ::kill(pid_t(run.process.processId()), way.signalNumber);
        else
            host.send("other|close");
        EXPECT_EQ(host.readLine(30000), "a7|finish");
        ASSERT_TRUE(run.process.waitForEnd(30000));
        EXPECT_EQ(run.process.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(run.optionsFile()));
    }
}

TEST(RemoteProgram, WithNoHostListeningTheProgramEndsWithAFailure)
{
    quint16 port = 0;
    {
        QTcpServer probe; // a free port that nobody listens on afterwards
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    EmbeddedRun run;
    ASSERT_TRUE(run.start(port));
    ASSERT_TRUE(run.process.waitForEnd(60000)) << "still running without a host";
    EXPECT_GT(run.process.exitCode(), 0); // an exit of its own, not a signal
}

#endif
