#pragma once
// The sound-pack download: a worker (registered in GlobalWorkerStopList
// while it runs) downloads the pack into the temporary folder and installs
// it into the banks folder (sound_pack_install.h); the engine reload then
// runs on the UI thread. A check one-shot after 15 seconds aborts the
// download when no byte has arrived by then ("started" means the first
// bytes arrived).
//
// Thread: create, start and abort on the UI thread; the signals come on it.
// The job may be destroyed while the worker runs: the worker is then asked
// to stop and its remaining updates are dropped (an installation that has
// already succeeded still reloads the engine).

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// Runs `fire` once, `ms` from now, on the UI thread; the default uses a
// QTimer. Tests run it by hand.
using OneShotStarter = std::function<void(int ms, std::function<void()> fire)>;

struct SoundPackSetup {
    QUrl url;            // the pack on the service
    QString zipPath;     // the download target in the temporary folder
    QString banksFolder; // where the banks are installed
    // Re-opens the audio devices and loads the banks (UI thread).
    std::function<void()> reload;
    OneShotStarter startOneShot; // empty: a QTimer
};

class SoundPackDownload : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Installed, Failed, Aborted };

    explicit SoundPackDownload(SoundPackSetup setup, QObject *parent = nullptr);
    ~SoundPackDownload() override;

    static constexpr int kNoDataAbortMs = 15000;

    // Starts the worker and the no-data check.
    void start();
    // Ends the download: the zip is deleted and nothing is installed
    // unless the installation has already begun.
    void abort();

    bool started() const;
    bool running() const { return running_; }

signals:
    void statusChanged(const QString &text);
    void progressChanged(int percent);
    void abortEnabled(bool enabled);
    // Once, after the worker ended.
    void finished(SoundPackDownload::Outcome outcome);

private:
    struct Shared;
    class Worker;
    void noDataCheck();

    SoundPackSetup setup_;
    std::shared_ptr<Shared> shared_;
    bool running_ = false;
};
