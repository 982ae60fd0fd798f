/*
 * Decides by a lock file whether this process is the first instance, and carries a path from a
 * later start to the first one. The encode and decode functions hold the wire format and keep no
 * state: both sides collect bytes and decode the whole buffer again after each read. claim must
 * come first, as its role says whether to call send or to go on as the receiver. There a
 * connection passes through onNewConnection and onReadyRead, gets its answer, and its path goes to
 * deliver, which holds it in pending_ until setReady(true).
 */
#include "shell/startup/single_instance.h"

#include "common/log.h"
#include "common/stream_socket.h"
#include "common/texts.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

namespace {

const QString kCaption = QStringLiteral("SingleInstance");

constexpr char kTaken = 1;
constexpr char kRefused = 0;
constexpr int kAnswerHeaderBytes = 5;
constexpr int kMaxAnswerBytes = kAnswerHeaderBytes + kMaxHandOverReasonBytes;

// Does no bounds check: four bytes must exist from `offset` on, so callers test the size first.
quint32 readBigEndian(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// The first `limit` bytes of `text` in UTF-8, never half a character.
QByteArray utf8Prefix(const QString &text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return bytes;
    qsizetype cut = limit;
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to that character's
    // first byte. With a limit of 2, "a€" (61 E2 82 AC) has 82 at the cut; it moves to E2 at 1,
    // and only "a" is kept.
    while (cut > 0 && (static_cast<uchar>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

// A reason goes to a terminal: no control characters but line breaks.
QString printableReason(const QByteArray &bytes)
{
    // Malformed UTF-8 does not lose the reason, unlike in a path: fromUtf8 puts replacement
    // characters in its place.
    QString text = QString::fromUtf8(bytes);
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            c = QLatin1Char('?');
    }
    return text;
}

} // namespace

QByteArray EncodeHandOver(const QString &path)
{
    QByteArray payload = path.toUtf8();
    if (payload.size() > kMaxHandOverBytes)
        payload.clear();
    // "/a" becomes ten bytes: 00 00 04 64 for the code 1124, 00 00 00 02 for the length, then 2F
    // 61.
    QByteArray out(kHandOverHeaderBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(HandOverCode, out.data());
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), out.data() + 4);
    return out + payload;
}

HandOverParse DecodeHandOver(const QByteArray &bytes, QString &path)
{
    path.clear();
    // Checked as soon as four bytes are there, so a foreign message is refused without waiting for
    // a full header.
    if (bytes.size() >= 4 && readBigEndian(bytes, 0) != HandOverCode)
        return HandOverParse::Invalid;
    if (bytes.size() < kHandOverHeaderBytes)
        return HandOverParse::NeedMore;
    const quint32 length = readBigEndian(bytes, 4);
    // Must come before the size tests: a larger length would ask for more bytes than onReadyRead
    // ever collects, and the result would stay NeedMore.
    if (length > static_cast<quint32>(kMaxHandOverBytes))
        return HandOverParse::Invalid;
    const qsizetype total = kHandOverHeaderBytes + static_cast<qsizetype>(length);
    // A length of 2 makes a total of 10: nine bytes need more, eleven are invalid.
    if (bytes.size() > total)
        return HandOverParse::Invalid;
    if (bytes.size() < total)
        return HandOverParse::NeedMore;
    // The flag keeps a leading byte order mark as a character instead of dropping it, so the path
    // stays the one that was sent.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(kHandOverHeaderBytes));
    if (decoder.hasError() || text.contains(QChar(0)))
        return HandOverParse::Invalid;
    if (!text.isEmpty() && !QDir::isAbsolutePath(text))
        return HandOverParse::Invalid;
    path = text;
    return HandOverParse::Valid;
}

QByteArray EncodeHandOverAnswer(bool taken, const QString &reason)
{
    if (taken)
        return QByteArray(1, kTaken);
    QByteArray out(1, kRefused);
    if (reason.isEmpty())
        return out;
    const QByteArray text = utf8Prefix(reason, kMaxHandOverReasonBytes);
    QByteArray length(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(text.size()), length.data());
    return out + length + text;
}

HandOverParse DecodeHandOverAnswer(const QByteArray &bytes, bool closed, HandOverAnswer &answer)
{
    answer = HandOverAnswer();
    if (bytes.isEmpty())
        return closed ? HandOverParse::Invalid : HandOverParse::NeedMore;
    if (bytes.at(0) == kTaken) {
        answer.outcome = HandOverAnswer::Outcome::Taken;
        return HandOverParse::Valid;
    }
    if (bytes.at(0) != kRefused)
        return HandOverParse::Invalid;
    // Set before the reason is complete, so a connection that ends halfway through it still counts
    // as a refusal, only without a reason.
    answer.outcome = HandOverAnswer::Outcome::Refused;
    if (bytes.size() >= kAnswerHeaderBytes) {
        const quint32 length = readBigEndian(bytes, 1);
        // A reason longer than any this program sends is left out.
        if (length > static_cast<quint32>(kMaxHandOverReasonBytes))
            return HandOverParse::Valid;
        if (bytes.size() >= kAnswerHeaderBytes + static_cast<qsizetype>(length)) {
            answer.reason = printableReason(bytes.mid(kAnswerHeaderBytes, length));
            return HandOverParse::Valid;
        }
    }
    // Earlier versions answer with the byte alone and close.
    return closed ? HandOverParse::Valid : HandOverParse::NeedMore;
}

QString HandOverPathFor(const QString &argument)
{
    if (argument.isEmpty())
        return QString();
    // Also a missing path or a folder: the first instance says what is wrong.
    return QFileInfo(argument).absoluteFilePath();
}

SingleInstance::SingleInstance(const QString &folder, QObject *parent) : QObject(parent)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    socketPath_ = QDir(dir).filePath(QString::fromLatin1(kSingleInstanceName));
    lockPath_ = socketPath_ + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    // The socket file goes before the lock: a start that takes the lock next
    // finds no socket of ours.
    delete server_;
    server_ = nullptr;
    if (lock_)
        lock_->unlock();
}

SingleInstance::Role SingleInstance::claim()
{
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Only a lock whose process has ended is stale, however old it is.
    lock_->setStaleLockTime(0);
    // Does not wait. LockFailedError means that another process holds the lock; any other error
    // means that no lock could be made, and this instance then runs without a server.
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError)
            return Role::Second;
        LogText(kCaption, QStringLiteral("no lock file: ") + lockPath_);
        lock_.reset();
        return Role::First;
    }
    // We hold the lock: a socket still there was left by an ended instance.
    // Listening replaces it.
    server_ = new LocalListener(this);
    connect(server_, &LocalListener::newConnection, this, &SingleInstance::onNewConnection);
    // A failure here keeps the lock and the role, so later starts still become Second but find
    // nothing to connect to.
    if (!server_->listen(socketPath_))
        LogText(kCaption, QStringLiteral("listen failed: ") + server_->errorString());
    return Role::First;
}

bool SingleInstance::isListening() const
{
    return server_ && server_->isListening();
}

HandOverAnswer SingleInstance::send(const QString &path, int timeoutMs)
{
    StreamSocket socket;
    socket.setReadLimit(kMaxAnswerBytes);
    // Also the context object of the connections and retries below. It is declared after the
    // socket and so destroyed before it, which ends those connections before the socket's own
    // destructor runs.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QByteArray received;
    HandOverAnswer answer;
    bool done = false;
    // `closed`: nothing more will come (the connection ended, or the time).
    const auto settle = [&](bool closed) {
        if (done)
            return;
        received += socket.read(kMaxAnswerBytes - received.size());
        // Invalid settles the wait as well as Valid does; the answer then keeps its default
        // outcome, NoAnswer.
        if (DecodeHandOverAnswer(received, closed, answer) == HandOverParse::NeedMore)
            return;
        done = true;
        loop.quit();
    };
    std::function<void()> attempt = [&] {
        if (done)
            return;
        if (socket.connectToPath(socketPath_)) {
            if (!socket.write(EncodeHandOver(path)))
                settle(true);
            return;
        }
        // The first instance may hold the lock a moment before it listens.
        if (deadline.remainingTime() > 100)
            QTimer::singleShot(100, &loop, attempt);
        else
            settle(true);
    };
    connect(&deadline, &QTimer::timeout, &loop, [&] { settle(true); });
    connect(&socket, &StreamSocket::readyRead, &loop, [&] { settle(false); });
    connect(&socket, &StreamSocket::disconnected, &loop, [&] { settle(true); });
    // Started before the first attempt, which reads the remaining time: an inactive timer reports
    // -1, and a failed connection would then give up instead of trying again.
    deadline.start(timeoutMs);
    attempt();
    // The attempt may already have settled, and a quit before exec has no effect, so the loop
    // would then wait with nothing left to end it.
    if (!done)
        loop.exec();
    socket.close();
    // Indexed by Outcome, so the order must stay that of the enum: Taken, Refused, NoAnswer.
    static const char *const outcomes[] = {"taken", "refused", "not answered"};
    LogText(kCaption, QStringLiteral("hand-over ") + QLatin1String(outcomes[int(answer.outcome)]));
    return answer;
}

void SingleInstance::setReady(bool ready)
{
    ready_ = ready;
    if (!ready_)
        return;
    // Paths go out in the order they arrived. Setting ready to false only makes later ones wait.
    const QStringList waiting = pending_;
    pending_.clear();
    for (const QString &p : waiting)
        deliver(p);
}

void SingleInstance::onNewConnection()
{
    while (StreamSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        // Never more than one whole message and one byte past it.
        socket->setReadLimit(kHandOverHeaderBytes + kMaxHandOverBytes + 1);
        buffers_.insert(socket, QByteArray());
        connect(socket, &StreamSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &StreamSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { buffers_.remove(socket); });
        // A connection that never completes its message is dropped.
        QTimer::singleShot(readTimeoutMs_, socket, [socket] {
            // The timer also runs on after a complete message, so it ends an answered connection
            // that the other side keeps open too.
            socket->close();
            socket->deleteLater();
        });
    }
}

void SingleInstance::onReadyRead(StreamSocket *socket)
{
    auto it = buffers_.find(socket);
    if (it == buffers_.end())
        return;
    // The buffer holds at most 8 + 32768 + 1 = 32777 bytes. The largest valid message has 32776,
    // so a full buffer always decodes to Invalid and the room cannot run out while more is
    // awaited.
    const qsizetype room = kHandOverHeaderBytes + kMaxHandOverBytes + 1 - it->size();
    it->append(socket->read(room));
    QString path;
    const HandOverParse result = DecodeHandOver(*it, path);
    if (result == HandOverParse::NeedMore)
        return;
    // One message per connection: with the buffer gone and readyRead disconnected, later bytes are
    // not looked at. `it` must not be used from here on.
    buffers_.erase(it);
    disconnect(socket, &StreamSocket::readyRead, this, nullptr);
    socket->write(answerFor(result, path));
    socket->closeAfterWriting();
    // Tests the parse result, not the answer: a path that pathCheck_ refused still goes to
    // deliver.
    if (result == HandOverParse::Valid) {
        LogText(QStringLiteral("NewWndProc WM_COPYDATA"), path);
        deliver(path);
    } else {
        LogText(kCaption, QStringLiteral("refused a hand-over message"));
    }
}

QByteArray SingleInstance::answerFor(HandOverParse result, const QString &path) const
{
    if (result != HandOverParse::Valid)
        return EncodeHandOverAnswer(
            false, LngText("LngHandOverNotUnderstood", "The running copy did not understand the message."));
    // An empty path only raises the window, so there is nothing to check.
    if (path.isEmpty() || !pathCheck_)
        return EncodeHandOverAnswer(true);
    const QString reason = pathCheck_(path);
    return EncodeHandOverAnswer(reason.isEmpty(), reason);
}

void SingleInstance::deliver(const QString &path)
{
    if (!ready_) {
        pending_ << path;
        return;
    }
    // After the answer has left: the sender never waits for the song start.
    QMetaObject::invokeMethod(
        this, [this, path] { emit activationRequested(path); }, Qt::QueuedConnection);
}
