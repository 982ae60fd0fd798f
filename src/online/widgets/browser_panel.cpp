/*
 * Keeps a hidden panel over the stage and puts a web view into it at the first request for a page
 * host. Later requests return the same view. When none can be made, the panel shows the module's
 * reason instead, and the next request tries again. The panel follows the stage's size through an
 * event filter while it is shown.
 */
#include "online/widgets/browser_panel.h"

#include "online/player/web_view_module.h"
#include "shell/mainwindow/window_commands.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

BrowserPanel::BrowserPanel(QWidget *stage, WebViewModule &module, QObject *parent)
    : QObject(parent), module_(module), stage_(stage)
{
    // Without a stage there is no panel, and the other methods then do nothing or return null or
    // false.
    if (!stage_)
        return;
    panel_ = new QWidget(stage_);
    panel_->setObjectName(QStringLiteral("TMSFNCWebBrowserMain"));
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_->hide();
    stage_->installEventFilter(this);
}

BrowserPanel::~BrowserPanel()
{
    view_.reset();
}

PageScriptHost *BrowserPanel::host()
{
    if (view_)
        return view_.get();
    if (!panel_)
        return nullptr;
    WebViewFactory *factory = module_.factory();
    if (factory)
        view_ = factory->makeView(panel_, QStringLiteral("OnlineVideoView"));
    // A view without a widget could not be laid out, so it counts as a failure and is dropped;
    // view_ stays empty for the next attempt.
    if (!view_ || !view_->widget()) {
        view_.reset();
        showProblem();
        return nullptr;
    }
    panel_->layout()->addWidget(view_->widget());
    // After the page drew, the keys go back to the main window.
    view_->setLoadedCallback([](bool) {
        if (GlobalWindowCommands().browserDrawn)
            GlobalWindowCommands().browserDrawn();
    });
    return view_.get();
}

void BrowserPanel::showProblem()
{
    // The label is made once, so repeated failures of host() do not stack labels in the layout.
    if (problemLabel_ || module_.problem().isEmpty())
        return;
    problemLabel_ = new QLabel(module_.problem(), panel_);
    problemLabel_->setObjectName(QStringLiteral("WebViewProblem"));
    problemLabel_->setAlignment(Qt::AlignCenter);
    problemLabel_->setWordWrap(true);
    panel_->layout()->addWidget(problemLabel_);
}

void BrowserPanel::fill()
{
    if (panel_ && stage_)
        panel_->setGeometry(stage_->rect());
}

void BrowserPanel::setShown(bool shown)
{
    if (!panel_)
        return;
    if (shown) {
        // Resizes are ignored while the panel is hidden, so its size may be out of date and is set
        // again before showing.
        fill();
        panel_->show();
        panel_->raise();
    } else {
        panel_->hide();
    }
}

bool BrowserPanel::isShown() const
{
    // isHidden() tells the panel's own state; isVisible() would also be false while a parent
    // window is hidden.
    return panel_ && !panel_->isHidden();
}

QImage BrowserPanel::picture() const
{
    QWidget *w = view();
    return w ? w->grab().toImage() : QImage();
}

std::unique_ptr<WebView> BrowserPanel::makeOwnBrowser(QWidget *parent)
{
    WebViewFactory *factory = module_.factory();
    // The new view goes to the caller and is not kept in view_, so it is independent of the one
    // host() returns.
    return factory ? factory->makeView(parent, QStringLiteral("OwnBrowser")) : nullptr;
}

QString BrowserPanel::problem() const
{
    return module_.problem();
}

bool BrowserPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it goes on to the base class, and the stage still handles its
    // own resize.
    if (watched == stage_ && event->type() == QEvent::Resize && isShown())
        fill();
    return QObject::eventFilter(watched, event);
}
