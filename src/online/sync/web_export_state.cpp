/*
 * Holds the values that an export shares with the windows and gives other code its entry points to
 * them. Getters return copies taken under mutex_, so a caller keeps no reference into the state.
 * Two getter calls in a row are two locks, and a setService between them can mix old and new
 * values. The abort flag is atomic and needs no lock; RequestWebExportAbort only sets it, and
 * WebExportAborted reads it without clearing it.
 */
#include "common/paths.h"
#include "common/texts.h"
#include "online/sync/web_export.h"

#include <QMutexLocker>

QString WebExportState::status() const
{
    QMutexLocker lock(&mutex_);
    return status_;
}

void WebExportState::setStatus(const QString &text)
{
    QMutexLocker lock(&mutex_);
    status_ = text;
}

QString WebExportState::syncId() const
{
    QMutexLocker lock(&mutex_);
    return syncId_;
}

QString WebExportState::codice() const
{
    QMutexLocker lock(&mutex_);
    return codice_;
}

qint64 WebExportState::quotaMb() const
{
    QMutexLocker lock(&mutex_);
    return quotaMb_;
}

qint64 WebExportState::fileLimitKb() const
{
    QMutexLocker lock(&mutex_);
    return fileLimitKb_;
}

// The four values change under one lock, so a reader never sees one of them half written.
void WebExportState::setService(const QString &syncId, const QString &codice, qint64 quotaMb,
                                qint64 fileLimitKb)
{
    QMutexLocker lock(&mutex_);
    syncId_ = syncId;
    codice_ = codice;
    quotaMb_ = quotaMb;
    fileLimitKb_ = fileLimitKb;
}

void WebExportState::setCodice(const QString &codice)
{
    QMutexLocker lock(&mutex_);
    codice_ = codice;
}

WebExportState &GlobalWebExportState()
{
    static WebExportState state;
    return state;
}

QString DefaultWebExportFolder()
{
    return TempFolder.isEmpty() ? QString() : TempFolder + QStringLiteral("/web_export");
}

QString GetWebExportStatus(WebExportState &state)
{
    return state.status();
}

void RequestWebExportAbort(WebExportState &state)
{
    state.abort.store(true);
}

bool WebExportAborted(QString &text, WebExportState &state)
{
    if (!state.abort.load())
        return false;
    // Written only when the flag is set; otherwise the caller's text stays as it was.
    text = LngText("LngWebUserAborted", "USER ABORTED");
    return true;
}
