/*
 * Plays a list of start-up actions, fixed at construction, in which windows are created, progress
 * and text are updated and the main window is shown. The first show starts a one-shot timer, and
 * Timer1Timer runs actions until a pump, where it returns and lets the timer call it again. next_
 * keeps the position between those calls. Factories have to be set before their Create action
 * runs. The run ends with finished, or with failed when an exception stops it.
 */
#include "shell/widgets/loading_form.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "shell/startup/startup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TFormLoading::TFormLoading(bool embedded, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen), embedded_(embedded), actions_(LoadingActions(embedded))
{
    LogLine(QStringLiteral("formloading create"));
    setWindowTitle(QStringLiteral("VonliraGold"));
    setObjectName(QStringLiteral("FormLoading"));
    setFixedSize(480, 200);
    // Only its own labels: a box opened over the form keeps its dark text.
    setStyleSheet(QStringLiteral("#FormLoading { background-color: #1b2a41; } #FormLoading > QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *title = new QLabel(QStringLiteral("Vonlira Gold"), this);
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addStretch(1);
    LabelLoadInfo = new QLabel(QString::fromLatin1(kLoadingStartText), this);
    layout->addWidget(LabelLoadInfo);
    RectangleProgress = new QProgressBar(this);
    RectangleProgress->setRange(0, 100);
    RectangleProgress->setValue(0);
    RectangleProgress->setTextVisible(false);
    RectangleProgress->setFixedHeight(8);
    layout->addWidget(RectangleProgress);
    LabelVersion = new QLabel(this);
    LabelVersion->setAlignment(Qt::AlignRight);
    layout->addWidget(LabelVersion);

    // The sequence starts once the form has been shown and painted.
    Timer1.setSingleShot(true);
    Timer1.setInterval(1);
    connect(&Timer1, &QTimer::timeout, this, &TFormLoading::Timer1Timer);

    // Needs the fixed size set above. On a free area of 1920 by 1080 at the origin the centres are
    // 959, 539 and 239, 99, so the form goes to 720, 440.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// created_ exists beside windows_ because a hash does not keep the order of creation.
TFormLoading::~TFormLoading()
{
    // Later windows may refer to earlier ones: free them in reverse order.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it)
        delete *it;
}

void TFormLoading::setWindowFactory(LoadingWindow window, WindowFactory factory)
{
    // A second factory for the same window replaces the first.
    factories_.insert(window, std::move(factory));
}

void TFormLoading::SetProgress(int perc)
{
    RectangleProgress->setValue(perc);
}

int TFormLoading::progress() const
{
    return RectangleProgress->value();
}

QString TFormLoading::statusText() const
{
    return LabelLoadInfo->text();
}

QString TFormLoading::versionText() const
{
    return LabelVersion->text();
}

void TFormLoading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    LogLine(QStringLiteral("form show"));
    LabelVersion->setText(QStringLiteral("Version ") + QString::fromLatin1(kProgramVersion));
    // A later show refreshes the version text but does not start the sequence again.
    if (!started_) {
        started_ = true;
        Timer1.start();
    }
}

void TFormLoading::Timer1Timer()
{
    try {
        while (next_ < actions_.size()) {
            // next_ moves on before the action runs, so a pump is not met twice. With Text, Pump,
            // Create, the first call runs Text and stops with next_ at 2, and the next call begins
            // at Create.
            const LoadingAction action = actions_.at(next_++);
            if (action.kind == LoadingAction::Pump) {
                // Let the event loop paint, then go on.
                Timer1.start(0);
                return;
            }
            run(action);
        }
    } catch (const StartupError &e) {
        // Moving to the end keeps the remaining actions from running if the timer fires again.
        next_ = actions_.size();
        LogText(QStringLiteral("startup failed"), QString::fromStdString(e.what()));
        // A StartupError can say that the user has already been told, which avoids a second
        // message. The failure is still logged and signalled.
        if (!e.reported())
            ShowInfoMessage(LngText("LngStartupFailed", "The program could not start: ") +
                            QString::fromStdString(e.what()));
        emit failed(1);
    } catch (const std::exception &e) {
        next_ = actions_.size();
        LogText(QStringLiteral("startup failed"), QString::fromStdString(e.what()));
        ShowInfoMessage(LngText("LngStartupFailed", "The program could not start: ") +
                        QString::fromStdString(e.what()));
        emit failed(1);
    }
}

void TFormLoading::run(const LoadingAction &action)
{
    switch (action.kind) {
    case LoadingAction::Create:
        // A missing entry yields an empty function, so the step does nothing. A factory that
        // returns null leaves no record, and window() then gives null for it.
        if (const WindowFactory f = factories_.value(action.window)) {
            QWidget *w = f();
            if (w) {
                windows_.insert(action.window, w);
                created_ << w;
            }
        }
        break;
    case LoadingAction::Log:
        LogLine(action.text);
        break;
    case LoadingAction::Progress:
        SetProgress(action.value);
        break;
    case LoadingAction::Text:
        // The action's own text goes along with its key, converted to UTF-8 because LngText takes
        // a plain character string.
        LabelLoadInfo->setText(LngText(action.textKey, action.text.toUtf8().constData()));
        break;
    // Timer1Timer handles pumps before it calls run, so there is nothing to do here.
    case LoadingAction::Pump:
        break;
    case LoadingAction::ShowMainOnTop:
        showMainWindow(true);
        break;
    case LoadingAction::ShowMain:
        showMainWindow(false);
        // Set before the signal, so a slot connected to finished already sees isDone() as true.
        done_ = true;
        emit finished();
        break;
    }
}

void TFormLoading::showMainWindow(bool onTop)
{
    if (QWidget *main = windows_.value(LoadingWindow::MainWindow)) {
        // Changing a window flag hides the window in Qt, so the flag is set before show().
        if (onTop)
            main->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        main->show();
    }
    // The form hides even when there is no main window to show. It is not deleted, because its
    // destructor frees the windows it created.
    hide();
}
