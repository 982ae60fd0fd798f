#pragma once
// Every setting of the program, one global named like its key in the options
// file vlopt.ini (a UTF-8 JSON object, despite the extension). One descriptor
// table in options.cpp gives each key its type, default and valid range and
// drives the defaults, the load and the save.
//
// Threads: the UI thread reads and writes every option; no other thread
// touches them, with two exceptions. Code that runs at mix time reads the
// copies the engine publishes (engine/mixer/mix_options.h: PublishMixOptions
// after changing USE_VSE, USE_SOUND_REMAP, USE_AUTO_MFX, VSE_DRUMFX_MODE,
// MAIN_VOLUME or FINE_PITCH during a song). LOG_ON, which the debug log
// reads on any thread and the options dialog's hidden switch changes while
// they run, is read and written through std::atomic_ref (relaxed).

#include "common/program_version.h"

#include <QString>

#include <array>
#include <functional>

// One routed audio output: its device number and pan mode (0 both, 1 left, 2 right).
struct TOutRouting {
    qint32 AudioOutID = 1;
    qint32 PanMode = 0;
    bool operator==(const TOutRouting &) const = default;
};

extern bool FULLSCREEN_MIXER;
extern bool FULLSCREEN_SONGLIST;
extern quint32 KARAOKE_SIZE_MAIN;
extern quint32 SONGLIST_SIZE;
extern quint32 CONTROLS_SIZE;
extern bool FAST_START;
extern bool FAST_AUDIO;
extern bool STOP_PLAYLIST;
extern bool CENTERED_KARAOKE;
extern bool AUTO_FULLSCREEN;
extern bool KAR_SHADOWS;
extern bool KAR_BOLD;
extern quint32 MAIN_VOLUME;
extern bool SHOW_NEXTFLSCR;
extern bool SHOW_TIMEFLSCR;
extern bool FX_ANIMATION;
extern quint32 KAR_MODE_LINES;
extern bool TR4_OFF;
extern qint32 TR4_NUMT;
extern qint32 MAIN_BUFFER;
extern bool MIDI_FX;
extern quint32 BACK_STYLE;
extern quint32 PIC_STRETCHMODE;
extern quint32 PIC_OPACITY;
extern quint32 WAIT_BEFORE;
extern bool WAIT_ALWAYS;
extern quint32 CHORD_BAR_SIZE;
extern bool NO_AUTOSTART;
extern float TEXT_ZOOM;
extern bool DONTSHOW_INFOFORM;
extern bool USE_VSE;
extern qint32 MIDIOUTINDEX;
extern bool SHOW_BANK;
extern qint32 CHANGE_CHORD_NOTATION;
extern bool USE_AUTO_MFX;
extern bool USE_PROGRESS_MELODY;
extern quint8 PLAYNEXT_MODE;
extern qint32 METROAUDIO_MODE;
extern bool USE_SOUND_REMAP;
extern qint32 FINE_PITCH;
extern quint32 BACKCOLORACTIVE;
extern quint32 BACKCOLORUNACTIVE;
extern quint32 FORESYNCCOLOR;
extern bool SONGLIST_MONOCHROMATIC;
extern qint16 ID_AUDIODEVICE;
extern bool USE_CHORD_ANIMATION;
extern quint32 CHORD_BAR_CHORDNUM;
extern bool USE_PROGRESS_CHORDS;
extern bool MIXER_ANIMATION;
extern bool HIGHLIGHT_ORPHANS;
extern quint32 KARMONITOR_MODE_LINES;
extern bool CHECK_ALLDB;
extern quint32 KAR_SCROLL_TIME;
extern quint32 KARMONITOR_SCROLL_TIME;
extern qint16 SECONDAUDIO_MODE;
extern qint16 VSE_DRUMFX_MODE;
extern quint32 BACK_VOLUME;
extern bool BACKTRACK_RESUME;
extern bool DONT_HIDE_SONGLIST;
extern bool SONGLIST_BOTTOM;
extern qint32 SONGLIST_ROWS;
extern qint32 SONGLIST_COLS;
extern bool CHECK_EXTDB;
extern qint32 CHORDS_CALCULATION;
extern quint32 KARAOKE_SIZE_EXT;
extern bool DISABLE_SONGLIST_DRAGSORT;
extern std::array<TOutRouting, 4> AUDIO_OUTPUTS;
extern qint32 CUE_OUT;
extern quint32 CHORD_BAR_BACKCOLOR;
extern quint32 CHORD_BAR_FORECOLOR;
extern quint32 SONGBOOK_LYRSIZE;
extern quint32 SONGBOOK_CHORDSIZE;
extern quint32 HISTORY_MODE_SAVE;
extern bool SONGBOOKMODE_MAINSCREEN;
extern qint32 KAREDITORFBLOCKSIZE;
extern qint32 KAREDITORFSYNCROSIZE;
extern qint32 VIDEO_AUDIODELAY;
extern qint32 COLORA_ESEGUITE_MODE;
extern bool VIDEO_KEEP_RATIO;
extern qint32 VIDEO_MAX_RESOLUTION;
extern qint32 VIDEO_MAX_FPS;
extern bool VIDEO_LEGACY_MODE;
extern bool LOG_ON;
extern QString IMAGE_PERC;
extern QString F10_CURRENTNAME;
extern QString WSYNCROPATH;

// Scroll times offered by the options dialog; the default is the third.
inline constexpr std::array<quint32, 5> ScrollTimeChoices{0, 150, 300, 500, 750};

// The number of option members in the file ("_schema" aside).
inline constexpr int kOptionCount = 86;

// Assigns every default (all but SHOW_BANK).
void SetDefaultOptions();
// Loads OptionsFile; a missing or invalid file is replaced by the defaults.
// A file far larger than any options file is not read and stays as it is;
// the defaults are then used in memory only.
void LOAD_OPTIONS();
// Writes every option to OptionsFile; false (and a message) on failure, and
// when the file there is far larger than any options file.
bool SAVE_OPTIONS();

// "1.2.10" gives 1210: first and third parts with at least two digits.
qint64 VersionToSchema(const QString &version);

// The touch-screen test used by the touch defaults (false unless installed).
void SetTouchScreenProbe(std::function<bool()> probe);
bool TouchScreenProbeInstalled();

// Whether the program runs as another program's karaoke screen (no first-start
// notice, no database); set by the program start.
extern bool EmbeddedMode;

// Option keys in file order (for the dialog and tests).
QStringList OptionKeys();
