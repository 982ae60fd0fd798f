#pragma once
// TformDownload: the small window of the sound-pack download. It starts the
// download when it is created, shows the status and progress, offers Abort
// while the download runs, and closes itself one second after the worker
// ended or after Abort. It cannot be closed before then.
//
// Thread: UI thread.

#include "online/soundpack/sound_pack_download.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TformDownload : public QDialog {
    Q_OBJECT
public:
    TformDownload(SoundPackSetup setup, QWidget *parent = nullptr);
    ~TformDownload() override;

    void ButtonAbortClick();
    void TimerCloseTimer();

    SoundPackDownload &job() { return *job_; }
    QString statusText() const;
    bool abortEnabled() const;
    bool canClose() const { return canClose_; }

    static constexpr int kCloseDelayMs = 1000;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void startCloseTimer();

    SoundPackDownload *job_ = nullptr;
    OneShotStarter startOneShot_;
    bool canClose_ = false;
    bool closeArmed_ = false;
    QLabel *labelStatus_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QPushButton *buttonAbort_ = nullptr;
};

// Opens the download window (one at a time) for the program's sound pack:
// the service's pack into the temporary folder, installed into the banks
// folder of the data folder, then InitBass(true) and LoadSoundBanks.
void OpenSoundPackDownload();
// Installs OpenSoundPackDownload as the sound banks' download hook.
void InstallSoundPackDownload();
