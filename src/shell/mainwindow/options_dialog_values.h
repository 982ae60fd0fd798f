#pragma once
// What the options dialog's controls hold, and the one conversion between
// the options and those control values in each direction. The dialog fills
// its widgets from OptionsToControls when it is shown and hands the widgets'
// values to ControlsToOptions when the user applies them; the window itself
// holds no rule of its own.
//
// A list index of -1 is a list with no selection. Storing such a list keeps
// the option's value, except the video size and frame-rate lists, which
// store 1024 and 60.
//
// Thread: UI thread (the options are the UI thread's).

#include "common/options.h"

#include <QString>
#include <QStringList>

#include <array>

struct OptionsDialogValues {
    // General options.
    bool stopPlaylist = false;
    bool fullscreenMixer = false;
    int controlsSize = -1;
    bool autoFullscreen = false;
    bool showNextFullscreen = false;
    bool fxAnimation = false;
    bool showTimeFullscreen = false;
    int waitSeconds = -1;
    bool waitAlways = false;
    bool disableAutostart = false;
    bool progressMelody = false;
    bool dontHideSongList = false;

    // Audio and MIDI.
    bool turboStart = false;
    bool turboAudio = false;
    bool melodyMute = false;
    int melodyTrack = -1;
    bool bankInfo = false;
    bool soundRemap = false;
    bool autoMfx = false;
    bool midiFx = false;
    bool useSynth = false; // the MIDI-port box always shows the opposite
    int midiOut = -1;
    int fineTune = -1; // index: the value + 100
    int drumFxMode = -1;

    // Chords and karaoke.
    int chordBar = -1;
    int chordCells = -1;
    int chordNotation = -1;
    bool progressChords = false;
    int karDisplay = -1;
    int scrollSpeed = -1;
    int karDisplayMonitor = -1;
    int scrollSpeedMonitor = -1;
    quint32 foreColour = 0;
    quint32 backColour = 0;
    quint32 inactiveColour = 0;
    bool bold = false;
    bool centered = false;
    bool shadows = false;
    int karSize = -1;
    int karSizeExt = -1;
    int chordsCalculation = -1;
    quint32 chordsColour = 0;
    quint32 currentChordColour = 0;
    int bookLyricsSize = -1; // index into SongBookLyricSizes()
    int bookChordsSize = -1; // index into SongBookChordSizes()
    bool songBookMainScreen = false;

    // Pictures and the song list.
    int backStyle = -1;
    int pictureMode = -1;
    int opacity = 10;
    bool monochromatic = false;
    int songListSize = -1;
    bool highlightOrphans = false;
    int songListPosition = -1;
    int rows = 2;
    int columns = 2;
    int playedSongs = -1;
    bool disableDragSort = false;

    // Audio outputs and routing.
    int audioOut = -1;
    int audioMode = -1;
    int secondAudioMode = -1;
    int buffer = 15;
    std::array<int, 4> outDevice{-1, -1, -1, -1};
    std::array<int, 4> outMode{-1, -1, -1, -1};
    int preCue = -1;

    // Video engine.
    bool videoLegacy = false;
    bool videoKeepRatio = false;
    int videoSize = -1;
    int videoFps = -1;
    int avSync = 0;

    bool operator==(const OptionsDialogValues &) const = default;
};

// The ranges of the dialog's sliders and number boxes.
inline constexpr int kOpacityMin = 10, kOpacityMax = 100;
inline constexpr int kBufferMin = 15, kBufferMax = 500, kBufferDoubleClick = 100;
inline constexpr int kAvSyncMin = -1000, kAvSyncMax = 1000, kAvSyncDoubleClick = 150;
inline constexpr int kRowsMin = 2, kRowsMax = 20;
inline constexpr int kColumnsMin = 2, kColumnsMax = 12;
inline constexpr int kFineTuneEntries = 201;
inline constexpr int kMelodyTrackEntries = 16;

// The video size and frame-rate lists, index by index.
inline constexpr std::array<qint32, 7> kVideoSizeChoices{0, 320, 480, 640, 1024, 1280, 1920};
inline constexpr std::array<qint32, 8> kVideoFpsChoices{0, 10, 20, 24, 30, 40, 50, 60};
// The entries a value outside the lists shows, and what a list with no
// selection stores.
inline constexpr int kVideoSizeFallbackIndex = 4;
inline constexpr int kVideoFpsFallbackIndex = 7;

// The song-book size lists: lyrics 10 to 60, chords 8 to 48.
QStringList SongBookLyricSizes();
QStringList SongBookChordSizes();
inline constexpr quint32 kSongBookLyricsFallback = 18;
inline constexpr quint32 kSongBookChordsFallback = 14;

// The entry of each list for a value (-1: no entry shows it).
int ChordNotationIndex(qint32 notation);
qint32 ChordNotationValue(int index);
int ScrollTimeIndex(quint32 ms);
int VideoSizeIndex(qint32 size);
qint32 VideoSizeValue(int index);
int VideoFpsIndex(qint32 fps);
qint32 VideoFpsValue(int index);
// A song-book size from an entry's text; `fallback` when it is no number.
quint32 SongBookSizeFromText(const QString &text, quint32 fallback);

// The number of entries of each fixed list.
inline constexpr int kControlSizeEntries = 5, kWaitEntries = 11, kDrumFxEntries = 2, kChordBarEntries = 6,
                     kChordCellEntries = 6, kChordNotationEntries = 3, kKarDisplayEntries = 4,
                     kKarSizeEntries = 10, kChordsCalcEntries = 3, kBackStyleEntries = 8,
                     kPictureModeEntries = 6, kSongListSizeEntries = 5, kSongListPositionEntries = 2,
                     kPlayedSongsEntries = 4, kAudioModeEntries = 7, kSecondAudioModeEntries = 6,
                     kOutModeEntries = 3, kPreCueEntries = 5;

// The options as the controls show them. `liveRouting` is the routing in
// use (the output lists show it, not the stored option); `audioDeviceCount`
// and `midiPortCount` are the lengths of the device and MIDI port lists: a
// stored number shows only when it names one of their entries.
// `openMidiPort` is the MIDI port open now (-1 none): the list shows that
// one, whatever number was stored, since ports renumber between starts.
OptionsDialogValues OptionsToControls(const std::array<TOutRouting, 4> &liveRouting, int audioDeviceCount,
                                      int midiPortCount, int openMidiPort = -1);

// The controls' values stored into the options (VIDEO_LEGACY_MODE aside:
// the video engine switches it when asked).
void ControlsToOptions(const OptionsDialogValues &values);
