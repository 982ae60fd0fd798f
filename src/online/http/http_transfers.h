#pragma once
// The transfer layer of the online services: GET as text, GET into a file,
// multipart upload with custom headers, digests and the signed account
// parameter. Addresses come from WebConfig; an empty address (what WebConfig
// gives without a configured service) fails with ServiceNotConfiguredText().
// Only http and https addresses are fetched, and redirects only to them.
//
// Threads: every transfer has two forms.
// - The asynchronous form (…Async) starts the request on the calling thread,
//   which must run an event loop, and calls `done` later on that same thread,
//   exactly once (Cancelled after TransferHandle::cancel()), unless `context`
//   is destroyed first: then the transfer is aborted and nothing is called.
//   Progress sinks run on that thread too. This is the form for the UI thread.
// - The blocking form waits in a local event loop and is for worker threads
//   only (asserted). Each thread uses its own QNetworkAccessManager.
//
// Downloads are written to "<destination>.part" and renamed over the
// destination only when the whole body arrived, the status is below 400 and
// the body is not an HTML page; otherwise the destination stays as it was.
// Logged addresses never carry a user name, password or query secret.

#include "online/http/http_types.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace httpdetail {
struct JobLink;
}

// Cancels a running asynchronous transfer. Copies share the transfer; a
// default handle or a finished transfer ignores cancel().
class TransferHandle {
public:
    TransferHandle() = default;
    explicit TransferHandle(std::shared_ptr<httpdetail::JobLink> link) : link_(std::move(link)) {}
    void cancel();
    bool isRunning() const;

private:
    std::shared_ptr<httpdetail::JobLink> link_;
};

using TextCallback = std::function<void(const TextReply &)>;
using BytesCallback = std::function<void(const BytesReply &)>;
using DownloadCallback = std::function<void(const DownloadReply &)>;

// Every reply has a bound: beyond it (announced or received) the transfer
// stops with TooLarge and nothing of the body is kept. An error page is read
// up to its first 64 KiB.
//
// Replies read as text (and the text answers of uploads): the services
// answer with a few lines, so a bigger reply is a broken or hostile server.
inline constexpr qint64 kMaxTextReplyBytes = qint64(4) << 20;

// ---- GET as text -------------------------------------------------------
// The body as UTF-8 when it is valid UTF-8, else Windows-1252; at most
// maxBytes of it (a caller that expects a long list names its own bound).
TextReply GetUrlText(const QUrl &url, qint64 maxBytes = kMaxTextReplyBytes);
TransferHandle GetUrlTextAsync(const QUrl &url, QObject *context, TextCallback done);

// The body (or "-1" when the server answered with an error status, "-2" for
// every other failure), for callers that test replies as texts.
QString GetURLAsString(const QUrl &url);
QString LegacyReplyText(const TextReply &reply);

// The body decoded as UTF-8 (the pitch script of the player page).
TextReply GetURLAsStringUTF8(const QUrl &url);
TransferHandle GetURLAsStringUTF8Async(const QUrl &url, QObject *context, TextCallback done);

// ---- GET as bytes, bounded ---------------------------------------------
// At most maxBytes are accepted (TooLarge beyond, announced or received).
BytesReply GetUrlBytes(const QUrl &url, qint64 maxBytes);
TransferHandle GetUrlBytesAsync(const QUrl &url, qint64 maxBytes, QObject *context, BytesCallback done);

// ---- GET into a file ---------------------------------------------------
// Creates the destination's folder when missing. At most maxBytes are
// written: the size the caller expects, or (-1) the free space of the
// destination's disk less a reserve the program keeps for its own saves.
DownloadReply DownloadUrlToFile(const QUrl &url, const QString &path, const ProgressSink &progress = {},
                                qint64 maxBytes = -1);
TransferHandle DownloadUrlToFileAsync(const QUrl &url, const QString &path, QObject *context,
                                      DownloadCallback done, ProgressSink progress = {},
                                      qint64 maxBytes = -1);
// True when the file arrived whole.
bool DownloadToFile(const QUrl &url, const QString &path);

// ---- multipart upload --------------------------------------------------
// A header name must be a token (no blank, ":" or control character); CR or
// LF in a value is refused (BadHeader), and nothing is sent.
bool IsValidHeader(const HttpHeader &header, QString *why = nullptr);
// The old "name:value|name:value" header text as a list: each item split at
// its first ":"; text after a second ":" is dropped.
HttpHeaders ParseHeaderText(const QString &headerText);
// The old file specification "field=path" (only the first "=" separates;
// empty: no file part) and header text as a request.
UploadRequest MakeUploadRequest(const QString &fileSpec, const QString &headerText, const QUrl &url);
// The headers the upload sends: the request's own, then "upload_file_64"
// (Base64 of the file's name without folders, empty without a file) and,
// when a "folder" header has a value, "folder_64" with its Base64.
HttpHeaders UploadHeaders(const UploadRequest &request);

// The reply text; progress reports the bytes sent.
TextReply UploadFileTyped(const UploadRequest &request, const ProgressSink &progress = {});
TransferHandle UploadFileAsync(const UploadRequest &request, QObject *context, TextCallback done,
                               ProgressSink progress = {});
// The reply text, or "Error: " + why.
QString UploadFile(const QString &fileSpec, const QString &headerText, const QUrl &url,
                   const ProgressSink &progress = {});

// ---- digests -----------------------------------------------------------
// Standard Base64 of the UTF-8 bytes, no line breaks.
QString Base64OfText(const QString &text);
// 32 upper-case hexadecimal characters; the text is digested one byte per
// character (Latin-1).
QString MD5OfText(const QString &text);
// "" when the file is missing or unreadable.
QString MD5OfFile(const QString &path);
// "sip=" + first 4 of the code padded to 8 digits + MD5 of code and the
// program's fixed suffix + last 4 of the padded code; "" for a code that is
// not a non-negative whole number.
QString AccountSignParam(const QString &code);

// ---- helpers -----------------------------------------------------------
// The address without user name and password, and with the values of
// secret query items ("pwd", "password", "pass") replaced by "***".
QString RedactedUrl(const QUrl &url);
// Tests: refuse every host but 127.0.0.1, ::1 and localhost (BadAddress).
void SetLoopbackOnly(bool on);
bool LoopbackOnly();

// The progress downloader: downloads into a file and keeps the last
// percentage (0 at the start, -1 while the size is unknown, 100 at the end).
// onChange runs on the thread of the transfer each time the percentage or
// the byte count changes. One download at a time per object.
class TIdHTTPProgress {
public:
    using ChangeSink = std::function<void(const TIdHTTPProgress &)>;

    int progress() const { return progress_; }
    qint64 bytesReceived() const { return bytes_; }
    qint64 bytesToTransfer() const { return total_; }
    const DownloadReply &lastResult() const { return last_; }
    void setOnChange(ChangeSink sink) { onChange_ = std::move(sink); }

    // Blocking (worker threads).
    bool DownloadFile(const QUrl &fileUrl, const QString &destinationFile);
    // Asynchronous; the object must outlive the transfer or cancel it.
    TransferHandle DownloadFileAsync(const QUrl &fileUrl, const QString &destinationFile, QObject *context,
                                     std::function<void(bool ok)> done);

private:
    void begin();
    void report(const TransferProgress &p);
    void finish(const DownloadReply &r);

    int progress_ = 0;
    qint64 bytes_ = 0;
    qint64 total_ = 0;
    DownloadReply last_;
    ChangeSink onChange_;
};
