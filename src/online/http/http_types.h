#pragma once
// Values of the HTTP transfer layer: typed results, progress reports and the
// custom request headers of an upload.

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

enum class TransferStatus {
    Ok,
    NotConfigured, // no address: the web service is not configured
    BadAddress,    // not an http/https address, or refused by the loopback guard
    BadHeader,     // a custom header with an empty name, a separator, CR or LF
    HttpError,     // the server answered with a status of 400 or more
    NetworkError,  // no connection, connection dropped, time-out
    Truncated,     // fewer bytes than the server announced
    HtmlPage,      // a download answered with an HTML page instead of the file
    TooLarge,      // more bytes than the caller accepts
    FileError,     // the local file could not be read or written
    Cancelled,     // cancelled through the transfer's handle
};

struct TransferResult {
    TransferStatus status = TransferStatus::Ok;
    int httpStatus = 0; // the server's status code, 0 when none arrived
    QString errorText;  // why it failed (no password or query secret in it)
    bool ok() const { return status == TransferStatus::Ok; }
};

// A reply read as text.
struct TextReply : TransferResult {
    QString text;
};

// A reply kept as bytes (thumbnails).
struct BytesReply : TransferResult {
    QByteArray bytes;
};

// A reply written into a file.
struct DownloadReply : TransferResult {
    qint64 bytes = 0;
};

// Progress of one transfer. percent is 0..100, or -1 while the server has
// announced no size (indeterminate: only bytesDone grows); a finished
// transfer reports 100 once.
struct TransferProgress {
    int percent = 0;
    qint64 bytesDone = 0;
    qint64 bytesTotal = -1;
    bool indeterminate() const { return percent < 0; }
};
using ProgressSink = std::function<void(const TransferProgress &)>;

// One custom request header.
struct HttpHeader {
    QString name;
    QString value;
    bool operator==(const HttpHeader &o) const { return name == o.name && value == o.value; }
};
using HttpHeaders = QList<HttpHeader>;

// A multipart upload: at most one file part (fieldName empty: no part) and
// the custom headers. The layer adds "upload_file_64" and "folder_64".
struct UploadRequest {
    QUrl url;
    QString fieldName;
    QString filePath;
    HttpHeaders headers;
};
