#pragma once
// A player page for tests: records every script and lets the test answer
// the ones that wait for a result.

#include "online/player/page_script_host.h"

#include <QList>
#include <QStringList>

#include <utility>

class FakePageHost : public PageScriptHost {
public:
    void runScript(const QString &expression, ScriptResult onResult = {}) override
    {
        scripts << expression;
        if (onResult)
            pending.append({expression, std::move(onResult)});
    }
    void addScriptForAllFrames(const QString &name, const QString &source) override
    {
        userScripts << name + QLatin1Char('=') + source;
    }
    void navigate(const QUrl &url) override
    {
        navigations << url;
        url_ = url;
    }
    QUrl url() const override { return url_; }

    // Answers the oldest pending query; false when none waits.
    bool answer(const QString &result)
    {
        if (pending.isEmpty())
            return false;
        auto p = pending.takeFirst();
        p.second(result);
        return true;
    }
    QString lastScript() const { return scripts.isEmpty() ? QString() : scripts.last(); }

    QStringList scripts;
    QStringList userScripts;
    QList<QUrl> navigations;
    QList<std::pair<QString, ScriptResult>> pending;

private:
    QUrl url_;
};
