#include "shell/mainwindow/remote_protocol.h"

#include "common/helpers.h"
#include "shell/mainwindow/remote_link.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

// Host commands (field 0 the song identifier, field 1 the command):
//   start|path|key  stop, "|finish" for a new identifier, play path at key
//   play            start again from the start point, or start a stopped song
//   pause stop ff rw melody tone|key info   only for the current identifier
//   close           end the program
// Anything else is ignored.

QStringList RemoteLineReader::feed(const QByteArray &bytes)
{
    QStringList out;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf;
        if (!overflow_) {
            if (pending_.size() + (end - from) > kMaxLineBytes + 1) {
                // Past the cap (one byte more for a carriage return): the
                // whole line goes, however long it turns out to be.
                overflow_ = true;
                pending_.clear();
            } else {
                pending_.append(bytes.constData() + from, end - from);
            }
        }
        if (lf < 0)
            break;
        finishLine(out);
        from = lf + 1;
    }
    return out;
}

void RemoteLineReader::finishLine(QStringList &out)
{
    if (overflow_) {
        overflow_ = false;
        ++dropped_;
        return;
    }
    QByteArray line;
    line.swap(pending_);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return;
    if (line.size() > kMaxLineBytes) {
        ++dropped_;
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(line);
    if (decoder.hasError()) {
        ++dropped_;
        return;
    }
    // A line of a byte-order mark alone decodes to nothing.
    if (text.isEmpty())
        return;
    out << text;
}

QString BuildRemoteInfoReply(const QString &prefix, const RemoteInfo &info)
{
    // Held to the range of the song's length, so any position the player
    // reports (however wrong) converts to a whole number safely.
    constexpr double kLongest = double(std::numeric_limits<quint32>::max());
    const double position =
        std::isfinite(info.positionSec) ? std::clamp(info.positionSec, 0.0, kLongest) : 0.0;
    QString line = prefix + QStringLiteral("|info|") + FormatMinSec(static_cast<qint64>(position)) +
                   QLatin1Char('|') + FormatMinSec(static_cast<qint64>(info.songSeconds)) + QLatin1Char('|') +
                   QString::number(info.keyShift) + QLatin1Char('|') +
                   QString::number(static_cast<uint>(std::max(0, info.channelState)));
    if (info.melodyOff)
        line += QStringLiteral("|M");
    if (info.secondTrack)
        line += QStringLiteral("|+");
    return line;
}

namespace {

// A key field: a decimal integer (blanks around it allowed), clamped to the
// key range. False when it is no number.
bool parseKey(const QString &field, int &key)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    key = std::clamp(value, kRemoteMinKey, kRemoteMaxKey);
    return true;
}

RemoteLineResult start(const QStringList &f, RemotePlayer &player,
                       const std::function<void(const QString &)> &send)
{
    if (f.size() < 4)
        return RemoteLineResult::Invalid;
    int key = 0;
    if (!parseKey(f.at(3), key))
        return RemoteLineResult::Invalid;
    const QString &id = f.at(0);
    const QString &path = f.at(2);
    player.stopButton();
    if (id != RemoteClientPrefix)
        send(RemoteClientPrefix + QStringLiteral("|finish"));
    RemoteClientPrefix = id;
    if (!path.isEmpty() && player.songFilePlayable(path)) {
        player.setKeyShift(key);
        player.startSong(path);
    } else {
        // Nothing plays: the host learns it at once instead of waiting for
        // a song end that never comes.
        send(RemoteClientPrefix + QStringLiteral("|finish"));
    }
    return RemoteLineResult::Done;
}

RemoteLineResult tone(const QStringList &f, RemotePlayer &player)
{
    if (f.size() < 3)
        return RemoteLineResult::Invalid;
    int key = 0;
    if (!parseKey(f.at(2), key))
        return RemoteLineResult::Invalid;
    // The key is absolute; the chords move by the change.
    const int previous = player.keyShift();
    player.setKeyShift(key);
    player.setSongKey(key);
    if (key != previous)
        player.transposeChords(key - previous);
    return RemoteLineResult::Done;
}

} // namespace

RemoteLineResult HandleRemoteCommand(const QString &line, RemotePlayer &player,
                                     const std::function<void(const QString &)> &send)
{
    const QStringList f = line.split(QLatin1Char('|'));
    if (f.size() < 2)
        return RemoteLineResult::Invalid;
    const QString &command = f.at(1);
    if (command == QLatin1String("start"))
        return start(f, player, send);
    if (command == QLatin1String("play")) {
        player.playPause(true);
        return RemoteLineResult::Done;
    }
    if (command == QLatin1String("close")) {
        player.closeWindow();
        return RemoteLineResult::Done;
    }
    static const QStringList needId = {
        QStringLiteral("pause"),  QStringLiteral("stop"), QStringLiteral("ff"),  QStringLiteral("rw"),
        QStringLiteral("melody"), QStringLiteral("tone"), QStringLiteral("info")};
    if (!needId.contains(command))
        return RemoteLineResult::Ignored;
    if (f.at(0) != RemoteClientPrefix)
        return RemoteLineResult::Ignored;
    if (command == QLatin1String("pause"))
        player.playPause(false);
    else if (command == QLatin1String("stop"))
        player.stopButton();
    else if (command == QLatin1String("ff"))
        player.seekRelative(3);
    else if (command == QLatin1String("rw"))
        player.seekRelative(-3);
    else if (command == QLatin1String("melody"))
        player.toggleMelody();
    else if (command == QLatin1String("tone"))
        return tone(f, player);
    else
        send(BuildRemoteInfoReply(RemoteClientPrefix, player.info()));
    return RemoteLineResult::Done;
}
