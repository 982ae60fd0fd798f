#pragma once
// One HTTP request of the transfer layer, run on the thread that starts it:
// checks the address, sends the request through the network module
// (http_backend.h), collects the body into memory or a ".part" file and
// delivers one outcome by a queued call on the same thread. Internal to
// src/online/http; callers use http_transfers.h.

#include "online/http/http_transfers.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace httpdetail {

enum class Method { Get, PostMultipart };

struct JobSpec {
    Method method = Method::Get;
    QUrl url;
    // The most bytes of the body accepted (TooLarge beyond, announced or
    // received); -1: kMaxTextReplyBytes for a body kept in memory, the free
    // space of the destination's disk for a file.
    qint64 maxBytes = -1;
    QString filePath; // non-empty: the body goes to filePath + ".part", renamed at the end
    bool refuseHtml = false;
    int timeoutMs = 30000; // longest pause without data
    UploadRequest upload;  // PostMultipart only
    ProgressSink progress; // download progress (GET), upload progress (POST)
};

struct JobOutcome {
    TransferResult result;
    QByteArray body; // memory body (also kept for error replies, bounded)
    qint64 bytes = 0;
};

using OutcomeCallback = std::function<void(const JobOutcome &)>;

// Shared by a transfer and its handles; `job` is null once the job is gone.
struct JobLink {
    QPointer<QObject> job;
};

// Starts a request; `done` runs once on the calling thread, later (never
// inside this call), unless `context` (when given) is destroyed first.
std::shared_ptr<JobLink> StartJob(JobSpec spec, QObject *context, OutcomeCallback done);

// Cancels the job (its callback reports Cancelled); call on its thread.
void CancelJob(const std::shared_ptr<JobLink> &link);
bool JobRunning(const std::shared_ptr<JobLink> &link);

// Runs a request to its end in a local event loop (worker threads).
JobOutcome RunJobBlocking(JobSpec spec);

// Whether a redirect or request may go to this address (scheme and guard).
bool AddressAllowed(const QUrl &url, QString *why);

} // namespace httpdetail
