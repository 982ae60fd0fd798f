#pragma once
// A child program started with posix_spawn, its standard output on a pipe
// when asked. Not QProcess: Qt starts children through a clone that shares
// the parent's memory while the child runs code of its own, which corrupts
// ThreadSanitizer's state in a parent with more than one thread (the next
// thread it starts ends the run), so a test process that already runs other
// suites' threads could not go on.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testenv {

class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram()
    {
        kill();
        if (err_ >= 0)
            ::close(err_);
    }
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    // Where the child's standard error goes (set before start()): nowhere,
    // to this process's, or into errors().
    enum class Errors { Dropped, Inherited, Captured };
    void setErrors(Errors errors) { errors_ = errors; }

    // `env` entries ("NAME=value") replace or add to this process's
    // environment; a non-empty `folder` is the child's working folder.
    bool start(const QStringList &args, bool captureOutput, const QStringList &env = {},
               const QString &folder = {})
    {
        std::vector<QByteArray> argBytes, envBytes;
        for (const QString &a : args)
            argBytes.push_back(a.toLocal8Bit());
        QStringList names;
        for (const QString &e : env)
            names << e.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        for (char **e = environ; *e; ++e) {
            const QString entry = QString::fromLocal8Bit(*e);
            if (!std::any_of(names.begin(), names.end(),
                             [&](const QString &n) { return entry.startsWith(n); }))
                envBytes.push_back(QByteArray(*e));
        }
        for (const QString &e : env)
            if (!e.endsWith(QLatin1Char('=')))
                envBytes.push_back(e.toLocal8Bit());
        std::vector<char *> argv, envp;
        for (QByteArray &a : argBytes)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (QByteArray &e : envBytes)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2] = {-1, -1};
        if (captureOutput && ::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (captureOutput)
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        int errFds[2] = {-1, -1};
        if (errors_ == Errors::Captured && ::pipe2(errFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        if (errors_ == Errors::Captured)
            posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
        else if (errors_ == Errors::Dropped)
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const QByteArray folderBytes = QFile::encodeName(folder);
        if (!folder.isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, folderBytes.constData());
        const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (captureOutput) {
            ::close(fds[1]);
            out_ = fds[0];
        }
        if (errors_ == Errors::Captured) {
            ::close(errFds[1]);
            err_ = errFds[0];
            ::fcntl(err_, F_SETFL, O_NONBLOCK);
        }
        startedPid_ = rc == 0 ? pid_ : -1;
        if (rc != 0) {
            pid_ = -1;
            closeOutput();
            return false;
        }
        return true;
    }

    // Appends what the child wrote within `ms`; false at its end of output.
    bool read(QByteArray &into, int ms)
    {
        if (out_ < 0)
            return false;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return true;
        char buf[65536];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) {
            closeOutput();
            return false;
        }
        into.append(buf, n);
        return true;
    }

    bool running()
    {
        if (pid_ < 0)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }

    // Waits (at most `ms`) for the end; its exit code, -1 when killed or late.
    int wait(int ms)
    {
        const qint64 end = steadyNs() + qint64(ms) * 1000000;
        while (running() && steadyNs() < end)
            ::usleep(2000);
        if (pid_ >= 0) {
            kill();
            return -1;
        }
        return exitCode_;
    }

    // Waits at most `ms` for the end, running `meanwhile` (when given)
    // between looks; true when it ended. Never kills.
    bool waitForEnd(int ms, const std::function<void()> &meanwhile = {})
    {
        const qint64 end = steadyNs() + qint64(ms) * 1000000;
        while (running() && steadyNs() < end) {
            drainErrors();
            if (meanwhile)
                meanwhile();
            ::usleep(2000);
        }
        return !running();
    }

    // The exit code once ended: -1 when ended by a signal (or killed).
    int exitCode() const { return exitCode_; }
    // The child's process id, also after its end; -1 when it did not start.
    qint64 processId() const { return startedPid_; }
    // What it wrote to its standard error so far (Errors::Captured).
    QByteArray errors()
    {
        drainErrors();
        return errorBytes_;
    }

    void kill()
    {
        if (pid_ >= 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            exitCode_ = -1;
        }
        closeOutput();
    }

private:
    static qint64 steadyNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void drainErrors()
    {
        char buf[4096];
        ssize_t n = 0;
        while (err_ >= 0 && (n = ::read(err_, buf, sizeof buf)) > 0)
            errorBytes_.append(buf, n);
        if (err_ >= 0 && n == 0) {
            ::close(err_);
            err_ = -1;
        }
    }
    void closeOutput()
    {
        if (out_ >= 0)
            ::close(out_);
        out_ = -1;
    }

    pid_t pid_ = -1;
    qint64 startedPid_ = -1;
    int out_ = -1;
    int err_ = -1;
    Errors errors_ = Errors::Dropped;
    QByteArray errorBytes_;
    int exitCode_ = -1;
};

} // namespace testenv
