#pragma once
// Finds and loads the web-view module (the plugin that carries the web
// engine) from a folder, at the first call that needs it. When the module is
// absent or cannot be loaded, no view is made and problem() says why in the
// user's language; the program goes on without online videos.
//
// Thread: UI thread.

#include <QString>

class QPluginLoader;
class WebViewFactory;

class WebViewModule {
public:
    enum class State { NotLoaded, Loaded, Absent, Invalid };

    // The module is looked for in `folder`.
    explicit WebViewModule(QString folder);
    ~WebViewModule();
    WebViewModule(const WebViewModule &) = delete;
    WebViewModule &operator=(const WebViewModule &) = delete;

    // The module's file name, and the folder the program looks in (its own).
    static QString fileName();
    static QString programFolder();

    // Loads the module at the first call; null when it is absent or invalid.
    // A failed load is not tried again.
    WebViewFactory *factory();

    State state() const { return state_; }
    QString path() const;
    // Why no view can be made (empty while none failed).
    QString problem() const { return problem_; }

private:
    QString folder_;
    State state_ = State::NotLoaded;
    QString problem_;
    QPluginLoader *loader_ = nullptr;
    WebViewFactory *factory_ = nullptr;
};
