/*
 * Runs a real TFormKaraokeEditor with no player and no dialogs behind it. The window calls into a
 * port that appends to public vectors and counters, while tests script what the window reads back
 * by setting fields on that same object. SetUp fills the song model and the media globals,
 * installs a prompter, builds the window on the port and then calls LoadData, so the editor's
 * document comes from port.model. TearDown destroys the window before it resets the prompter and
 * the globals.
 */
#pragma once
// What the karaoke editor's window tests share: a player port that records
// what the editor asks of it and holds the playing song's lyric model, a
// prompter that answers the three-way question as told, and a window on a
// small song loaded from that model.

#include "chords/chord_marks.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "karaoke/editor/editor_player_port.h"
#include "karaoke/editor/lyrics_save.h"
#include "karaoke/lyric_model.h"
#include "karaoke/widgets/karaoke_editor.h"
#include "scripted_prompter.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace editortest {

class FakePort : public EditorPlayerPort {
public:
    int channelState() const override { return state; }
    void playPause(bool justPlay) override { playPauses.push_back(justPlay); }
    void stop() override { ++stops; }
    void seekToMs(qint64 ms) override { seeks.push_back(ms); }
    void seekPercent(double percent) override { percents.push_back(percent); }
    void seekRelative(double seconds) override { relatives.push_back(seconds); }
    void setPlaybackSpeed(double factor) override { speeds.push_back(factor); }
    // Keeps just the latest pair, unlike the recording setters around it, so a test sees what is
    // held now and not how it got there.
    void setTempoHeld(bool up, bool down) override
    {
        tempoUp = up;
        tempoDown = down;
    }
    void setSongKey(int semitones) override { keys.push_back(semitones); }
    void clearNextSong() override { ++nextCleared; }
    QString timeText() const override { return time; }
    QString barBeatText() const override { return barBeat; }
    // Derived from state, so setting state to 1 makes both the channel and the play button report
    // a playing song.
    bool playButtonPlaying() const override { return state == 1; }
    double seekBarPercent() const override { return seekBar; }
    qint64 positionMs() const override { return position; }
    // Remembers the cancel flag even when no packer is set; the flag belongs to the caller. An
    // unset packer yields nullptr.
    std::unique_ptr<TLyricsPackagePort> makeLyricsPacker(const std::atomic<bool> *cancel) override
    {
        packerCancel = cancel;
        return packer ? packer(cancel) : nullptr;
    }
    // The sum returns to 0 once each hold has its release; holdCalls keeps the order, which the
    // sum alone would hide.
    void holdSongStarts(bool held) override
    {
        startHolds += held ? 1 : -1;
        holdCalls.push_back(held);
    }
    const LyricModel &lyrics() const override { return model; }
    // Edits the model in place before returning, so a caller can read the new lyrics at once.
    void replaceLyrics(const std::function<void(LyricModel &)> &fill) override
    {
        fill(model);
        ++lyricsReplaced;
    }
    QString loadedPackageFolder() const override { return VmkWorkFolder(0); }

    int state = 0;
    std::vector<bool> playPauses;
    int stops = 0;
    std::vector<qint64> seeks;
    std::vector<double> percents;
    std::vector<double> relatives;
    std::vector<double> speeds;
    bool tempoUp = false, tempoDown = false;
    std::vector<int> keys;
    int nextCleared = 0;
    QString time = QStringLiteral("00:00");
    QString barBeat = QStringLiteral("0:0");
    double seekBar = 0;
    qint64 position = 0;
    // Set by tests that pack; it is called anew for each makeLyricsPacker.
    std::function<std::unique_ptr<TLyricsPackagePort>(const std::atomic<bool> *)> packer;
    const std::atomic<bool> *packerCancel = nullptr;
    int startHolds = 0;
    std::vector<bool> holdCalls;
    // The playing song's lyrics, and how often the editor rewrote them.
    LyricModel model;
    int lyricsReplaced = 0;
};

// Answers from queues, in order, and records every question as
// "<kind>: <text>" (kinds: yesno, ync, open, save); an empty queue answers
// no, Cancel or a cancelled pick.
class QueuePrompter : public Prompter {
public:
    // The answer runs inside this call, so follow-up questions are asked before it returns and
    // their answers must be queued beforehand.
    void askYesNo(const QString &text, std::function<void(bool)> answer) override
    {
        asked << QStringLiteral("yesno: ") + text;
        answer(take(yesNo, false));
    }
    // Neither recorded nor scripted: the pick comes back empty, as if cancelled.
    void pickFolder(const QString &, const QString &, std::function<void(const QString &)> answer) override
    {
        answer(QString());
    }
    void askYesNoCancel(const QString &text, std::function<void(Choice)> answer) override
    {
        asked << QStringLiteral("ync: ") + text;
        answer(take(choices, Choice::Cancel));
    }
    // Shares the files queue with pickSaveFile, so queued paths must follow the order in which the
    // dialogs open.
    void pickOpenFile(const QString &title, const QString &start, const QString &filter,
                      std::function<void(const QString &)> answer) override
    {
        asked << QStringLiteral("open: %1 | %2 | %3").arg(title, start, filter);
        answer(take(files, QString()));
    }
    void pickSaveFile(const QString &title, const QString &start, const QString &filter,
                      std::function<void(const QString &)> answer) override
    {
        asked << QStringLiteral("save: %1 | %2 | %3").arg(title, start, filter);
        answer(take(files, QString()));
    }
    QStringList asked;
    std::deque<bool> yesNo;
    std::deque<Choice> choices;
    std::deque<QString> files;

private:
    // Copies the front element before popping, since the pop destroys it.
    template <class T> static T take(std::deque<T> &queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T v = queue.front();
        queue.pop_front();
        return v;
    }
};

// A 60 s MIDI song (its file does not exist: no notes) with two lines of
// syllables and two chords, as the playing song's lyric model.
inline void loadSmallSong(LyricModel &model)
{
    model = LyricModel();
    // A trailing space ends a word and the "\n" mark breaks the line, so these eight marks read
    // "Twinkle twinkle" and "little star".
    model.AudioMarks = {{1000, QStringLiteral("Twin")}, {1500, QStringLiteral("kle ")},
                        {2000, QStringLiteral("twin")}, {2500, QStringLiteral("kle")},
                        {3000, QStringLiteral("\n")},   {3500, QStringLiteral("lit")},
                        {4000, QStringLiteral("tle ")}, {4500, QStringLiteral("star")}};
    // The count is stored apart from the vector and has to match it, here 8.
    model.AudioMarkCount = static_cast<int>(model.AudioMarks.size());
    // The chords share their times with "Twin" (1000) and "lit" (3500), the first syllable of each
    // line.
    model.ChordMarks.set(0, AUDIO_MARK{1000, QStringLiteral("C")});
    model.ChordMarks.set(1, AUDIO_MARK{3500, QStringLiteral("G")});
    model.ChordMarkCount = 2;
    NormalizeChordMarks(model, 2);
    SongSeconds = 60;
    CurrentMedia = MEDIA_FILE();
    CurrentMedia.tipo = mftMidi;
    CurrentMedia.filename = QStringLiteral("/nonexistent/song.kar");
    KeyShift = 0;
}

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        loadSmallSong(port.model);
        port.lyricsReplaced = 0;
        SetPrompter(&prompter);
        editor = std::make_unique<TFormKaraokeEditor>(port);
        // The window asks this function for the button state, so a test can change leftHeld at any
        // time.
        editor->setLeftButtonHeld([this] { return leftHeld; });
        editor->LoadData();
    }
    void TearDown() override
    {
        // The window goes first because it still uses the port while it is destroyed. A test may
        // already have reset it; a second reset does nothing.
        editor.reset();
        SetPrompter(nullptr);
        port.model = LyricModel();
        SongSeconds = 0;
        CurrentMedia = MEDIA_FILE();
        SetDefaultOptions();
    }
    // Tests that send keys to the focus widget need an active window, otherwise there is no focus
    // widget to receive them.
    void showEditor()
    {
        editor->show();
        QApplication::setActiveWindow(editor.get());
        editor->setFocus();
    }

    // Declared before editor and so destroyed after it, which keeps the port alive for as long as
    // the window.
    FakePort port;
    ScriptedPrompter prompter;
    bool leftHeld = false;
    std::unique_ptr<TFormKaraokeEditor> editor;
};

} // namespace editortest
