#pragma once
// Counts the opens of one file (inotify), so a test sees how often the
// program reads it.

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

class OpenCounter {
public:
    explicit OpenCounter(const QString &path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            // Closes watched too: the kernel merges an event into an unread
            // one just like it, so two opens in a row would count as one.
            watch_ = inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    bool ok() const { return fd_ >= 0 && watch_ >= 0; }
    // The opens since the last call (the kernel queued them as they happened).
    int takeOpens()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                return opens;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_ = -1;
    int watch_ = -1;
};
