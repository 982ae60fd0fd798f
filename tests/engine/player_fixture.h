#pragma once
// Shared by the player tests: a recording player view, WAV files written by
// the test, and a fixture that runs the audio layer on device 0 with the
// manual clock, a private data folder and a fresh player state.

#include "audio/audio_api.h"
#include "engine/player/player_view.h"
#include "library/song_cache.h"
#include "test_sound.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace playertest {

constexpr int kRate = 44100;

// Records what the player shows.
class FakePlayerView : public PlayerView {
public:
    void setCurrentSongLabel(const QString &text) override { currentLabel = text; }
    void setSingerLabel(const QString &text) override { singerLabel = text; }
    void setFullScreenName(const QString &text) override { fullScreenName = text; }
    void setNextSongLabel(const QString &text) override { nextLabel = text; }
    void setNextSingerLabel(const QString &text) override { nextSingerLabel = text; }
    void setFullScreenNextLabel(const QString &text) override { fullScreenNext = text; }
    void showSongKinds(const MEDIA_FILE &, const MEDIA_FILE &) override {}
    void setPlayButtonPlaying(bool playing) override { playImage = playing ? 1 : 0; }
    void setEventsPresent(bool present) override { eventsPresent = present ? 1 : 0; }
    void setLoopImageVisible(bool visible) override { loopVisible = visible; }
    void setMarkersButtonEnabled(bool enabled) override { markersEnabled = enabled; }
    void setPreListenButtonEnabled(bool enabled) override { preListenEnabled = enabled; }
    void closePreListenPanel() override {}
    void setChordListVisible(bool visible) override { chordListVisible = visible; }
    void setTextPanelVisible(bool visible) override { textPanelVisible = visible; }
    void setReopenImageVisible(bool) override {}
    void setCdgImageVisible(bool visible) override { cdgVisible = visible; }
    void openTextFile(const QString &fileName) override { textFile = fileName; }
    void openPdf(const QString &fileName) override { pdfFile = fileName; }
    void closePdf() override { ++pdfClosed; }
    void showBackgroundPicture(const QString &fileName, double) override { background = fileName; }
    void showRandomBackgroundPicture(const QString &) override {}
    void resetView(bool keep) override { resets << keep; }
    void prepareSongScreen() override
    {
        ++prepared;
        if (onPrepare)
            onPrepare();
    }
    void showEmptyLyricsScreens(int) override { ++emptyScreens; }
    void loadSongBook() override {}
    void setTempoGapTimerEnabled(bool enabled) override { tempoGapTimer = enabled; }
    void refreshTransportLabels() override { ++labelRefreshes; }
    bool songGridShown() const override { return gridShown; }
    int songGridRowCount() const override { return gridRows; }
    SongGridCell songGridCell() const override { return cell; }
    void setSongGridCell(const SongGridCell &c, bool) override { cell = c; }
    void notifyHostSongFinished() override { ++hostFinished; }
    bool songSettingsOpen() const override { return settingsOpen; }
    bool browserIsMainView() const override { return browserMain; }

    QString currentLabel, singerLabel, fullScreenName, nextLabel, nextSingerLabel, fullScreenNext;
    QString textFile, pdfFile, background;
    int playImage = -1, eventsPresent = -1, pdfClosed = 0, prepared = 0, emptyScreens = 0;
    int labelRefreshes = 0, hostFinished = 0;
    bool loopVisible = false, markersEnabled = false, preListenEnabled = false;
    bool chordListVisible = false, textPanelVisible = false, cdgVisible = false, tempoGapTimer = false;
    QList<bool> resets;
    bool gridShown = true;
    int gridRows = 10;
    SongGridCell cell;
    bool settingsOpen = false;
    bool browserMain = false;
    std::function<void()> onPrepare;
};

using testsound::Samples;
Samples tone(double seconds, int channels = 2, double freq = 440.0, double amplitude = 0.5);
Samples silence(double seconds, int channels = 2);
QByteArray wavBytes(const Samples &s, int channels = 2, int rate = kRate);
bool writeWav(const QString &path, const Samples &s, int channels = 2, int rate = kRate);
void writeFile(const QString &path, const QByteArray &bytes);
// A karaoke file of `quarters` syllables, one per quarter (a note on
// channel 0 under each), four to a line.
QByteArray quarterKar(int quarters, quint32 tempo = 500000);

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path in the test's song folder.
    QString songPath(const QString &name) const;
    // A WAV song of `seconds` of tone.
    QString wavSong(const QString &name, double seconds);
    // Renders `ms` of sound and runs the steps the callbacks posted.
    void play(int ms);
    // Runs the steps posted to the UI thread.
    static void runPosted();
    // The songs of the shown list, selected at `row`.
    void setList(const QStringList &files, int row = 0);

    // The layer position of a stream in milliseconds (-1 on error).
    static qint64 positionMs(AudioHandle h);

    QTemporaryDir dir_;
    FakePlayerView view_;
    // The re-sync steps scheduled one second later, run by the test.
    std::vector<std::function<void()>> reSyncSteps_;
};

} // namespace playertest
