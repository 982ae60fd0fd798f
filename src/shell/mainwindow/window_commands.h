#pragma once
// What the main window's keys and buttons ask of the tool windows and
// panels that plug into it (mixer, karaoke monitor, song settings, the
// pre-listening cue player, database, metronome, PDF window, online-video
// window, web search, letter panel). Each window fills its entries when it
// is built; an empty entry does nothing (and reads as false, 0 or empty),
// and the key that asks for it is still taken.
//
// Thread: UI thread.

#include <QString>
#include <QStringList>

#include <functional>

class QImage; // Stage.

struct WindowCommands {
    // Mixer panel (X, I, Esc and the hardware Back key with FULLSCREEN_MIXER).
    std::function<void()> toggleMixer;
    // The mixer shown in its instrument mode (I).
    std::function<void()> toggleMixerInstruments;
    std::function<bool()> mixerShown;
    std::function<bool()> mixerInstrumentMode;
    std::function<void()> hideMixer;
    // The second track's volume slider to 0, or to 100 when it is 0 (M on
    // an audio song).
    std::function<void()> toggleSecondTrackVolume;
    // Karaoke monitor on/off (Ctrl+K).
    std::function<void()> toggleKaraokeMonitor;
    // Filled by the video engine: it re-initialises its outputs (the karaoke
    // monitor's video surface among them) each time the monitor is shown.
    std::function<void()> reinitVideoOutputs;
    // Song settings: the window (ButtonSave) and the quick save (Ctrl+Q/S).
    std::function<void()> showSongSettings;
    std::function<void()> quickSave;
    // Song events window (the events button): MIDI, audio and multitrack
    // songs; other kinds get a message.
    std::function<void()> showSongEvents;
    // Lyrics and chords editor (the editor button): MIDI, audio and
    // multitrack songs; other kinds get a message.
    std::function<void()> showKaraokeEditor;
    // Pre-listening cue player: the cue point +/- 50 ms (Ctrl+F/R and the
    // cue buttons), returning the text for the cue time label; and the keys
    // of the cue panel while it is shown.
    std::function<QString(int deltaMs)> moveCuePoint;
    std::function<void()> cueSetPoint;
    std::function<void()> cueSetPointAndClose;
    std::function<void()> cueClose;
    std::function<void()> cuePause;
    std::function<void()> cueForward;
    std::function<void()> cueRewind;
    std::function<void()> cueTest;
    std::function<void()> cuePlay;
    // Database window (Ctrl+Alt+D) and metronome (Shift+Ctrl+M).
    std::function<void()> showDatabase;
    std::function<void()> showMetronome;
    // PDF window: open, its pages, closing.
    std::function<bool()> pdfWindowOpen;
    std::function<void()> pdfNextPage;
    std::function<void()> pdfPrevPage;
    std::function<void()> closePdf;
    // Online-video window: its player active, play (its play button), stop,
    // the key, and the player's position and length in seconds.
    std::function<bool()> onlineVideoActive;
    std::function<void()> onlineVideoPlay;
    std::function<void()> onlineVideoStop;
    std::function<void(int keyShift)> onlineVideoSetKey;
    std::function<double()> onlineVideoPosition;
    std::function<double()> onlineVideoLength;
    // What the main window's time label and seek bar show while an online
    // video is the song: the player's time text (empty: leave the label) and
    // its position in percent (negative: leave the bar).
    std::function<QString()> onlineVideoTimeText;
    std::function<double()> onlineVideoSeekPercent;
    // Background songs: stop them (Esc).
    std::function<void()> stopBackSongs;
    // The web-search panel is hidden (hardware Back key).
    std::function<void()> hideWebSearch;
    // The title-letter panel (hardware Back key).
    std::function<bool()> lettersPanelShown;
    std::function<void()> hideLettersPanel;

    // Stage.
    // The pre-listening panel PanelPreascolto: whether it is shown; shown
    // or hidden with its preview stream and the video area's margin.
    std::function<bool()> cuePanelShown;
    std::function<void(bool show)> showCuePanel;
    // The background songs' window (the button's right click).
    std::function<void()> showBackSongsWindow;
    // The karaoke monitor shows a picture of the hidden web browser.
    std::function<void(const QImage &picture)> showMonitorPicture;
    // Filled by the main window for the hidden web browser: after it has
    // drawn, the keyboard focus goes back to the main window; its
    // screenshot goes to the karaoke monitor while that is shown.
    std::function<void()> browserDrawn;
    std::function<void(const QImage &picture)> browserScreenshot;

    // Song lists.
    // The file browser for an import into CurrentSongList (its purpose 0).
    std::function<void()> showImportBrowser;
    // The song-list editor of a numbered list (0 to 39).
    std::function<void(int list)> showSongListEditor;

    // Tool windows opened from the menus and the top bar.
    std::function<void()> showOptionsDialog;
    // The multitrack (VMK) tool; it hides the main window while shown.
    std::function<void()> showMultitrackTool;
    // Filled by the online layer (installed by the program's composition):
    // the account window, the online-video search, the online-video
    // catalogue download and the site's pages address. The catalogue is shown as a song list filtered
    // by `filter`; `done` runs once the download has ended either way.
    std::function<void()> showAccountWindow;
    std::function<void()> showOnlineVideoSearch;
    std::function<void(const QString &filter, std::function<void()> done)> fetchOnlineVideoList;
    std::function<QString()> sitePagesAddress;

    // The names of the empty entries.
    QStringList missingHooks() const;
};

WindowCommands &GlobalWindowCommands();
