/*
 * Shows the progress of a download run in a modal window and decides when that window may close. A
 * single-shot timer set in the constructor starts the run after two seconds; a second timer then
 * polls the run every half second, copies its texts and percentage to the widgets, and closes the
 * window once the run is finished. CanClose guards every way out, so it has to be set before
 * close() is called.
 */
#include "online/widgets/form_download_generic.h"

#include "common/notifier.h"
#include "common/texts.h"
#include "common/ui_thread.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TformDownloadGeneric::TformDownloadGeneric(QWidget *owner, const QString &operation, const QString &param,
                                           bool selfClose, std::shared_ptr<WebDownloadRun> run)
    : QDialog(owner), pOperation(operation), pParam(param), pSelfClose(selfClose), FCallerForm(owner),
      run_(std::move(run))
{
    VONLIRA_ASSERT_UI_THREAD();
    setWindowTitle(LngText("LngDlCaption", "File Download"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(true);
    setMinimumWidth(460);

    auto *layout = new QVBoxLayout(this);
    title_ = new QLabel(LngText("LngDlTitleFirst", "Download File :"), this);
    title_->setStyleSheet(QStringLiteral("color: #d4af37; font-weight: bold; font-size: 15px;"));
    title_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    detail_ = new QLabel(LngText("LngDlDetailFirst", "Download files from server"), this);
    detail_->setWordWrap(true);
    abort_ = new QPushButton(LngText("LngDlAbort", "Abort"), this);
    abort_->setEnabled(false);
    finished_ = new QPushButton(LngText("LngDlFinished", "Finished"), this);
    finished_->setVisible(false);
    layout->addWidget(title_);
    layout->addWidget(bar_);
    layout->addWidget(detail_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(abort_);
    buttons->addWidget(finished_);
    layout->addLayout(buttons);
    connect(abort_, &QPushButton::clicked, this, &TformDownloadGeneric::ButtonAbortClick);

    timerOperation_ = new QTimer(this);
    timerOperation_->setInterval(2000);
    timerOperation_->setSingleShot(true);
    connect(timerOperation_, &QTimer::timeout, this, &TformDownloadGeneric::TimerOperationTimer);
    timerEvents_ = new QTimer(this);
    timerEvents_->setInterval(500);
    connect(timerEvents_, &QTimer::timeout, this, &TformDownloadGeneric::TimerEventsTimer);
    // Construction alone starts the countdown, so the run begins two seconds later once events are
    // being processed.
    timerOperation_->start();
}

TformDownloadGeneric::~TformDownloadGeneric() = default;

QString TformDownloadGeneric::titleText() const
{
    return title_->text();
}

QString TformDownloadGeneric::detailText() const
{
    return detail_->text();
}

int TformDownloadGeneric::progressValue() const
{
    return bar_->value();
}

bool TformDownloadGeneric::abortEnabled() const
{
    return abort_->isEnabled();
}

void TformDownloadGeneric::TimerOperationTimer()
{
    timerOperation_->stop();
    // Polling starts before the checks below: when there is no run, its first tick, half a second
    // later, closes the window.
    timerEvents_->start();
    if (pOperation != QLatin1String(kOperationWebDbDownload) || !run_) {
        CanClose = true;
        return;
    }
    title_->setText(LngText("LngDlGenerating", "Generating Web file list"));
    // Abort is enabled only here, because before this point there is no started run to stop.
    abort_->setEnabled(true);
    run_->start(this);
}

void TformDownloadGeneric::TimerEventsTimer()
{
    if (!run_ || run_->finished()) {
        // Polling stops before the message is shown, so no further tick can enter this branch
        // meanwhile. endShown_ keeps the message from appearing twice, and an aborted run ends
        // without one.
        timerEvents_->stop();
        abort_->setVisible(false);
        finished_->setVisible(false);
        CanClose = true;
        const QString message = run_ ? run_->endMessage() : QString();
        if (!message.isEmpty() && !endShown_ && !run_->aborted()) {
            endShown_ = true;
            ShowInfoMessage(message);
        }
        close();
        return;
    }
    const QString status = run_->statusText();
    // An empty status or progress text leaves the last one standing instead of blanking the label.
    if (!status.isEmpty())
        title_->setText(status);
    const QString progress = run_->progressText();
    if (!progress.isEmpty())
        detail_->setText(progress);
    bar_->setValue(run_->progressPercent());
}

void TformDownloadGeneric::ButtonAbortClick()
{
    if (!run_)
        return;
    run_->requestAbort();
    // While the files download the window may go at once; the worker ends
    // after the file in progress. Before that the library step ends first.
    if (run_->phase() == WebDownloadRun::Phase::Syncing || run_->phase() == WebDownloadRun::Phase::Done) {
        CanClose = true;
        close();
    }
}

void TformDownloadGeneric::reject()
{
    // Esc reaches a dialog as reject() and not as a close event, so it needs the same guard as
    // closeEvent().
    if (CanClose)
        QDialog::reject();
}

void TformDownloadGeneric::closeEvent(QCloseEvent *event)
{
    if (!CanClose) {
        event->ignore();
        return;
    }
    // After an abort the window can close while the run is still working; stopping the timers
    // keeps later ticks from acting on a closed window.
    timerOperation_->stop();
    timerEvents_->stop();
    event->accept();
    QDialog::closeEvent(event);
    // The caller is closed along with this dialog only when it is a window of its own; an embedded
    // widget is left open.
    if (pSelfClose && FCallerForm && FCallerForm->isWindow())
        FCallerForm->close();
}
