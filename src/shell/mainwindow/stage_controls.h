#pragma once
// The logic of the main window's stage and next-song box: the transition
// mode captions and their cycling, the looks of the cue and background-songs
// buttons, which dropped files are songs, the text zoom steps and label,
// what a press on the stage does, and which controls the full-screen view
// shows.
//
// Thread: UI thread.

#include <QString>

// Set while the file browser imports files: the main window's warning
// callout then stays silent.
extern bool BrowserImportRunning;

// The caption of the next-song mode button for PLAYNEXT_MODE 0 to 4; empty
// for any other value (the button keeps its caption).
QString NextModeCaption(int mode);
// The mode after a press: fixedType below 0 steps to the next mode (back to
// 0 after 4, or from any value above it); otherwise fixedType itself.
int NextMixMode(int current, int fixedType);

// The caption and colour (0xAARRGGBB) of the background-songs button:
// "<name> ON" in gold while the songs are on, blinking to light red every
// half second (five ticks of the main timer) while one plays; the plain name
// in white smoke while they are off.
struct BackSongsButtonLook {
    QString caption;
    quint32 colour = 0;
};
BackSongsButtonLook BackSongsButtonLookFor(bool enabled, bool nowPlaying, int timerTag, const QString &name);

// The cue button's hint while its panel is shown or hidden.
QString CueButtonHint(bool panelShown, const QString &name);

// Whether a dragged file can be dropped as a song: its name must give a
// song kind.
bool IsDroppableSong(const QString &fileName);

// The text zoom. A step goes by one tenth (dir above 0 up, else down) on
// whole tenths, between 0.3 and 2.0: a value at or past the limit stays.
double ZoomStep(double zoom, int dir);
// "Zoom NN%", the percentage cut to a whole number.
QString ZoomLabelText(double zoom);
// The text panel's font size for a zoom.
int ZoomFontSize(double zoom);

// What a left press on the stage does.
enum class StagePress { Ignore, CloseSongList, SeekMode };
StagePress StagePressAction(bool embedded, bool rightButton, bool songListShown);

// The controls the full-screen view shows (restore false) or the normal
// layout shows again (restore true).
struct StageLayout {
    bool statusBar = true;
    bool panelTop = true;
    bool fullScreenImages = false; // song list, melody, song-list change
    bool nextLabel = false;
    bool timeLabels = false; // time and song name
    bool seekBar = true;
    bool extendedArrow = true;
    bool extendedPanel = false;
    bool fullScreen = false;
};
StageLayout StageLayoutFor(bool restore, bool videoSong, bool showNext, bool showTime, bool extendedShown);
