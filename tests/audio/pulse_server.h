#pragma once
// The private PulseAudio server that scripts/test starts for the run: its
// address, a null sink of the test's own (so tests that run side by side do
// not hear each other) and a recorder of that sink's monitor, with the wall
// clock of every recorded frame.
//
// Only the server named by VONLIRA_TEST_PULSE_SERVER is ever used; without
// it (a developer's machine, a server that did not start) the tests skip.

#include "audio/audio_api.h"
#include "child_program.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pulsetest {

inline constexpr int kRate = 44100;
// Output buffer of the tests that play through device 1, in ms.
inline constexpr quint32 kTestBufferMs = 300;

inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The sound-server tools (pactl, parec, pulseaudio) run as child programs.
using Child = testenv::ChildProgram;

// The private server's address, or empty with the reason in `why`.
inline QString privateServer(QString *why)
{
    const QString server = qEnvironmentVariable("VONLIRA_TEST_PULSE_SERVER");
    if (server.isEmpty()) {
        *why = QStringLiteral("no private PulseAudio server for this run (scripts/test starts one)");
        return {};
    }
    if (qEnvironmentVariable("PULSE_SERVER") != server) {
        *why = QStringLiteral("PULSE_SERVER does not name the run's private server");
        return {};
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
        *why = QStringLiteral("pactl and parec (pulseaudio-utils) are not installed");
        return {};
    }
    return server;
}

#define SKIP_WITHOUT_PULSE_SERVER()                                                                          \
    do {                                                                                                     \
        QString why_;                                                                                        \
        if (pulsetest::privateServer(&why_).isEmpty())                                                       \
            GTEST_SKIP() << why_.toStdString();                                                              \
    } while (0)

inline QByteArray pactl(const QStringList &args, bool *ok = nullptr, QString server = {})
{
    QString why;
    if (server.isEmpty())
        server = privateServer(&why);
    Child p;
    QByteArray out;
    bool done = false;
    if (p.start(QStringList{QStringLiteral("pactl"), QStringLiteral("--server=") + server} + args, true)) {
        const qint64 end = nowNs() + 10'000'000'000LL;
        while (p.read(out, 100) && nowNs() < end) {
        }
        done = p.wait(5000) == 0;
    }
    if (ok)
        *ok = done;
    return out;
}

// A null sink of this test, made this process's default output (PULSE_SINK,
// read when an output opens): device 1 plays into it.
class PrivateSink {
public:
    PrivateSink()
    {
        name_ = QStringLiteral("vonlira_test_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        bool ok = false;
        const QByteArray out = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=") + name_,
                                      QStringLiteral("rate=%1").arg(kRate), QStringLiteral("channels=2")},
                                     &ok);
        module_ = ok ? out.trimmed().toInt(&ok) : -1;
        if (!ok)
            module_ = -1;
        if (module_ >= 0)
            qputenv("PULSE_SINK", name_.toUtf8());
    }
    ~PrivateSink()
    {
        unload();
        qunsetenv("PULSE_SINK");
    }
    PrivateSink(const PrivateSink &) = delete;
    PrivateSink &operator=(const PrivateSink &) = delete;

    bool ok() const { return module_ >= 0; }
    // The sink's own latency now in ms (-1 when it cannot be read). A new null
    // sink renders its first two seconds in one block; it takes the small
    // latency a monitor reader asks for only once that block has passed.
    double latencyMs() const
    {
        const QString text = QString::fromUtf8(pactl({QStringLiteral("list"), QStringLiteral("sinks")}));
        const qsizetype at = text.indexOf(QStringLiteral("Name: ") + name_);
        if (at < 0)
            return -1;
        const QRegularExpression re(QStringLiteral("\\n\\s*Latency: (\\d+) usec"));
        const QRegularExpressionMatch m = re.match(text, at);
        return m.hasMatch() ? m.captured(1).toDouble() / 1000.0 : -1;
    }
    QString monitor() const { return name_ + QStringLiteral(".monitor"); }
    // Removes the sink; what plays into it is cut off.
    bool unload()
    {
        if (module_ < 0)
            return false;
        bool ok = false;
        pactl({QStringLiteral("unload-module"), QString::number(module_)}, &ok);
        module_ = -1;
        return ok;
    }

private:
    QString name_;
    int module_ = -1;
};

// A second server of the test's own, started like the run's (a null sink
// "own_null" as its default) and made this process's server (PULSE_SERVER)
// until it goes: a test may stop it while something plays. It also ends on
// its own 10 s after its last client leaves, so a test process that dies
// (a sanitizer's abort) leaves no server behind.
class OwnServer {
public:
    OwnServer() : previous_(qgetenv("PULSE_SERVER")) {}
    ~OwnServer()
    {
        stop();
        qputenv("PULSE_SERVER", previous_);
    }
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool start()
    {
        if (!dir_.isValid())
            return false;
        const QString runtime = dir_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QDir().mkpath(dir_.filePath(QStringLiteral("home")));
        QDir().mkpath(dir_.filePath(QStringLiteral("state")));
        address_ = QStringLiteral("unix:") + runtime + QStringLiteral("/native");
        const QStringList env{QStringLiteral("HOME=") + dir_.filePath(QStringLiteral("home")),
                              QStringLiteral("XDG_RUNTIME_DIR=") + runtime,
                              QStringLiteral("PULSE_RUNTIME_PATH=") + runtime,
                              QStringLiteral("PULSE_STATE_PATH=") + dir_.filePath(QStringLiteral("state")),
                              QStringLiteral("PULSE_SERVER=")};
        if (!proc_.start({QStringLiteral("pulseaudio"), QStringLiteral("--daemonize=no"),
                          QStringLiteral("--exit-idle-time=10"), QStringLiteral("-n"),
                          QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                          QStringLiteral("-L"),
                          QStringLiteral("module-null-sink sink_name=own_null rate=%1 channels=2").arg(kRate),
                          QStringLiteral("-L"),
                          QStringLiteral("module-native-protocol-unix socket=%1/native auth-anonymous=1")
                              .arg(runtime)},
                         false, env))
            return false;
        // Until it answers or ends: a loaded machine may take a while to start it.
        while (proc_.running()) {
            bool ok = false;
            pactl({QStringLiteral("info")}, &ok, address_);
            if (ok) {
                qputenv("PULSE_SERVER", address_.toUtf8());
                return true;
            }
            ::usleep(100000);
        }
        return false;
    }
    // Ends the server at once, as a crash would.
    void stop() { proc_.kill(); }
    QString address() const { return address_; }

private:
    QByteArray previous_;
    QTemporaryDir dir_;
    Child proc_;
    QString address_;
};

// Records a monitor source as float stereo at kRate through parec. Frame k
// of the recording reached the monitor at about start + k / kRate: `start`
// is the earliest wall time consistent with every read (a read can only come
// late), so delays in delivering the data do not shift it.
class MonitorRecorder {
public:
    ~MonitorRecorder() { stop(); }

    // Records `source` of the run's private server, or of `server` when given.
    bool start(const QString &source, QString server = {})
    {
        QString why;
        if (server.isEmpty())
            server = privateServer(&why);
        return proc_.start({QStringLiteral("parec"), QStringLiteral("--server=") + server,
                            QStringLiteral("--device=") + source, QStringLiteral("--raw"),
                            QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(kRate),
                            QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=5")},
                           true);
    }

    // Reads what has arrived, waiting at most `ms`.
    void poll(int ms)
    {
        QByteArray data;
        proc_.read(data, ms);
        const qint64 t = nowNs();
        if (data.isEmpty())
            return;
        pending_.append(data);
        const qsizetype whole = pending_.size() / 8 * 8;
        const size_t old = samples_.size();
        samples_.resize(old + static_cast<size_t>(whole / 4));
        std::memcpy(samples_.data() + old, pending_.constData(), static_cast<size_t>(whole));
        pending_.remove(0, whole);
        const double frames = static_cast<double>(samples_.size() / 2);
        startNs_ = std::min(startNs_, static_cast<double>(t) - frames * 1e9 / kRate);
    }

    // Forgets the wall-clock reference: an idle null sink feeds its monitor
    // slower than real time, so the reference is taken once something plays.
    void restartClock() { startNs_ = std::numeric_limits<double>::infinity(); }

    // Records until `sink` runs at a small latency (at most 4 s); false when it does not.
    bool settle(const PrivateSink &sink)
    {
        const qint64 end = nowNs() + 4'000'000'000LL;
        while (nowNs() < end) {
            recordFor(100);
            const double ms = sink.latencyMs();
            if (ms >= 0 && ms < 30)
                return true;
        }
        return false;
    }

    // Polls for `ms` of wall time.
    void recordFor(int ms)
    {
        const qint64 end = nowNs() + qint64(ms) * 1000000;
        while (nowNs() < end)
            poll(5);
    }

    // Records until `frames` frames have arrived in all, or `maxMs` of wall
    // time passed (a loaded machine delivers the recording late).
    void recordUntil(qint64 frameCount, int maxMs)
    {
        const qint64 end = nowNs() + qint64(maxMs) * 1000000;
        while (frames() < frameCount && nowNs() < end)
            poll(5);
    }

    void stop() { proc_.kill(); }

    const std::vector<float> &samples() const { return samples_; }
    qint64 frames() const { return static_cast<qint64>(samples_.size() / 2); }
    // Wall time (steady clock, ns) of recorded frame k.
    double frameTimeNs(qint64 k) const { return startNs_ + static_cast<double>(k) * 1e9 / kRate; }

    // Root mean square of frames [from, to).
    double rms(qint64 from, qint64 to) const
    {
        from = std::max<qint64>(0, from);
        to = std::min(to, frames());
        if (to <= from)
            return 0;
        double sum = 0;
        for (qint64 i = from * 2; i < to * 2; ++i)
            sum += double(samples_[size_t(i)]) * samples_[size_t(i)];
        return std::sqrt(sum / double((to - from) * 2));
    }

private:
    Child proc_;
    QByteArray pending_;
    std::vector<float> samples_;
    double startNs_ = std::numeric_limits<double>::infinity();
};

// A test that plays through device 1 into a null sink of its own on the
// private server, recording the sink's monitor. SetUp leaves device 1 open
// (feeding silence) and the recorder running in real time.
class PulseSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_PULSE_SERVER();
        sink_ = std::make_unique<PrivateSink>();
        ASSERT_TRUE(sink_->ok()) << "could not make a null sink on the private server";
        // The recorder first: its low latency keeps the sink's own small.
        ASSERT_TRUE(recorder_.start(sink_->monitor()));
        ASSERT_TRUE(recorder_.settle(*sink_)) << "the null sink keeps a long latency";
        audio::setManualClock(false);
        // A roomy output buffer: the test must not hear underruns when the
        // machine is busy (the layer reports positions as heard whatever
        // the buffer).
        ASSERT_TRUE(audio::setConfig(audio::ConfigBuffer, kTestBufferMs));
        ASSERT_TRUE(audio::init(1, kRate, 0));
        ASSERT_FALSE(audio::deviceFellBack(1)) << "device 1 did not open on the private server";
        // The null sink runs on its own clock: its monitor yields silence in
        // real time before anything plays (device 1 stays quiet until then).
        recorder_.recordFor(300);
        recorder_.restartClock();
        recorder_.recordFor(200); // the monitor runs before anything plays
    }
    void TearDown() override
    {
        recorder_.stop();
        audio::free();
        audio::setConfig(audio::ConfigBuffer, 100);
        sink_.reset();
    }

    std::unique_ptr<PrivateSink> sink_;
    MonitorRecorder recorder_;
};

} // namespace pulsetest
