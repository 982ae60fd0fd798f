// The requests of the upload page and the account's service values.

#include "common/log.h"
#include "online/http/http_transfers.h"
#include "online/sync/web_export.h"
#include "online/sync/web_sync_text.h"
#include "online/web_service.h"

#include <QFileInfo>
#include <QMutexLocker>

// Builds the "|"-separated header and the file part, then hands both to UploadFile. Only the
// upload without an action checks that the file exists; with an action the file is passed on
// unchecked.
QString WebSendRequest(const WebConfig &config, const QString &file, const QString &folder,
                       const QString &syncId, const QString &code, const QString &action,
                       const std::function<void(int percent)> &progress)
{
    const QString header = QStringLiteral("version: 20240301|codice:") + code + QStringLiteral("|zip:0|id:") +
                           syncId + QStringLiteral("|folder:") + folder;
    const QString part = QString::fromLatin1(webservice::kUploadFilePart);
    QString fileSpec;
    QString request = QString::fromLatin1(webservice::kMultipartAction);
    if (!action.isEmpty()) {
        request += action;
        if (!file.isEmpty())
            fileSpec = part + '=' + file;
    } else {
        const QFileInfo info(file);
        if (file.isEmpty() || !info.isFile())
            return QStringLiteral("NF :");
        request += QLatin1String(webservice::kActionUpload);
        fileSpec = part + '=' + file;
    }
    ProgressSink sink;
    // An empty std::function throws when called, so the sink is set only when there is a callback.
    // It refers to the caller's function and must not outlive this call. A negative percentage is
    // reported as 0.
    if (progress)
        sink = [&progress](const TransferProgress &p) { progress(p.percent < 0 ? 0 : p.percent); };
    return UploadFile(fileSpec, header, config.serviceUrl(request), sink);
}

namespace {

// The account code from the login reply: "0" or "1", "|", the minutes, "|",
// the end date, "|", the code. Empty for any other reply.
QString AccountCodeFromLoginReply(const QString &reply)
{
    // Any other first character means the reply is not a login answer. "1|30|x|12345" gives
    // "12345"; a reply with only three fields gives "".
    if (!(reply.startsWith('0') || reply.startsWith('1')))
        return QString();
    const QStringList fields = reply.split('|');
    return fields.size() > 3 ? fields.at(3).trimmed() : QString();
}

} // namespace

QString WebAccountCode(const WebConfig &config, const WebSyncAccount &account)
{
    if (!account.isSet())
        return QString();
    // The leading "&email=" is cut off again below, so the encoded user follows kLoginTools
    // directly. This relies on WebAccountQuery starting with exactly that text.
    const QString query = WebAccountQuery(account.user, account.password);
    return AccountCodeFromLoginReply(GetURLAsString(config.serviceUrl(
        QString::fromLatin1(webservice::kLoginTools) + query.mid(QStringLiteral("&email=").size()))));
}

QString WebListGoldDesk(const WebConfig &config, const QString &accountCode, const QString &syncId)
{
    const QString reply = UploadFile(QString(),
                                     QStringLiteral("version: 20240301|codice:") + accountCode +
                                         QStringLiteral("|id:") + syncId,
                                     config.serviceUrl(QString::fromLatin1(webservice::kMultipartAction) +
                                                       QLatin1String(webservice::kActionListGoldDesk)));
    LogText(QStringLiteral("Response"), reply);
    // The length is tested on the whole reply, prefix included.
    if (!WebReplyOk(reply) || reply.size() > 48)
        return QString();
    return reply.mid(4, 255).trimmed();
}

bool InitWebService(const WebConfig &config, const WebSyncAccount &account, WebExportState &state)
{
    if (!account.isSet())
        return false;
    const QString query = WebAccountQuery(account.user, account.password);
    const QString code = WebAccountCode(config, account);
    bool found = false;
    // The call must stay left of "!found", since it is what sets found. A code that does not begin
    // with a number above 0 is stored as codice, but the sync identifier is left alone, so an
    // empty one makes the next caller ask again.
    if (LeadingWholeNumber(code, &found) <= 0 || !found) {
        state.setCodice(code);
        return false;
    }
    const QString syncId = WebSyncIdFromCode(code);
    // The parser multiplies by 1024, which turns each reply into the next smaller unit: a quota of
    // 2 is stored as 2048 megabytes, a limit of 2 as 2048 kilobytes.
    const WebLimitReply quota = ParseWebLimitReply(
        GetURLAsString(config.serviceUrl(QString::fromLatin1(webservice::kSyncroGb) + query)));
    const WebLimitReply limit = ParseWebLimitReply(
        GetURLAsString(config.serviceUrl(QString::fromLatin1(webservice::kMaxFileSize) + query)));
    // The limit reply's text is the codice every later request sends.
    state.setService(syncId, limit.codice, quota.value, limit.value);
    LogText(QStringLiteral("ID_Syncro"), syncId);
    return true;
}

QString GetWebSyncId(const WebConfig &config, const WebSyncAccount &account, WebExportState &state)
{
    // Held during the requests, so two threads do not both create the identifier. QMutex is not
    // recursive by default: a caller must not already hold requestMutex. InitWebService does not
    // take it itself.
    QMutexLocker lock(&state.requestMutex);
    if (state.syncId().isEmpty())
        InitWebService(config, account, state);
    return state.syncId();
}

void GetWebUsedSpace(const WebConfig &config, const WebSyncAccount &account, qint64 &used, qint64 &quota,
                     int &percent, WebExportState &state)
{
    // Zeroed first, so each early return below leaves 0 in the three results.
    used = 0;
    quota = 0;
    percent = 0;
    QMutexLocker lock(&state.requestMutex);
    if (state.syncId().isEmpty() && !InitWebService(config, account, state))
        return;
    const QString reply = WebSendRequest(config, QString(), QString(), state.syncId(), state.codice(),
                                         QString::fromLatin1(webservice::kActionUsed));
    if (!WebReplyOk(reply))
        return;
    quota = state.quotaMb();
    used = LeadingWholeNumber(reply.mid(4));
    // A reported 1 is shown as an empty area.
    if (used == 1)
        used = 0;
    // Capping before the division keeps the percentage within 0 to 100: with a quota of 2048, a
    // use of 512 gives 25 and a use of 3000 gives 100. A quota of 0 gives 0 and avoids dividing by
    // zero.
    if (used > quota)
        used = std::max<qint64>(quota, 0);
    if (used < 0)
        used = 0;
    percent = quota > 0 ? static_cast<int>(used * 100 / quota) : 0;
}
