/*
 * Carries out one HTTP transfer, from checking its address to delivering its outcome, over the
 * backend of the network module. A job checks its input, opens its files, sends the request and
 * then lives from the reply's events. Success, refusal, cancellation and early failure all meet in
 * finished(), which settles the status and the file and queues the callback. The callback
 * therefore needs a running event loop on the job's thread; RunJobBlocking() supplies one for
 * workers. The loopback switch is the only state jobs share.
 */
#include "online/http/http_job.h"

#include "common/log.h"
#include "common/ui_thread.h"
#include "online/http/http_backend.h"
#include "online/http/http_backend_module.h"
#include "online/web_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStorageInfo>
#include <QTimer>

#include <arpa/inet.h>

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

std::atomic<bool> g_loopbackOnly{false};

constexpr char kUploadAccept[] = "application/json, text/plain;q=0.9, text/html;q=0.8";
// The most that is kept of an error page, and also the amount received after which the rest is
// given up.
constexpr qint64 kErrorBodyKeep = 64 * 1024;
// Left free on the disk by a download without a size of its own: the program
// still saves its options and lists when a download fills the disk.
constexpr qint64 kDiskReserveBytes = qint64(64) << 20;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // The address forms the system reads (also "127.1"); IPv4 in IPv6 too.
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    // inet_aton fills in short forms: "127.1" becomes 127.0.0.1. In host byte order the top eight
    // bits are the first number, so the whole 127.x.x.x block counts as loopback.
    if (::inet_aton(text.constData(), &v4) != 0)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool isHtmlStart(const QByteArray &head)
{
    // Nine is the length of "<!DOCTYPE"; a shorter start does not match. Case is ignored.
    return head.size() >= 9 && qstrnicmp(head.constData(), "<!DOCTYPE", 9) == 0;
}

// Percentage of a known size, ties to the even number; 99 at most while the
// transfer runs (100 is reported once at its end).
int runningPercent(qint64 done, qint64 total)
{
    // 1 of 8 bytes is 12.5 and gives 12; 995 of 1000 is 99.5, rounds to 100 and is held at 99. The
    // total must be above zero, which report() checks first.
    const double p = std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    return static_cast<int>(qBound(0.0, p, 99.0));
}

} // namespace

void SetLoopbackOnly(bool on)
{
    g_loopbackOnly = on;
}

bool LoopbackOnly()
{
    return g_loopbackOnly;
}

QString RedactedUrl(const QUrl &url)
{
    QUrl u = url;
    u.setUserInfo(QString());
    if (u.hasQuery()) {
        // Split while still encoded: a "%26" inside a value stays one item and is not taken for a
        // separator. "login=a&PWD=b" becomes "login=a&PWD=***"; the key is compared in lower case
        // but written back as it was.
        QStringList items = u.query(QUrl::FullyEncoded).split('&');
        for (QString &item : items) {
            const qsizetype eq = item.indexOf('=');
            const QString key = (eq < 0 ? item : item.left(eq)).toLower();
            if (key == QLatin1String("pwd") || key == QLatin1String("password") ||
                key == QLatin1String("pass") || key == QLatin1String("passwd"))
                item = item.left(eq < 0 ? item.size() : eq) + QStringLiteral("=***");
        }
        u.setQuery(items.join('&'), QUrl::StrictMode);
    }
    return u.toString(QUrl::FullyEncoded);
}

namespace httpdetail {

// Asked for a job's first address and again for every redirect target, so a redirect cannot lead
// to an address that would be refused at the start. `why` may be null and is set only on refusal.
bool AddressAllowed(const QUrl &url, QString *why)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        if (why)
            *why = QStringLiteral("only http and https addresses are fetched");
        return false;
    }
    if (url.host().isEmpty()) {
        if (why)
            *why = QStringLiteral("the address has no host");
        return false;
    }
    if (g_loopbackOnly && !isLoopbackHost(url.host())) {
        if (why)
            *why = QStringLiteral("only loopback addresses are allowed here");
        return false;
    }
    return true;
}

// One transfer, which owns itself: it has no parent and is deleted from the event loop after its
// outcome was delivered. Others reach it only through a JobLink.
class HttpJob : public QObject {
public:
    // hadContext_ remembers whether a context was given, since context_ alone reads null both for
    // a job without one and for a job whose context has died.
    HttpJob(JobSpec spec, QObject *context, OutcomeCallback done)
        : spec_(std::move(spec)), context_(context), hadContext_(context != nullptr), done_(std::move(done))
    {
        if (context) {
            connect(context, &QObject::destroyed, this, [this] {
                // Set before the abort, so that the callback is not called for a context that is
                // gone, whatever outcome the abort leads to.
                silent_ = true;
                abortWith(TransferStatus::Cancelled, QStringLiteral("cancelled"));
            });
        }
    }

    bool delivered() const { return delivered_; }

    // Every failure in here goes through failNow() and is reported later from the event loop, so
    // the caller has its handle before the callback runs.
    void start()
    {
        QString why;
        if (!spec_.url.isValid() || spec_.url.isEmpty()) {
            failNow(TransferStatus::NotConfigured, ServiceNotConfiguredText());
            return;
        }
        if (!AddressAllowed(spec_.url, &why)) {
            failNow(TransferStatus::BadAddress, why);
            return;
        }
        HttpRequest req;
        req.url = spec_.url;
        req.timeoutMs = spec_.timeoutMs;
        if (spec_.method == Method::PostMultipart) {
            const HttpHeaders headers = UploadHeaders(spec_.upload);
            for (const HttpHeader &h : headers) {
                // One bad header fails the whole transfer before anything is opened or sent.
                if (!IsValidHeader(h, &why)) {
                    failNow(TransferStatus::BadHeader, why);
                    return;
                }
            }
            req.post = true;
            req.headers.append({QByteArray("Accept"), QByteArray(kUploadAccept)});
            for (const HttpHeader &h : headers)
                req.headers.append({h.name.toUtf8(), h.value.toUtf8()});
        }
        // Nothing is written or opened for a transfer that cannot be sent.
        QString problem;
        HttpBackend *backend = NetworkBackend(&problem);
        if (!backend) {
            failNow(TransferStatus::NetworkError, problem);
            return;
        }
        if (!spec_.filePath.isEmpty() && !openPartFile(&why)) {
            failNow(TransferStatus::FileError, why);
            return;
        }
        // Worked out after openPartFile(), which has created the folder whose disk is asked for
        // its free space, and before send(), whose events compare against it.
        bound_ = bodyBound();
        if (req.post && !spec_.upload.fieldName.isEmpty() && !addFilePart(req, &why)) {
            failNow(TransferStatus::FileError, why);
            return;
        }
        // The events capture this job. The job owns the reply, and dropping a reply ends its
        // events, so none can reach a deleted job.
        reply_ = backend->send(std::move(req), events());
    }

    void cancel() { abortWith(TransferStatus::Cancelled, QStringLiteral("cancelled")); }

private:
    // The body is collected in "<name>.part" beside the destination, which keeps its old content
    // until finished() renames the part over it. A part left from earlier is emptied.
    bool openPartFile(QString *why)
    {
        const QFileInfo fi(spec_.filePath);
        if (!QDir().mkpath(fi.absolutePath())) {
            *why = QStringLiteral("cannot create the folder %1").arg(fi.absolutePath());
            return false;
        }
        part_.setFileName(spec_.filePath + QStringLiteral(".part"));
        if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *why = part_.errorString();
            return false;
        }
        return true;
    }

    // An explicit limit wins, 0 included. Otherwise text replies get the fixed maximum, and
    // downloads get the free space less the reserve: with 100 MiB available the bound is 36 MiB,
    // with 64 MiB or less it is 0. An unreadable disk also gives 0.
    qint64 bodyBound() const
    {
        if (spec_.maxBytes >= 0)
            return spec_.maxBytes;
        if (spec_.filePath.isEmpty())
            return kMaxTextReplyBytes;
        const QStorageInfo disk(QFileInfo(spec_.filePath).absolutePath());
        if (!disk.isValid())
            return 0;
        return qMax<qint64>(0, disk.bytesAvailable() - kDiskReserveBytes);
    }

    void refuseTooLarge()
    {
        abortWith(TransferStatus::TooLarge, QStringLiteral("the reply is larger than %1 bytes").arg(bound_));
    }

    bool addFilePart(HttpRequest &req, QString *why)
    {
        auto file = std::make_unique<QFile>(spec_.upload.filePath);
        if (!file->open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("%1: %2").arg(spec_.upload.filePath, file->errorString());
            return false;
        }
        QString base = QFileInfo(spec_.upload.filePath).fileName();
        // A quote would end the quoted value in the part's header and a line break would end the
        // header itself, so both are taken out of the file and field names.
        base.remove('"').remove('\r').remove('\n');
        QString field = spec_.upload.fieldName;
        field.remove('"').remove('\r').remove('\n');
        // Judged by the file name's extension alone; the content is not read for it.
        req.partContentType =
            QMimeDatabase().mimeTypeForFile(spec_.upload.filePath, QMimeDatabase::MatchExtension).name();
        req.partDisposition = QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(field, base);
        // From here the request carries the open file, and the reply made from it becomes the
        // owner.
        req.partBody = file.release();
        return true;
    }

    HttpReply::Events events()
    {
        HttpReply::Events e;
        e.redirected = [this](const QUrl &to) {
            QString why;
            // Compared with the job's own address: a transfer started over https is not continued
            // over plain http.
            const bool downgrade =
                spec_.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
            if (downgrade)
                why = QStringLiteral("redirect from https to http refused");
            if (downgrade || !AddressAllowed(to, &why)) {
                abortWith(TransferStatus::BadAddress, why);
                return;
            }
            reply_->followRedirect();
        };
        e.headersArrived = [this] { readMeta(); };
        e.readyRead = [this] { readBody(); };
        e.uploadProgress = [this](qint64 sent, qint64 total) {
            if (spec_.method == Method::PostMultipart && spec_.progress && !aborted_ && total > 0) {
                TransferProgress p;
                p.bytesDone = sent;
                p.bytesTotal = total;
                // Held at 99 because 100 is reported by finished(), once the reply is in and the
                // transfer succeeded.
                p.percent = static_cast<int>(qMin<qint64>(99, sent * 100 / total));
                spec_.progress(p);
            }
        };
        e.finished = [this] { finished(); };
        return e;
    }

    void report(qint64 done, qint64 total)
    {
        TransferProgress p;
        p.bytesDone = done;
        // An unknown size is passed on as -1 for both the total and the percentage.
        p.bytesTotal = total > 0 ? total : -1;
        p.percent = total > 0 ? runningPercent(done, total) : -1;
        spec_.progress(p);
    }

    void readMeta()
    {
        // A status of 0 means that none arrived and must not overwrite one seen earlier.
        if (const int s = reply_->status())
            status_ = s;
        announced_ = reply_->contentLength();
        // The manager inflates compressed bodies: their announced length is
        // not the length received.
        const QByteArray coding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity")
            announced_ = -1;
        if (status_ >= 300 && status_ < 400)
            announced_ = -1; // a redirect's own body is not the reply
        // An oversized reply is refused on its announcement, before its body is read. An unknown
        // length of -1 never exceeds the bound, and error pages are exempt because readBody() cuts
        // them short itself.
        if (status_ < 400 && announced_ > bound_)
            refuseTooLarge();
    }

    void readBody()
    {
        if (aborted_)
            return;
        const QByteArray chunk = reply_->readAll();
        if (chunk.isEmpty())
            return;
        // The data is read first and then dropped, so a redirect's body is neither counted nor
        // stored.
        if (status_ >= 300 && status_ < 400)
            return;
        received_ += chunk.size();
        if (status_ >= 400) {
            // Only the missing part is appended: with 60 KiB kept and a chunk of 10 KiB, 4 KiB are
            // added.
            if (body_.size() < kErrorBodyKeep)
                body_.append(chunk.left(kErrorBodyKeep - body_.size()));
            // The start of an error page says what went wrong; the rest of
            // an endless one is not waited for.
            if (received_ > kErrorBodyKeep)
                abortWith(TransferStatus::HttpError, httpErrorText());
            return;
        }
        if (received_ > bound_) {
            refuseTooLarge();
            return;
        }
        if (!spec_.filePath.isEmpty()) {
            // Collected over several chunks, since the first may be shorter than the nine bytes
            // isHtmlStart() needs.
            if (head_.size() < 9)
                head_.append(chunk.left(9 - head_.size()));
            if (part_.write(chunk) != chunk.size()) {
                abortWith(TransferStatus::FileError, part_.errorString());
                return;
            }
        } else {
            body_.append(chunk);
        }
        // Reported from the data itself: the manager's own progress signal
        // comes late for a body that arrives slowly.
        if (spec_.method == Method::Get && spec_.progress)
            report(received_, announced_);
    }

    // The first reason stands; later calls are ignored. The reason is stored before abort(),
    // because the reply's finished event leads to finished(), which reads it.
    void abortWith(TransferStatus status, const QString &why)
    {
        if (aborted_ || delivered_ || finishing_)
            return;
        aborted_ = true;
        abortStatus_ = status;
        abortWhy_ = why;
        if (reply_)
            reply_->abort();
    }

    // For jobs that have no reply yet, and so no finished event to wait for; the timer takes its
    // place.
    void failNow(TransferStatus status, const QString &why)
    {
        aborted_ = true;
        abortStatus_ = status;
        abortWhy_ = why;
        QTimer::singleShot(0, this, [this] { finished(); });
    }

    QString httpErrorText() const
    {
        const QString phrase = reply_->reasonPhrase();
        return QStringLiteral("HTTP %1 %2").arg(status_).arg(phrase).trimmed();
    }

    QString redactedError() const
    {
        // The error text can quote the request address, and with it a password in the query. It is
        // replaced in both its readable and its encoded form.
        QString e = reply_->errorString();
        e.replace(spec_.url.toString(), RedactedUrl(spec_.url));
        e.replace(spec_.url.toString(QUrl::FullyEncoded), RedactedUrl(spec_.url));
        return e;
    }

    void finished()
    {
        // Only the first call settles the outcome.
        if (finishing_)
            return;
        finishing_ = true;
        if (reply_ && !aborted_)
            readBody();
        JobOutcome out;
        out.result.httpStatus = status_;
        out.bytes = received_;
        // The order matters. An abort by the job also makes the reply report a failure, so the
        // job's own reason is asked first; the HTTP status comes before the general failure so
        // that the server's answer is what gets reported.
        if (aborted_) {
            out.result.status = abortStatus_;
            out.result.errorText = abortWhy_;
        } else if (status_ >= 400) {
            out.result.status = TransferStatus::HttpError;
            out.result.errorText = httpErrorText();
        } else if (reply_->failed()) {
            out.result.status = TransferStatus::NetworkError;
            out.result.errorText = redactedError();
        } else if (announced_ >= 0 && received_ != announced_) {
            out.result.status = TransferStatus::Truncated;
            out.result.errorText = QStringLiteral("%1 of %2 bytes received").arg(received_).arg(announced_);
        } else if (spec_.refuseHtml && isHtmlStart(head_)) {
            out.result.status = TransferStatus::HtmlPage;
            out.result.errorText = QStringLiteral("the server sent an HTML page");
        }
        if (!spec_.filePath.isEmpty() && part_.isOpen()) {
            // Flushed explicitly so that a write error, such as a full disk, is known before the
            // part replaces the destination.
            if (out.result.ok() && !part_.flush()) {
                out.result.status = TransferStatus::FileError;
                out.result.errorText = part_.errorString();
            }
            part_.close();
            if (out.result.ok()) {
                // rename(2) replaces the destination in one step.
                if (std::rename(QFile::encodeName(part_.fileName()).constData(),
                                QFile::encodeName(spec_.filePath).constData()) != 0) {
                    out.result.status = TransferStatus::FileError;
                    out.result.errorText = QStringLiteral("cannot rename %1").arg(part_.fileName());
                }
            }
            // Also reached after a failed rename, so a failure leaves no part behind.
            if (!out.result.ok())
                QFile::remove(part_.fileName());
        }
        if (!out.result.ok())
            LogText(QStringLiteral("HTTP failed"),
                    RedactedUrl(spec_.url) + QStringLiteral(" : ") + out.result.errorText);
        else if (spec_.progress) {
            // The single report of 100, made only on success. A download gives the bytes received
            // as both done and total, even when no length was announced.
            TransferProgress p;
            p.percent = 100;
            p.bytesDone = spec_.method == Method::Get ? received_ : p.bytesDone;
            p.bytesTotal = spec_.method == Method::Get ? received_ : -1;
            spec_.progress(p);
        }
        if (spec_.filePath.isEmpty())
            out.body = body_;
        body_.clear();
        // Delivered from the event loop, never inside a call of the caller.
        QTimer::singleShot(0, this, [this, out] {
            // Set before the callback, so the handle already reads as not running inside it and a
            // new transfer can be started from there.
            delivered_ = true;
            const bool gone = hadContext_ && context_.isNull();
            if (!silent_ && !gone && done_)
                done_(out);
            // Releases what the callback captured now, not when the job is deleted later.
            done_ = nullptr;
            deleteLater();
        });
    }

    JobSpec spec_;
    QPointer<QObject> context_;
    bool hadContext_ = false;
    OutcomeCallback done_;
    // Dropped with the job: the job is deleted from the event loop, never
    // inside one of the reply's events.
    std::unique_ptr<HttpReply> reply_;
    QFile part_;
    QByteArray head_;
    QByteArray body_;
    qint64 received_ = 0;
    // The body length to expect, or -1 when it is unknown or says nothing about the bytes
    // received, as for compressed bodies and redirects.
    qint64 announced_ = -1;
    qint64 bound_ = 0;
    int status_ = 0;
    // Set for every end the job itself decides, early failures included; abortStatus_ and
    // abortWhy_ are meaningful only then.
    bool aborted_ = false;
    bool silent_ = false;
    bool finishing_ = false;
    bool delivered_ = false;
    TransferStatus abortStatus_ = TransferStatus::Ok;
    QString abortWhy_;
};

std::shared_ptr<JobLink> StartJob(JobSpec spec, QObject *context, OutcomeCallback done)
{
    auto link = std::make_shared<JobLink>();
    auto *job = new HttpJob(std::move(spec), context, std::move(done));
    link->job = job;
    // Never runs the callback itself: delivery is always queued, so the link is returned first.
    job->start();
    return link;
}

JobOutcome RunJobBlocking(JobSpec spec)
{
    // Waiting here on the UI thread would run a nested event loop in the middle of the caller's
    // work.
    Q_ASSERT_X(!OnUiThread(), "RunJobBlocking", "blocking transfers are for worker threads");
    QEventLoop loop;
    JobOutcome out;
    bool finished = false;
    // The callback refers to this function's locals. That holds because the loop is left only
    // after delivery, and without a context the job cannot fall silent.
    StartJob(std::move(spec), nullptr, [&](const JobOutcome &o) {
        out = o;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    return out;
}

void CancelJob(const std::shared_ptr<JobLink> &link)
{
    // A missing link or job is ignored. A job that is cancelled while running still calls back,
    // with the status Cancelled.
    if (link && link->job)
        static_cast<HttpJob *>(link->job.data())->cancel();
}

bool JobRunning(const std::shared_ptr<JobLink> &link)
{
    // Running lasts until the outcome is delivered, not just until the last byte has arrived.
    return link && link->job && !static_cast<HttpJob *>(link->job.data())->delivered();
}

} // namespace httpdetail

void TransferHandle::cancel()
{
    httpdetail::CancelJob(link_);
}

bool TransferHandle::isRunning() const
{
    return httpdetail::JobRunning(link_);
}
