#include "online/widgets/browser_panel.h"

#include "shell/mainwindow/window_commands.h"

#include <QEvent>
#include <QImage>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

BrowserPanel::BrowserPanel(QWidget *stage, QObject *parent) : QObject(parent), stage_(stage)
{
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
    host_.reset();
}

PageScriptHost *BrowserPanel::host()
{
    if (host_)
        return host_.get();
    if (!panel_)
        return nullptr;
    view_ = new QWebEngineView(panel_);
    view_->setObjectName(QStringLiteral("OnlineVideoView"));
    panel_->layout()->addWidget(view_);
    host_ = std::make_unique<WebEngineHost>(view_);
    // After the page drew, the keys go back to the main window.
    connect(host_.get(), &WebEngineHost::loaded, this, [] {
        if (GlobalWindowCommands().browserDrawn)
            GlobalWindowCommands().browserDrawn();
    });
    return host_.get();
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
        fill();
        panel_->show();
        panel_->raise();
    } else {
        panel_->hide();
    }
}

bool BrowserPanel::isShown() const
{
    return panel_ && !panel_->isHidden();
}

QImage BrowserPanel::picture() const
{
    return view_ ? view_->grab().toImage() : QImage();
}

QWebEngineView *BrowserPanel::makeOwnBrowser(QWidget *parent)
{
    auto *own = new QWebEngineView(parent);
    own->setObjectName(QStringLiteral("OwnBrowser"));
    return own;
}

bool BrowserPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == stage_ && event->type() == QEvent::Resize && isShown())
        fill();
    return QObject::eventFilter(watched, event);
}
