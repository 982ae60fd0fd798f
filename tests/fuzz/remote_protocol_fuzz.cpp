// libFuzzer target for the embedded mode's line protocol: the bytes arrive
// from the host in pieces, are cut into lines and each line runs on a player
// that checks what it is asked. The first 18 bytes choose the piece size and
// what the player reports to "info" (any position, however wrong).
//
// Properties: the lines do not depend on how the bytes were cut; no line is
// empty, holds a line feed or is longer than the cap; keys stay in their
// range; every line sent back is one line that starts with the song
// identifier, and an info reply has its fixed form.

#include "fuzz_support.h"

#include "shell/mainwindow/remote_link.h"
#include "shell/mainwindow/remote_protocol.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kHeadBytes = 18;
constexpr qsizetype kMaxPieces = 2048;

bool keyInRange(int key)
{
    return key >= kRemoteMinKey && key <= kRemoteMaxKey;
}

class CheckingPlayer : public RemotePlayer {
public:
    void stopButton() override {}
    bool songFilePlayable(const QString &path) override
    {
        fuzz::require(!path.isEmpty(), "an empty path was asked for");
        return playable;
    }
    void startSong(const QString &path) override
    {
        fuzz::require(!path.isEmpty(), "an empty path was started");
    }
    void playPause(bool) override {}
    void seekRelative(int seconds) override
    {
        fuzz::require(seconds == 3 || seconds == -3, "a seek of another size");
    }
    void toggleMelody() override {}
    int keyShift() const override { return key; }
    void setKeyShift(int k) override
    {
        fuzz::require(keyInRange(k), "a key shift out of range");
        key = k;
    }
    void setSongKey(int k) override { fuzz::require(keyInRange(k), "a song key out of range"); }
    void transposeChords(int semitones) override
    {
        fuzz::require(semitones != 0 && std::abs(semitones) <= kRemoteMaxKey - kRemoteMinKey,
                      "chords moved by no or too many semitones");
    }
    RemoteInfo info() const override
    {
        RemoteInfo i = shown;
        i.keyShift = key;
        return i;
    }
    void closeWindow() override {}

    bool playable = true;
    int key = 0;
    RemoteInfo shown;
};

void checkSent(const QString &sent, const QString &prefixBefore)
{
    fuzz::require(!sent.contains(QLatin1Char('\n')), "a line sent to the host holds a line feed");
    fuzz::require(sent.startsWith(RemoteClientPrefix + QLatin1Char('|')) ||
                      sent.startsWith(prefixBefore + QLatin1Char('|')),
                  "a line sent to the host does not start with the song identifier");
    static const QRegularExpression info(
        QStringLiteral("^\\|info\\|\\d{2,}:\\d{2}\\|\\d{2,}:\\d{2}\\|-?\\d+\\|\\d+(\\|M)?(\\|\\+)?$"));
    const QString rest = sent.mid(RemoteClientPrefix.size());
    if (rest.startsWith(QStringLiteral("|info|")))
        fuzz::require(info.match(rest).hasMatch(), "an info reply out of its form");
}

QStringList cutIntoLines(RemoteLineReader &reader, const QByteArray &stream, qsizetype piece)
{
    QStringList lines;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        lines += reader.feed(stream.mid(at, piece));
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("remote_protocol"), true);
    (void)ready;
    // Byte 0: the piece size - 1; byte 1: playable, melody off, second track
    // (bits 0-2); then the position (a double), the song's length and the
    // channel state (32 bits each), all in this machine's byte order.
    if (size < kHeadBytes)
        return 0;
    // At most kMaxPieces pieces: a long stream in one-byte pieces would slow
    // the run down to a few inputs a second.
    const qsizetype piece =
        std::max<qsizetype>(qsizetype(data[0]) + 1, (qsizetype(size) + kMaxPieces - 1) / kMaxPieces);
    CheckingPlayer player;
    player.playable = (data[1] & 1) != 0;
    player.shown.melodyOff = (data[1] & 2) != 0;
    player.shown.secondTrack = (data[1] & 4) != 0;
    std::memcpy(&player.shown.positionSec, data + 2, 8);
    std::memcpy(&player.shown.songSeconds, data + 10, 4);
    std::memcpy(&player.shown.channelState, data + 14, 4);
    const QByteArray stream = fuzz::bytes(data + kHeadBytes, size - kHeadBytes);

    RemoteLineReader whole;
    const QStringList expected = whole.feed(stream);
    RemoteLineReader pieces;
    const QStringList lines = cutIntoLines(pieces, stream, piece);
    fuzz::require(lines == expected && pieces.droppedLines() == whole.droppedLines(),
                  "the lines depend on how the bytes arrived");

    RemoteClientPrefix.clear();
    for (const QString &line : lines) {
        fuzz::require(!line.isEmpty() && !line.contains(QLatin1Char('\n')),
                      "an empty line or one with a line feed");
        fuzz::require(line.toUtf8().size() <= RemoteLineReader::kMaxLineBytes, "a line over the cap");
        const QString prefixBefore = RemoteClientPrefix;
        HandleRemoteCommand(line, player, [&](const QString &sent) { checkSent(sent, prefixBefore); });
    }
    RemoteClientPrefix.clear();
    return 0;
}
