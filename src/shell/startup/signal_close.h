#pragma once
// Lets the program end on SIGTERM and SIGINT the way closing the main window
// does. A signal handler may do almost nothing, so it only writes the signal
// number as one byte to a socket pair; a QSocketNotifier on the UI thread
// reads it and emits closeRequested, which the program connects to its close
// path.
//
// One instance at a time (the handlers share one socket pair). The destructor
// puts back the handlers that were there before. Thread: UI thread.

#include <QObject>

#include <initializer_list>

#include <signal.h>

class QSocketNotifier;

class SignalClose : public QObject {
    Q_OBJECT
public:
    explicit SignalClose(QObject *parent = nullptr);
    ~SignalClose() override;
    SignalClose(const SignalClose &) = delete;
    SignalClose &operator=(const SignalClose &) = delete;

    // Installs the handlers (SIGTERM and SIGINT when none are named).
    // False when the socket pair or a handler cannot be set up, or when
    // another instance holds them.
    bool install(std::initializer_list<int> signalNumbers = {});

    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    // A handled signal arrived (its number).
    void closeRequested(int signalNumber);

private:
    void readSignals();
    void uninstall();

    QSocketNotifier *notifier_ = nullptr;
    struct Installed {
        int signalNumber = 0;
        struct sigaction previous = {};
    };
    Installed installed_[4] = {};
    int installedCount_ = 0;
};
