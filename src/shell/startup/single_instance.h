#pragma once
// One instance of the player per user. The first start takes a lock file and
// listens on a local socket that only this user may open; a later start finds
// the lock taken, hands the file named on its command line over to the first
// instance and ends. The first instance answers at once and then asks its
// main window to come to the front and play the file.
//
// Hand-over message (one per connection, big-endian): the code 1124 as a
// 32-bit number, the byte count of the path as a 32-bit number (at most
// 32 KiB), the absolute path in UTF-8 (empty: only bring the window to the
// front). The answer is one byte: 1 taken, 0 refused. A refusal may go on
// with its reason: the byte count as a 32-bit number (at most 4 KiB) and the
// text in UTF-8. A sender that reads only the first byte still understands
// the answer, and a refusal without a reason ends with the connection.
//
// Thread: UI thread; the receiving side needs the event loop.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LocalListener;
class QLockFile;
class StreamSocket;

inline constexpr quint32 HandOverCode = 1124;
inline constexpr int kMaxHandOverBytes = 32 * 1024;
inline constexpr int kHandOverHeaderBytes = 8;
inline constexpr int kMaxHandOverReasonBytes = 4 * 1024;
inline constexpr char kSingleInstanceName[] = "VonliraGoldDeskSingleInstance";

// The message for `path` (empty: only raise). Paths longer than the limit
// give a raise-only message.
QByteArray EncodeHandOver(const QString &path);

enum class HandOverParse { NeedMore, Valid, Invalid };
// Checks the bytes received so far: the code, the length limit, nothing
// after the path, strict UTF-8 without NUL, an absolute path or none.
HandOverParse DecodeHandOver(const QByteArray &bytes, QString &path);

// What the first instance said to a hand-over.
struct HandOverAnswer {
    enum class Outcome { Taken, Refused, NoAnswer };
    Outcome outcome = Outcome::NoAnswer;
    QString reason; // a refusal's, when the first instance gave one
    bool taken() const { return outcome == Outcome::Taken; }
};

// The answer bytes: taken, or refused with `reason` (cut to the limit; none
// when empty).
QByteArray EncodeHandOverAnswer(bool taken, const QString &reason = QString());
// Reads the answer from the bytes received so far; `closed`: no more will
// come. Invalid: nothing, or not an answer this program gives.
HandOverParse DecodeHandOverAnswer(const QByteArray &bytes, bool closed, HandOverAnswer &answer);

// What a second start sends for its first argument: its absolute path (the
// first instance checks it and says what is wrong with it), or "" without an
// argument (only raise the first instance).
QString HandOverPathFor(const QString &argument);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { First, Second };

    // `folder` holds the lock file and the socket; by default the user's
    // runtime folder (XDG_RUNTIME_DIR).
    explicit SingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens (First), or finds another instance (Second).
    // A lock left by an ended process and its socket are taken over. When no
    // lock can be made at all the program runs as the only one.
    Role claim();
    bool isListening() const;
    QString socketPath() const { return socketPath_; }

    // Second start: sends `path` (see HandOverPathFor) and waits for the
    // answer, at most `timeoutMs` (NoAnswer after that, or when nothing
    // listens that long).
    HandOverAnswer send(const QString &path, int timeoutMs = 5000);
    // True when the first instance took it.
    bool handOver(const QString &path, int timeoutMs = 5000) { return send(path, timeoutMs).taken(); }

    // First instance: what a handed-over path is checked with before the
    // answer; its result is the reason of a refusal, empty to take the path.
    // A refused path is still passed on, so the window can say why too.
    using PathCheck = std::function<QString(const QString &path)>;
    void setPathCheck(PathCheck check) { pathCheck_ = std::move(check); }

    // Hand-overs that arrive before the main window is ready wait for it.
    void setReady(bool ready);
    bool isReady() const { return ready_; }

    // How long a connection may take to send its message.
    void setReadTimeout(int ms) { readTimeoutMs_ = ms; }

signals:
    // A second start asked for the window; `path` is empty or an absolute path
    // (its existence is checked by whoever opens it).
    void activationRequested(const QString &path);

private:
    void onNewConnection();
    void onReadyRead(StreamSocket *socket);
    void deliver(const QString &path);
    QByteArray answerFor(HandOverParse result, const QString &path) const;

    QString socketPath_;
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
    LocalListener *server_ = nullptr;
    QHash<StreamSocket *, QByteArray> buffers_;
    QStringList pending_;
    PathCheck pathCheck_;
    bool ready_ = false;
    int readTimeoutMs_ = 5000;
};
