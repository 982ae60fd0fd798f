#pragma once
// TformDownloadGeneric: the small progress window of the library download.
// Two seconds after it is shown it starts the run (WebDownloadRun), then
// copies the run's status, detail and percentage into its labels and bar
// every 500 ms, and closes itself when the run has ended. It cannot be
// closed while the run changes the library; Abort stops the file downloads
// before the next file and closes it.
//
// The run is shared: it outlives the window, and the window only reads it.
//
// Thread: UI thread.

#include "online/sync/web_download.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TformDownloadGeneric : public QDialog {
    Q_OBJECT
public:
    // `operation` is "web_db_download" (the only one), `param` the local base
    // folder; with `selfClose` the owner window closes too at the end.
    TformDownloadGeneric(QWidget *owner, const QString &operation, const QString &param, bool selfClose,
                         std::shared_ptr<WebDownloadRun> run);
    ~TformDownloadGeneric() override;

    // The timers' work, callable directly (tests drive the window without
    // waiting for the timers).
    void TimerOperationTimer();
    void TimerEventsTimer();
    void ButtonAbortClick();

    bool canClose() const { return CanClose; }
    QString titleText() const;
    QString detailText() const;
    int progressValue() const;
    bool abortEnabled() const;
    QTimer *timerOperation() const { return timerOperation_; }
    QTimer *timerEvents() const { return timerEvents_; }

    static constexpr char kOperationWebDbDownload[] = "web_db_download";

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QString pOperation;
    QString pParam;
    bool pSelfClose = false;
    QPointer<QWidget> FCallerForm;
    bool CanClose = false;
    bool endShown_ = false;
    std::shared_ptr<WebDownloadRun> run_;

    QLabel *title_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QLabel *detail_ = nullptr;
    QPushButton *abort_ = nullptr;
    QPushButton *finished_ = nullptr;
    QTimer *timerOperation_ = nullptr;
    QTimer *timerEvents_ = nullptr;
};
