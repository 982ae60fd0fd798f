#pragma once
// The main window's browser for online videos. At start-up only its panel
// is reserved (a hidden widget over the karaoke panel); the QtWebEngine view
// is made when the first video is shown, so nothing starts the web engine
// before a video is asked for. Shown, it fills the karaoke panel.
//
// Thread: UI thread.

#include "online/widgets/web_engine_host.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineView>

#include <memory>

class QImage;
class QWidget;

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
    virtual QWebEngineView *makeOwnBrowser(QWidget *parent) = 0;
};

class BrowserPanel : public QObject, public MainBrowser {
    Q_OBJECT
public:
    // Reserves the panel inside `stage` (the main window's karaoke panel).
    explicit BrowserPanel(QWidget *stage, QObject *parent = nullptr);
    ~BrowserPanel() override;

    PageScriptHost *host() override;
    void setShown(bool shown) override;
    bool isShown() const override;
    QImage picture() const override;
    QWebEngineView *makeOwnBrowser(QWidget *parent) override;

    bool hasView() const { return view_ != nullptr; }
    QWebEngineView *view() const { return view_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();

    QPointer<QWidget> stage_;
    QPointer<QWidget> panel_;
    QPointer<QWebEngineView> view_;
    std::unique_ptr<WebEngineHost> host_;
};
