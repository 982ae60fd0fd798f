#pragma once
// The web page that plays an online video, seen as something that runs
// script expressions and hands back their results as text. The real host is
// a QtWebEngine page (online/webview/web_engine_view.h); tests use a fake that
// records the scripts and answers them by hand.
//
// Thread: UI thread. Results arrive later, on the UI thread, through the
// callback given with the script (never from inside runScript).

#include <QString>
#include <QUrl>

#include <functional>

class PageScriptHost {
public:
    using ScriptResult = std::function<void(const QString &result)>;

    virtual ~PageScriptHost() = default;
    // Runs `expression` in the page's main frame; `onResult` (may be empty)
    // gets its result as text ("" for undefined or a failure).
    virtual void runScript(const QString &expression, ScriptResult onResult = {}) = 0;
    // Adds a script that every frame runs when its document is created, from
    // the next navigation on.
    virtual void addScriptForAllFrames(const QString &name, const QString &source) = 0;
    virtual void navigate(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
};
