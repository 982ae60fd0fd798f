// What the built program leaves unloaded until first used: with its main
// window up, connected to its host and a MIDI karaoke song playing, neither
// libzip (and the OpenSSL it pulls in), nor PortAudio (and JACK's client
// library), nor Qt's image-format plugins, nor Qt's network library (and the
// Kerberos and proxy libraries it pulls in) are in its memory map; they cost
// every start their loading and relocation time.

#include "program_process.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#ifdef VONLIRA_PROGRAM

namespace {

// The shared objects mapped into process `pid`, one path a line.
QByteArray MappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

TEST(ProgramStart, LeavesTheArchiveOutputListingAndNetworkLibrariesAndImagePluginsUnloaded)
{
    QTemporaryDir songs;
    const QString song = songs.filePath("Start.kar");
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(programtest::LongKar());
    }
    // The embedded mode connects to its host once its window is up; the
    // host's first start is answered once the song plays.
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir home;
    testenv::ChildProgram program;
    ASSERT_TRUE(
        programtest::StartProgramInHome(program, home, {"-refvldjai", QString::number(host.serverPort())}))
        << VONLIRA_PROGRAM;
    ASSERT_TRUE(host.waitForNewConnection(60000)) << "the program did not connect";
    std::unique_ptr<QTcpSocket> socket(host.nextPendingConnection());
    ASSERT_NE(socket, nullptr);
    socket->write("s1|start|" + song.toUtf8() + "|0\n");
    socket->flush();
    QDeadlineTimer deadline(30000);
    while (!socket->canReadLine() && !deadline.hasExpired())
        socket->waitForReadyRead(200);
    ASSERT_TRUE(socket->canReadLine()) << "no answer from the program";
    EXPECT_EQ(socket->readLine(), "|finish\n");

    const QByteArray maps = MappedFiles(program.processId());
    ASSERT_TRUE(maps.contains("libQt6Widgets.so")) << "the memory map could not be read";
    for (const char *unloaded : {"/libzip.so", "/libcrypto.so", "/libportaudio.so", "/imageformats/",
                                 "/libQt6Network.so", "/libvonlira-network.so"})
        EXPECT_FALSE(maps.contains(unloaded)) << unloaded << " is loaded";

    socket->disconnectFromHost();
    ASSERT_TRUE(program.waitForEnd(60000)) << "still running without its host";
}

} // namespace

#endif
