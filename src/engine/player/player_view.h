#pragma once
// The screen as the player sees it: labels, buttons, panels, pictures and
// the song grid of the main window (and the karaoke monitor behind it). The
// main window implements this interface; tests install a recording fake.
// The engine never reaches a widget in any other way.
//
// Thread: UI thread only. Audio callbacks post to the UI thread first.

#include "common/player_state.h"

#include <QString>

// A cell of the song grid: its row and column as shown and the first shown
// column of the tile layout. Row -1: nothing selected.
struct SongGridCell {
    int row = -1;
    int column = 0;
    int firstColumn = 0;
};

class PlayerView {
public:
    virtual ~PlayerView() = default;

    // Song labels.
    virtual void setCurrentSongLabel(const QString &text) = 0;
    virtual void setSingerLabel(const QString &text) = 0;
    virtual void setFullScreenName(const QString &text) = 0;
    virtual void setNextSongLabel(const QString &text) = 0;
    virtual void setNextSingerLabel(const QString &text) = 0;
    virtual void setFullScreenNextLabel(const QString &text) = 0;
    // The kinds of the song loaded and of the one that follows (MIDI, audio,
    // CD+G, video, ...): the colours of their labels and their kind captions.
    virtual void showSongKinds(const MEDIA_FILE &current, const MEDIA_FILE &next) = 0;

    // Buttons and small images. The play button offers "pause" while the
    // song plays and "play" otherwise.
    virtual void setPlayButtonPlaying(bool playing) = 0;
    // Whether the song that starts has timed events loaded.
    virtual void setEventsPresent(bool present) = 0;
    virtual void setLoopImageVisible(bool visible) = 0;
    virtual void setMarkersButtonEnabled(bool enabled) = 0;
    virtual void setPreListenButtonEnabled(bool enabled) = 0;
    // Closes the pre-listening panel through its button when it is open.
    virtual void closePreListenPanel() = 0;

    // Panels and pictures.
    virtual void setChordListVisible(bool visible) = 0;
    virtual void setTextPanelVisible(bool visible) = 0;
    virtual void setReopenImageVisible(bool visible) = 0;
    virtual void setCdgImageVisible(bool visible) = 0;
    // Loads a text file into the text panel (OpenTxt).
    virtual void openTextFile(const QString &fileName) = 0;
    virtual void openPdf(const QString &fileName) = 0;
    virtual void closePdf() = 0;
    // Turns the open PDF to a page (1-based); the PDF window fills it.
    virtual void gotoPdfPage(int page) { (void)page; }
    // An empty or missing file gives an empty background.
    virtual void showBackgroundPicture(const QString &fileName, double opacity) = 0;
    virtual void showRandomBackgroundPicture(const QString &folder) = 0;

    // The widget part of the view reset and of the song screen preparation;
    // the player state part is done by ResetInterface / PrepareSongScreen.
    virtual void resetView(bool keep) = 0;
    virtual void prepareSongScreen() = 0;
    // A song without karaoke text: empty lyrics screens of `lines` lines.
    virtual void showEmptyLyricsScreens(int lines) = 0;
    // The song book on the main screen, from the lyric and chord model.
    virtual void loadSongBook() = 0;
    virtual void setTempoGapTimerEnabled(bool enabled) = 0;
    // Redraws time, tempo, bar and beat labels after the engine moved them.
    virtual void refreshTransportLabels() = 0;

    // The song grid.
    virtual bool songGridShown() const = 0;
    virtual int songGridRowCount() const = 0;
    virtual SongGridCell songGridCell() const = 0;
    // Selects the cell (scrolling it into view); repaint redraws the grid.
    virtual void setSongGridCell(const SongGridCell &cell, bool repaint) = 0;

    // The embedded mode's "finish" line to the host program.
    virtual void notifyHostSongFinished() = 0;
    // Whether the song-settings window is open (a fade then ends in a stop).
    virtual bool songSettingsOpen() const = 0;
    // Whether the file browser is the main view (the next song is "STOP").
    virtual bool browserIsMainView() const = 0;
};

// The installed view; a view that does nothing when none is installed.
void SetPlayerView(PlayerView *view);
PlayerView &CurrentPlayerView();
