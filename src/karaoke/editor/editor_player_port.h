#pragma once
// How the karaoke editor reaches the player. Karaoke sits below the engine
// and the main window, so the editor asks for playback through this port,
// which the shell fills (shell/mainwindow/editor_player_wiring.h); tests
// give the editor a fake.
//
// Thread: UI thread.

#include "karaoke/editor/lyrics_save.h"
#include "karaoke/lyric_model.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class EditorPlayerPort {
public:
    virtual ~EditorPlayerPort() = default;

    // State of the active main channel: 0 stopped, 1 playing, 2 stalled,
    // 3 paused.
    virtual int channelState() const = 0;

    // The main window's play/pause; justPlay restarts a playing song.
    virtual void playPause(bool justPlay) = 0;
    // The main window's stop button.
    virtual void stop() = 0;
    // Moves the song to `ms` and re-synchronises lyrics, chords and
    // metronome with it.
    virtual void seekToMs(qint64 ms) = 0;
    // The seek bar's release: `percent` of the song (0..100).
    virtual void seekPercent(double percent) = 0;
    // Seconds forward (positive) or back.
    virtual void seekRelative(double seconds) = 0;
    // The song's tempo factor; 1.0 is the song's own tempo.
    virtual void setPlaybackSpeed(double factor) = 0;
    // While a flag is set the main timer raises (up) or lowers (down) the
    // tempo by one step per tick.
    virtual void setTempoHeld(bool up, bool down) = 0;
    // Transposes the playing song; the caller keeps KeyShift and the chords.
    virtual void setSongKey(int semitones) = 0;
    // Nothing follows the current song (the next-song box reads "STOP").
    virtual void clearNextSong() = 0;

    // What the editor mirrors of the main window's transport: the time
    // text, the bar:beat text, whether the play button offers "pause" (the
    // song plays) and the seek bar's value in percent.
    virtual QString timeText() const = 0;
    virtual QString barBeatText() const = 0;
    virtual bool playButtonPlaying() const = 0;
    virtual double seekBarPercent() const = 0;

    // The song position in milliseconds at this moment, read from the
    // engine (a tap takes it; the main timer's 100 ms value would round
    // every tap to its tick).
    virtual qint64 positionMs() const = 0;

    // The lyric model of the song that plays, to show; replaceLyrics lets
    // `fill` rewrite it and has every display start its line again.
    virtual const LyricModel &lyrics() const = 0;
    virtual void replaceLyrics(const std::function<void(LyricModel &)> &fill) = 0;
    // The folder a multitrack song that plays was unpacked into.
    virtual QString loadedPackageFolder() const = 0;

    // The packing of a multitrack package for the lyrics save; it gives up
    // when *cancel becomes true. Null when the program cannot pack.
    virtual std::unique_ptr<TLyricsPackagePort> makeLyricsPacker(const std::atomic<bool> *cancel)
    {
        (void)cancel;
        return nullptr;
    }
    // While held, no song starts: the multitrack save packs the unpacked
    // package of the loaded song, which a new start would replace.
    virtual void holdSongStarts(bool held) { (void)held; }
};
