// Plain sockets read through the event loop: more bytes than the kernel
// takes at once arrive whole and in order through a reader that keeps only a
// few at a time, and a connection ended after writing loses none of them;
// connecting to nothing fails at once and says why.

#include "common/stream_socket.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace {

template <typename Done> bool spinUntil(Done done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(StreamSocket, ABigWriteEndedByItsSenderArrivesWholeThroughASmallReader)
{
    const QString folder = testenv::emptyHomeFolder(QStringLiteral("stream_socket"));
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + QStringLiteral("/socket");
    LocalListener listener;
    ASSERT_TRUE(listener.listen(path)) << qPrintable(listener.errorString());
    EXPECT_FALSE(QFileInfo(path).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    QByteArray sent(4 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    StreamSocket writer;
    ASSERT_TRUE(writer.connectToPath(path)) << qPrintable(writer.errorString());
    bool writerEnded = false;
    QObject::connect(&writer, &StreamSocket::disconnected, [&] { writerEnded = true; });
    ASSERT_TRUE(writer.write(sent));
    writer.closeAfterWriting();
    // Nothing more is taken once the end is asked for.
    EXPECT_FALSE(writer.write("late"));

    std::unique_ptr<StreamSocket> reader;
    ASSERT_TRUE(spinUntil([&] {
        if (!reader)
            reader.reset(listener.nextPendingConnection());
        return reader != nullptr;
    }));
    constexpr qint64 kLimit = 50000;
    reader->setReadLimit(kLimit);
    QByteArray received;
    qint64 largest = 0;
    bool readerEnded = false;
    QObject::connect(reader.get(), &StreamSocket::readyRead, [&] {
        largest = qMax(largest, reader->bytesAvailable());
        received += reader->read(1000);
        received += reader->readAll();
    });
    QObject::connect(reader.get(), &StreamSocket::disconnected, [&] { readerEnded = true; });
    ASSERT_TRUE(spinUntil([&] { return readerEnded; }, 30000)) << received.size() << " bytes";
    received += reader->readAll();
    EXPECT_TRUE(writerEnded);
    EXPECT_FALSE(reader->isOpen());
    EXPECT_LE(largest, kLimit);
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

TEST(StreamSocket, ConnectingToNothingFailsAndSaysWhy)
{
    const QString folder = testenv::emptyHomeFolder(QStringLiteral("stream_socket_nothing"));
    ASSERT_FALSE(folder.isEmpty());
    const QString plainFile = folder + QStringLiteral("/file");
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString tooLong = folder + '/' + QString(200, QLatin1Char('s'));
    for (const QString &path : {folder + QStringLiteral("/missing"), plainFile, tooLong}) {
        StreamSocket socket;
        EXPECT_FALSE(socket.connectToPath(path)) << qPrintable(path);
        EXPECT_FALSE(socket.isOpen());
        EXPECT_FALSE(socket.errorString().isEmpty());
    }
    // A port nobody listens on: one just closed.
    quint16 port = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }
    StreamSocket socket;
    QDeadlineTimer quick(2000);
    EXPECT_FALSE(socket.connectToLoopback(port, 5000));
    EXPECT_FALSE(quick.hasExpired());
    EXPECT_FALSE(socket.errorString().isEmpty());
}

} // namespace
