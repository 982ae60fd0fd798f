/*
 * Shows one sound-pack download from start to self-closing and makes sure only one such window
 * exists. The job's signals drive the label, the bar and the Abort button, and its end or a click
 * on Abort arms a one-shot close timer. Two flags steer the closing: one blocks it until the job
 * has ended, the other keeps a second timer from being armed. The functions at the end build the
 * job's setup from the program's folders and register the window with the sound banks.
 */
#include "online/widgets/form_download_pack.h"

#include "common/paths.h"
#include "common/texts.h"
#include "engine/routing/audio_routing.h"
#include "engine/soundbanks/sound_banks.h"
#include "online/soundpack/sound_pack_install.h"
#include "online/web_config.h"
#include "online/web_service.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TformDownload::TformDownload(SoundPackSetup setup, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formDownload"));
    setWindowTitle(LngText("LngPackCaption", "Sound pack"));
    setMinimumWidth(420);
    // Copied before the setup is moved into the job below; afterwards the setup's content can no
    // longer be relied on.
    startOneShot_ = setup.startOneShot;
    auto *root = new QVBoxLayout(this);
    auto *title = new QLabel(LngText("LngPackTitle", "OPAL GOLD sound bank"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #C8A02C;"));
    labelStatus_ = new QLabel(LngText("LngPackSearching", "Searching Soundpack online"), this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    buttonAbort_ = new QPushButton(LngText("LngPackAbort", "Abort"), this);
    // Abort stays off until the job itself enables it through abortEnabled.
    buttonAbort_->setEnabled(false);
    root->addWidget(title);
    root->addWidget(labelStatus_);
    root->addWidget(bar_);
    root->addWidget(buttonAbort_, 0, Qt::AlignRight);

    job_ = new SoundPackDownload(std::move(setup), this);
    connect(job_, &SoundPackDownload::statusChanged, labelStatus_, &QLabel::setText);
    connect(job_, &SoundPackDownload::progressChanged, bar_, &QProgressBar::setValue);
    connect(job_, &SoundPackDownload::abortEnabled, buttonAbort_, &QPushButton::setEnabled);
    connect(job_, &SoundPackDownload::finished, this, [this] {
        canClose_ = true;
        startCloseTimer();
    });
    connect(buttonAbort_, &QPushButton::clicked, this, &TformDownload::ButtonAbortClick);
    // Started last, so that signals sent during start() already find their receivers connected.
    job_->start();
}

TformDownload::~TformDownload() = default;

void TformDownload::ButtonAbortClick()
{
    job_->abort();
    startCloseTimer();
}

// Abort and the job's end both come here. With Abort at 0 ms and the end at 400 ms, the second
// call returns at once and the window closes at 1000 ms.
void TformDownload::startCloseTimer()
{
    if (closeArmed_)
        return;
    closeArmed_ = true;
    // A supplied timer function is not tied to the window's lifetime, so the callback checks a
    // guarded pointer before using it.
    QPointer<TformDownload> self(this);
    const auto fire = [self] {
        if (self)
            self->TimerCloseTimer();
    };
    if (startOneShot_)
        startOneShot_(kCloseDelayMs, fire);
    else
        QTimer::singleShot(kCloseDelayMs, this, fire);
}

void TformDownload::TimerCloseTimer()
{
    // After an abort the worker may still be finishing; the window waits
    // for it so that its status is never lost.
    if (job_->running()) {
        // Disarming lets the job's finished signal arm a new timer. With Abort at 0 ms and a
        // worker ending at 1500 ms, the tick at 1000 ms only disarms, and the window closes at
        // 2500 ms.
        closeArmed_ = false;
        return;
    }
    // Must be set before close(), because closeEvent and reject both refuse while it is false.
    canClose_ = true;
    close();
}

QString TformDownload::statusText() const
{
    return labelStatus_->text();
}

bool TformDownload::abortEnabled() const
{
    return buttonAbort_->isEnabled();
}

void TformDownload::closeEvent(QCloseEvent *event)
{
    if (!canClose_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches a dialog through reject and not through closeEvent, so the same rule has to be
// kept here.
void TformDownload::reject()
{
    if (canClose_)
        QDialog::reject();
}

namespace {

// The guarded pointer turns null when the closed window is deleted, which lets the next request
// create a new one.
QPointer<TformDownload> &currentWindow()
{
    static QPointer<TformDownload> w;
    return w;
}

} // namespace

void OpenSoundPackDownload()
{
    if (TformDownload *open = currentWindow()) {
        open->raise();
        open->activateWindow();
        return;
    }
    SoundPackSetup setup;
    setup.url = WebConfig::load(DataFolder).serviceUrl(QString::fromLatin1(webservice::kSoundPack));
    setup.zipPath = TempFolder + QStringLiteral("/_myfile.zip");
    setup.banksFolder = SoundPackBanksFolder(DataFolder);
    // The order matters: the audio engine is set up again before the banks are loaded into the
    // program.
    setup.reload = [] {
        InitBass(true);
        LoadSoundBanks();
    };
    auto *w = new TformDownload(std::move(setup), QApplication::activeWindow());
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    currentWindow() = w;
    w->show();
}

void InstallSoundPackDownload()
{
    // The first function loads the settings on each call, so its answer follows a configuration
    // changed while the program runs.
    SetSoundPackDownloadHook(
        {[] { return WebConfig::load(DataFolder).isConfigured(); }, [] { OpenSoundPackDownload(); }});
}
