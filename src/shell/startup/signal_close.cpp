/*
 * Turns Unix signals into a Qt signal by way of a socket pair. install opens the pair, watches its
 * read end and then redirects the signals; from there a signal runs writeSignalByte, and the event
 * loop later calls readSignals, which emits closeRequested. The pair is global because a plain
 * signal handler gets no object pointer. uninstall puts the old handlers back before it closes the
 * sockets they would write to.
 */
#include "shell/startup/signal_close.h"

#include "common/log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0]: written by the handler, [1]: read on the UI thread. -1 when closed.
int g_pair[2] = {-1, -1};

extern "C" void writeSignalByte(int signalNumber)
{
    // The signal may interrupt code that is about to look at errno, so a failed write here must
    // not change it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full socket already holds a pending close: the byte may be dropped.
    [[maybe_unused]] const ssize_t n = ::write(g_pair[0], &byte, 1);
    errno = savedErrno;
}

bool setHandler(int signalNumber, struct sigaction *previous)
{
    struct sigaction action = {};
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, previous) == 0;
}

} // namespace

SignalClose::SignalClose(QObject *parent) : QObject(parent) {}

SignalClose::~SignalClose()
{
    uninstall();
}

bool SignalClose::install(std::initializer_list<int> signalNumbers)
{
    if (notifier_ || g_pair[0] >= 0)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) {
        g_pair[0] = g_pair[1] = -1;
        LogText(QStringLiteral("SignalClose"), QStringLiteral("socketpair failed"));
        return false;
    }
    notifier_ = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalClose::readSignals);

    const std::initializer_list<int> defaults = {SIGTERM, SIGINT};
    for (const int sig : signalNumbers.size() ? signalNumbers : defaults) {
        // installed_ has four places, so a fifth signal fails like a refused handler does, and
        // those set before it are rolled back.
        if (installedCount_ == int(std::size(installed_)) ||
            !setHandler(sig, &installed_[installedCount_].previous)) {
            LogInt(QStringLiteral("SignalClose: no handler for signal"), sig);
            uninstall();
            return false;
        }
        installed_[installedCount_++].signalNumber = sig;
    }
    return true;
}

void SignalClose::readSignals()
{
    unsigned char bytes[16];
    ssize_t n;
    // The socket does not block, so read ends the loop with -1 once it is empty; 20 waiting bytes
    // come as 16 and then 4.
    while ((n = ::read(g_pair[1], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            LogInt(QStringLiteral("close on signal"), bytes[i]);
            emit closeRequested(bytes[i]);
        }
    }
}

void SignalClose::uninstall()
{
    // Only the instance that holds the socket pair gives it back.
    if (!notifier_)
        return;
    // Backwards, because a signal named twice has our own handler saved as its second previous
    // one; the first entry, restored last, holds the original.
    for (int i = installedCount_ - 1; i >= 0; --i)
        ::sigaction(installed_[i].signalNumber, &installed_[i].previous, nullptr);
    installedCount_ = 0;
    delete notifier_;
    notifier_ = nullptr;
    for (int &fd : g_pair) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
