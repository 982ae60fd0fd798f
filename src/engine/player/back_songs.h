#pragma once
// Background songs: a user-made list of MP3 and WAV files played one after
// another on BackSongChannel, at a volume of their own, while no karaoke song
// plays. This is the logic of the background-songs window: the list and its
// selection (the selected row is the entry that plays or plays next), the
// start, stop and advance of the stream, the resume point, and the list
// file. The window implements BackSongsView and owns the two timers; tests
// drive the same calls with a fake view.
//
// The selection always shows the entry that plays. Each end of a song moves
// to the next entry exactly once (wrapping to the first); a stop by a
// karaoke song remembers the entry, so the next automatic start plays the
// one after it, or (with BACKTRACK_RESUME) the same one from where it was
// stopped. Deleting or moving entries keeps the selection on its entry.
//
// Thread: UI thread. The end-of-stream sync runs on the audio layer's sync
// thread and only posts to the UI thread (PostToPlayer); the posted step
// acts only while the stream that ended is still BackSongChannel.

#include "common/player_state.h"
#include "engine/player/back_songs_file.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the window shows of the background songs.
class BackSongsView {
public:
    virtual ~BackSongsView() = default;
    // LabelCurrent: the entry's text, in the warning colour when `warning`.
    virtual void showCurrent(const QString &text, bool warning) = 0;
    // LabelTotal and LabelElapsed ("mm:ss").
    virtual void showTotal(const QString &text) = 0;
    virtual void showElapsed(const QString &text) = 0;
    // TimerBackGround (a 200 ms one-shot start) and TimerGraphics (500 ms).
    virtual void setStartTimerEnabled(bool on) = 0;
    virtual void setGraphicsTimerEnabled(bool on) = 0;
    // The list or its selection changed: the grid is filled again.
    virtual void fillSongGrid() = 0;
};

// The background stream's volume, 0 to 1: MAIN_VOLUME x BACK_VOLUME.
float BackSongsVolume();

class BackSongsPlayer {
public:
    void setView(BackSongsView *view);
    // Whether the main window shows its idle logo (no song on the stage);
    // unset reads as shown.
    void setIdleCheck(std::function<bool()> idleLogoShown);

    // ---- the list
    const TABackSongs &songs() const { return list_; }
    int count() const { return static_cast<int>(list_.size()); }
    // The selected row, -1 when the list is empty.
    int selected() const { return selected_; }
    // The user selects a row: it is the entry that plays next (from its
    // beginning); the song that plays now goes on.
    void selectRow(int row);
    // Appends the files in order. A path longer than a record holds is
    // refused with a message naming it; the rest are added. Selects row 0
    // when nothing was selected.
    void addSongs(const QStringList &paths);
    void deleteSelected();
    void moveUp();
    void moveDown();
    // Empties the list (the caller asked the user first).
    void clear();
    // Randomize: the list in a new order, the selection on its entry.
    void shuffle(const std::function<int(int k)> &pick = {});

    // Reads `file` at start-up: a missing file gives an empty list; a file
    // that fails the checks is renamed to `file` + ".bad", the user is told
    // and the list starts empty.
    void loadList(const QString &file);
    // Writes the list atomically; false when it could not be written.
    bool saveList(const QString &file, QString *error = nullptr) const;

    // ---- playing
    // Starts the selected entry; from its beginning with `newSong`, else
    // from BackSongPositionMs.
    void Load_Backtrack(bool newSong);
    // The selection moves to the next row, after the last to row 0.
    void Select_Next_BackTrack();
    // Stops both timers, frees the stream (its position kept for a resume)
    // and clears BackSongNowPlaying; without BACKTRACK_RESUME the elapsed
    // time reads "00:00" again.
    void Stop_BackTrack();
    // The start timer's shot: starts a background song when the stage is
    // idle and nothing plays, else stops one that plays.
    void TimerBackGroundTimer();
    // The elapsed-time display and the resume point.
    void TimerGraphicsTimer();
    // "Play song" and a double click on a row: plays the selected entry
    // when no karaoke song plays, and switches the feature on.
    void StartBackTrackIfIdle();
    // "Stop Exit": switches the feature off and stops.
    void stopAndSwitchOff();
    // The volume slider: BACK_VOLUME and the playing stream's volume.
    void setVolume(int percent);
    // The main timer arms the start timer.
    void enableStartTimer();
    // A karaoke song starts: the background song stops and the start timer
    // is disarmed.
    void songStarts();
    // The end of the stream `channel` (posted to the UI thread by the sync).
    void OnBackTrackEnd(AudioHandle channel);

    qint32 positionMs() const { return BackSongPositionMs; }
    // The position a resume starts from (tests and the window's restore).
    void setPositionMs(qint32 ms) { BackSongPositionMs = ms; }

    // Back to an empty, stopped player without view (tests).
    void reset();

private:
    void freeStream();
    bool mainSongPlaying() const;
    bool mainSongStopped() const;
    void showCurrent(const QString &text, bool warning);
    void refill();

    TABackSongs list_;
    int selected_ = -1;
    // The selected entry has been started (it plays, was stopped, or could
    // not be opened): the next start or end moves past it.
    bool selectedStarted_ = false;
    bool lastLoadFailed_ = false;
    qint32 BackSongPositionMs = 0;
    AudioHandle endSync_ = 0;
    BackSongsView *view_ = nullptr;
    std::function<bool()> idleLogoShown_;
};

// The one background-song player.
BackSongsPlayer &TheBackSongs();
