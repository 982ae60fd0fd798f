#pragma once
// The main window's browser for online videos. At start-up only its panel
// is reserved (a hidden widget over the karaoke panel); the web view is made
// by the web-view module when the first video is shown, so nothing loads the
// web engine before a video is asked for. Shown, it fills the karaoke panel;
// without the module it shows why no video can be shown.
//
// Thread: UI thread.

#include "online/player/web_view.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QImage;
class QLabel;
class QWidget;
class WebViewModule;

// The main window's browser as the online-video window uses it; tests give
// a fake that never starts the web engine.
class MainBrowser {
public:
    virtual ~MainBrowser() = default;
    // The page host, making the browser at the first call; null when none
    // can be made.
    virtual PageScriptHost *host() = 0;
    // Fills the stage and shows, or hides.
    virtual void setShown(bool shown) = 0;
    virtual bool isShown() const = 0;
    // A picture of the page as shown (null before the browser exists).
    virtual QImage picture() const = 0;
    // The online-video window's own browser, made with the first video
    // inside `parent`; null when none is made.
    virtual std::unique_ptr<WebView> makeOwnBrowser(QWidget *parent) = 0;
    // Why no browser can be made, in the user's language (empty while
    // nothing failed).
    virtual QString problem() const = 0;
};

class BrowserPanel : public QObject, public MainBrowser {
    Q_OBJECT
public:
    // Reserves the panel inside `stage` (the main window's karaoke panel);
    // views come from `module`, which outlives the panel.
    BrowserPanel(QWidget *stage, WebViewModule &module, QObject *parent = nullptr);
    ~BrowserPanel() override;

    PageScriptHost *host() override;
    void setShown(bool shown) override;
    bool isShown() const override;
    QImage picture() const override;
    std::unique_ptr<WebView> makeOwnBrowser(QWidget *parent) override;
    QString problem() const override;

    bool hasView() const { return view_ != nullptr; }
    QWidget *view() const { return view_ ? view_->widget() : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void showProblem();

    WebViewModule &module_;
    QPointer<QWidget> stage_;
    QPointer<QWidget> panel_;
    QPointer<QLabel> problemLabel_;
    std::unique_ptr<WebView> view_;
};
