#pragma once
// The embedded mode's line protocol with its host, without the socket:
// RemoteLineReader cuts the received bytes into lines, HandleRemoteCommand
// runs one line on the player, BuildRemoteInfoReply makes the status line.
//
// Host lines are "id|command[|argument...]" (see the command table in
// remote_protocol.cpp); every line the program sends starts with
// RemoteClientPrefix (remote_link.h), the identifier of the last accepted
// "start".
//
// Thread: UI thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Splits the bytes from the host into lines. A line ends with a line feed;
// a carriage return before it is dropped. Lines that are empty, longer than
// kMaxLineBytes or not valid UTF-8 are dropped whole (an over-long line up
// to its line feed, however much more arrives).
class RemoteLineReader {
public:
    static constexpr int kMaxLineBytes = 64 * 1024;

    // The complete lines the new bytes finish, in arrival order.
    QStringList feed(const QByteArray &bytes);
    // Lines dropped so far (too long or not UTF-8).
    int droppedLines() const { return dropped_; }

private:
    void finishLine(QStringList &out);

    QByteArray pending_;
    bool overflow_ = false; // the current line is past the cap: skip to its end
    int dropped_ = 0;
};

// What an "info" reply reports.
struct RemoteInfo {
    double positionSec = 0;   // PlayPositionSec
    quint32 songSeconds = 0;  // SongSeconds
    int keyShift = 0;         // KeyShift
    int channelState = 0;     // MainChannelState: 0 stopped, 1 playing, 2 stalled, 3 paused
    bool melodyOff = false;   // the melody channel (TR4_NUMT) is switched off
    bool secondTrack = false; // Mp3PlusLoaded
};

// prefix "|info|" mm:ss "|" mm:ss "|" key "|" state, then "|M" and "|+".
QString BuildRemoteInfoReply(const QString &prefix, const RemoteInfo &info);

// The player as the host drives it: the main window's buttons. Tests fake it.
class RemotePlayer {
public:
    virtual ~RemotePlayer() = default;
    // The stop button: stop and view reset.
    virtual void stopButton() = 0;
    // The file exists and can be played.
    virtual bool songFilePlayable(const QString &path) = 0;
    // START_SONG(0, path, restart, no fade, no check) with KeyShift as set.
    virtual void startSong(const QString &path) = 0;
    // PlayPause(JustPlay).
    virtual void playPause(bool justPlay) = 0;
    virtual void seekRelative(int seconds) = 0;
    // The melody button.
    virtual void toggleMelody() = 0;
    virtual int keyShift() const = 0;
    virtual void setKeyShift(int key) = 0;
    // SetSongKey(key) on the playing song.
    virtual void setSongKey(int key) = 0;
    virtual void transposeChords(int semitones) = 0;
    virtual RemoteInfo info() const = 0;
    // Closes the main window (the program ends).
    virtual void closeWindow() = 0;
};

// What HandleRemoteCommand did with a line (for the log and the tests).
enum class RemoteLineResult {
    Done,
    Ignored, // unknown command, another song's identifier
    Invalid, // too few fields or a bad number: nothing was done
};

// The key range the host may ask for.
inline constexpr int kRemoteMinKey = -12;
inline constexpr int kRemoteMaxKey = 12;

// Runs one host line. `send` writes a line to the host (it is called only
// from here, on the UI thread, one whole line at a time). Reads and sets
// RemoteClientPrefix.
RemoteLineResult HandleRemoteCommand(const QString &line, RemotePlayer &player,
                                     const std::function<void(const QString &)> &send);
