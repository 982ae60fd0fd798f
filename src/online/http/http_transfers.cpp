/*
 * Turns each public transfer call into a job description, hands it to the job runner and reshapes
 * the single outcome into a text, bytes or file reply. The blocking calls wait in RunJobBlocking,
 * while the asynchronous ones wrap the link from StartJob in a handle and convert the outcome
 * inside the callback. Uploads first pass through helpers that parse the old text formats and add
 * the Base64 headers. The progress downloader sits on top of the file download and keeps its
 * counters in the object, reset before the start and settled before the caller learns the result.
 */
#include "online/http/http_transfers.h"

#include "common/ansi_codec.h"
#include "common/log.h"
#include "online/http/http_job.h"

#include <QFileInfo>

using httpdetail::JobOutcome;
using httpdetail::JobSpec;
using httpdetail::Method;

namespace {

// These limit a pause without data, not the whole transfer: a download that keeps receiving may
// run far longer than 30 seconds. An upload may stall for three minutes.
constexpr int kGetTimeoutMs = 30000;
constexpr int kDownloadTimeoutMs = 30000;
constexpr int kUploadTimeoutMs = 180000;

// Leaves maxBytes at -1, so a caller that sets no bound of its own gets the limit for replies kept
// in memory.
JobSpec getSpec(const QUrl &url)
{
    JobSpec s;
    s.url = url;
    s.timeoutMs = kGetTimeoutMs;
    return s;
}

JobSpec downloadSpec(const QUrl &url, const QString &path, ProgressSink progress, qint64 maxBytes)
{
    JobSpec s;
    s.maxBytes = maxBytes;
    s.url = url;
    s.filePath = path;
    // A server may answer a missing file with a web page and a success status; refusing HTML keeps
    // such a page from replacing the destination.
    s.refuseHtml = true;
    s.timeoutMs = kDownloadTimeoutMs;
    s.progress = std::move(progress);
    return s;
}

JobSpec uploadSpec(const UploadRequest &request, ProgressSink progress)
{
    JobSpec s;
    s.method = Method::PostMultipart;
    s.url = request.url;
    s.upload = request;
    s.timeoutMs = kUploadTimeoutMs;
    s.progress = std::move(progress);
    return s;
}

// The text stays empty on failure even though the outcome may still hold the body of an error
// page, so callers must look at the status and not at the text.
TextReply textOf(const JobOutcome &o, bool utf8Only)
{
    TextReply r;
    // Assigns only the shared base part (status, HTTP code, error text) and leaves the reply's own
    // fields alone.
    static_cast<TransferResult &>(r) = o.result;
    if (o.result.ok())
        r.text = utf8Only ? QString::fromUtf8(o.body) : DecodeUtf8OrAnsi(o.body);
    return r;
}

BytesReply bytesOf(const JobOutcome &o)
{
    BytesReply r;
    static_cast<TransferResult &>(r) = o.result;
    if (o.result.ok())
        r.bytes = o.body;
    return r;
}

// Unlike the text and bytes replies, the count is copied on failure too.
DownloadReply downloadOf(const JobOutcome &o)
{
    DownloadReply r;
    static_cast<TransferResult &>(r) = o.result;
    r.bytes = o.bytes;
    return r;
}

} // namespace

// ---- GET as text -------------------------------------------------------

TextReply GetUrlText(const QUrl &url, qint64 maxBytes)
{
    JobSpec s = getSpec(url);
    s.maxBytes = maxBytes;
    return textOf(httpdetail::RunJobBlocking(std::move(s)), false);
}

TransferHandle GetUrlTextAsync(const QUrl &url, QObject *context, TextCallback done)
{
    return TransferHandle(httpdetail::StartJob(getSpec(url), context, [done](const JobOutcome &o) {
        // An empty callback is allowed; calling an empty std::function would throw.
        if (done)
            done(textOf(o, false));
    }));
}

QString LegacyReplyText(const TextReply &reply)
{
    if (reply.ok())
        return reply.text;
    if (reply.status == TransferStatus::HttpError) {
        LogText(QStringLiteral("ERR -1 : GetURLAsString"), reply.errorText);
        return QStringLiteral("-1");
    }
    LogText(QStringLiteral("ERR -2 : GetURLAsString"), reply.errorText);
    return QStringLiteral("-2");
}

QString GetURLAsString(const QUrl &url)
{
    return LegacyReplyText(GetUrlText(url));
}

TextReply GetURLAsStringUTF8(const QUrl &url)
{
    return textOf(httpdetail::RunJobBlocking(getSpec(url)), true);
}

TransferHandle GetURLAsStringUTF8Async(const QUrl &url, QObject *context, TextCallback done)
{
    return TransferHandle(httpdetail::StartJob(getSpec(url), context, [done](const JobOutcome &o) {
        if (done)
            done(textOf(o, true));
    }));
}

// ---- GET as bytes ------------------------------------------------------

BytesReply GetUrlBytes(const QUrl &url, qint64 maxBytes)
{
    JobSpec s = getSpec(url);
    s.maxBytes = maxBytes;
    return bytesOf(httpdetail::RunJobBlocking(std::move(s)));
}

TransferHandle GetUrlBytesAsync(const QUrl &url, qint64 maxBytes, QObject *context, BytesCallback done)
{
    JobSpec s = getSpec(url);
    s.maxBytes = maxBytes;
    return TransferHandle(httpdetail::StartJob(std::move(s), context, [done](const JobOutcome &o) {
        if (done)
            done(bytesOf(o));
    }));
}

// ---- GET into a file ---------------------------------------------------

DownloadReply DownloadUrlToFile(const QUrl &url, const QString &path, const ProgressSink &progress,
                                qint64 maxBytes)
{
    return downloadOf(httpdetail::RunJobBlocking(downloadSpec(url, path, progress, maxBytes)));
}

TransferHandle DownloadUrlToFileAsync(const QUrl &url, const QString &path, QObject *context,
                                      DownloadCallback done, ProgressSink progress, qint64 maxBytes)
{
    return TransferHandle(httpdetail::StartJob(downloadSpec(url, path, std::move(progress), maxBytes),
                                               context, [done](const JobOutcome &o) {
                                                   if (done)
                                                       done(downloadOf(o));
                                               }));
}

bool DownloadToFile(const QUrl &url, const QString &path)
{
    return DownloadUrlToFile(url, path).ok();
}

// ---- multipart upload --------------------------------------------------

bool IsValidHeader(const HttpHeader &header, QString *why)
{
    // Together with the range test below, this leaves the printable ASCII characters 33 to 126
    // minus the separators: "X-Id" passes, "X Id" and "X:Id" fail.
    static const QString kSeparators = QStringLiteral("()<>@,;:\\\"/[]?={} \t");
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (header.name.isEmpty())
        return fail(QStringLiteral("a header has no name"));
    for (const QChar c : header.name) {
        if (c.unicode() <= 32 || c.unicode() >= 127 || kSeparators.contains(c))
            return fail(QStringLiteral("the header name \"%1\" is not valid").arg(header.name));
    }
    // A CR or LF would end the header early and let the rest of the value pass as further headers.
    // Other characters, such as tabs or accented letters, are accepted here.
    for (const QChar c : header.value) {
        if (c == '\r' || c == '\n' || c.unicode() == 0)
            return fail(QStringLiteral("the value of header \"%1\" holds a line break").arg(header.name));
    }
    return true;
}

HttpHeaders ParseHeaderText(const QString &headerText)
{
    HttpHeaders out;
    const QStringList items = headerText.split('|');
    for (const QString &item : items) {
        if (item.isEmpty())
            continue;
        const QStringList parts = item.split(':');
        // value() gives an empty string for an absent index, so "name" without a colon becomes a
        // header with an empty value. "a:b|c:d:e" gives a=b and c=d.
        out.append({parts.value(0), parts.value(1)});
    }
    return out;
}

// "file=C:/x=1.txt" gives the field "file" and the path "C:/x=1.txt". Without "=" the whole text
// is the field name and the path stays empty.
UploadRequest MakeUploadRequest(const QString &fileSpec, const QString &headerText, const QUrl &url)
{
    UploadRequest r;
    r.url = url;
    if (!fileSpec.isEmpty()) {
        const qsizetype eq = fileSpec.indexOf('=');
        r.fieldName = eq < 0 ? fileSpec : fileSpec.left(eq);
        r.filePath = eq < 0 ? QString() : fileSpec.mid(eq + 1);
    }
    r.headers = ParseHeaderText(headerText);
    return r;
}

HttpHeaders UploadHeaders(const UploadRequest &request)
{
    HttpHeaders out = request.headers;
    QString folder;
    for (const HttpHeader &h : request.headers) {
        // The name is compared with case, and with several "folder" headers the last one wins,
        // even when its value is empty.
        if (h.name == QLatin1String("folder"))
            folder = h.value;
    }
    const QString fileName = request.fieldName.isEmpty() ? QString() : QFileInfo(request.filePath).fileName();
    out.append({QStringLiteral("upload_file_64"), Base64OfText(fileName)});
    if (!folder.isEmpty())
        out.append({QStringLiteral("folder_64"), Base64OfText(folder)});
    return out;
}

// Blocks until the answer is in, then decodes it as GetUrlText does: UTF-8 if valid, else the ANSI
// fallback.
TextReply UploadFileTyped(const UploadRequest &request, const ProgressSink &progress)
{
    return textOf(httpdetail::RunJobBlocking(uploadSpec(request, progress)), false);
}

TransferHandle UploadFileAsync(const UploadRequest &request, QObject *context, TextCallback done,
                               ProgressSink progress)
{
    return TransferHandle(
        httpdetail::StartJob(uploadSpec(request, std::move(progress)), context, [done](const JobOutcome &o) {
            if (done)
                done(textOf(o, false));
        }));
}

QString UploadFile(const QString &fileSpec, const QString &headerText, const QUrl &url,
                   const ProgressSink &progress)
{
    const TextReply r = UploadFileTyped(MakeUploadRequest(fileSpec, headerText, url), progress);
    return r.ok() ? r.text : QStringLiteral("Error: ") + r.errorText;
}

// ---- the progress downloader --------------------------------------------

void TIdHTTPProgress::begin()
{
    progress_ = 0;
    bytes_ = 0;
    total_ = 0;
    last_ = DownloadReply();
    if (onChange_)
        onChange_(*this);
}

void TIdHTTPProgress::report(const TransferProgress &p)
{
    // At this point last_ is not set yet and the transfer may still fail. Holding 100 back means a
    // listener that sees it can rely on lastResult() being final.
    if (p.percent == 100)
        return; // the end is reported by finish()
    progress_ = p.percent;
    bytes_ = p.bytesDone;
    total_ = p.bytesTotal;
    if (onChange_)
        onChange_(*this);
}

// On failure the counters keep their last reported values and the listener is not called: a
// download broken at 40 percent stays at 40, and the reason is in lastResult() and the log.
void TIdHTTPProgress::finish(const DownloadReply &r)
{
    last_ = r;
    if (r.ok()) {
        bytes_ = r.bytes;
        total_ = 0;
        progress_ = 100;
        if (onChange_)
            onChange_(*this);
    } else if (r.status == TransferStatus::HttpError) {
        LogText(QStringLiteral("EIdHTTPProtocolException"), r.errorText);
    } else {
        LogText(QStringLiteral("Exception"), r.errorText);
    }
}

bool TIdHTTPProgress::DownloadFile(const QUrl &fileUrl, const QString &destinationFile)
{
    begin();
    // Capturing this is sound here because the call returns only after the transfer has ended.
    const DownloadReply r =
        DownloadUrlToFile(fileUrl, destinationFile, [this](const TransferProgress &p) { report(p); });
    finish(r);
    return r.ok();
}

TransferHandle TIdHTTPProgress::DownloadFileAsync(const QUrl &fileUrl, const QString &destinationFile,
                                                  QObject *context, std::function<void(bool ok)> done)
{
    begin();
    return DownloadUrlToFileAsync(
        fileUrl, destinationFile, context,
        [this, done](const DownloadReply &r) {
            // Must come before done, so that the callback already finds the final progress and
            // lastResult(), and may start the next download on this object.
            finish(r);
            if (done)
                done(r.ok());
        },
        [this](const TransferProgress &p) { report(p); });
}
