#pragma once
// The logic of the main window's mixer panel: what each channel strip shows
// (name, colour, meter), the engine calls behind the channel detail's
// sliders and lists, the three volume sliders, the metronome switch, the
// second-track label and the song's side file. The panel widget only binds
// its controls to these functions.
//
// Thread: UI thread. The tables read here are the mixer's atomic tables;
// the render thread writes the meters, which the panel's refresh decays.

#include "common/player_state.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

inline constexpr int kMixerStripWidth = 240;
inline constexpr int kMixerWithDetailWidth = 480;
inline constexpr int kMixerMeterMaximum = 128;

inline constexpr quint32 kStripOffColour = 0xFF708090;
inline constexpr quint32 kStripOnColour = 0xFFF5F5F5;
inline constexpr quint32 kHave2ndOnColour = 0xFF00CED1;
inline constexpr quint32 kHave2ndOffColour = 0xFFF08080;

// The sixteen entries of the family list (family = program div 8).
QStringList MixerFamilyNames();

// The name a MIDI channel's strip shows (0-based channel): the drum-kit name
// on channel 10 and the song's extra drum channel, else the instrument name
// of (program, bank MSB); an unnamed sound below program 128 reads
// "Unknown Kit" and the program on drum channels, "@ " and the bank-0 name
// on the others; with showBank " program-msb-lsb" follows.
QString MidiStripName(int ch, bool showBank);

// What one strip shows after a refresh.
struct MixerStripView {
    QString name;
    quint32 colour = kStripOnColour;
    bool on = true;
    int meter = 0; // 0 to 128
};

// What the panel shows after a refresh of the main timer.
struct MixerRefreshView {
    bool midiControls = false;    // PanelMidiCtls
    bool functionButtons = false; // the four channel functions and the metronome
    std::array<MixerStripView, 16> strips;
    bool secondTrackPanel = false;
    bool instrumentModeLabel = false;
    int songMeterL = 0, songMeterR = 0;     // 0 to 32768
    int secondMeterL = 0, secondMeterR = 0; // 0 to 32768
    QString extraFile;                      // file name or "(none)"
};

// The levels of the song's streams as the audio layer reports them (low
// word left, high word right); tests give their own.
struct MixerLevelSource {
    // Track 0 is the song stream, 1.. the multitrack package's other tracks.
    std::function<quint32(int track)> trackLevel;
    std::function<quint32()> secondTrackLevel;
};
MixerLevelSource AudioLayerLevels();

// One refresh: reads the channel tables and decays each MIDI channel's
// meter by 10 (a note-on sets it again).
MixerRefreshView RefreshMixer(const MixerLevelSource &levels, bool instrumentMode);
// A MIDI channel's meter as the strip shows it: above 127 counts as 0.
int TakeChannelMeter(int ch);
// A multitrack track's meter from its stream level: (left + right) div 550.
int TrackMeterFromLevel(quint32 level);

// The items of an instrument list (family 0-15, or -128 for the drum kits):
// numbers only; the names of the family's used table entries with the
// built-in synthesiser ("-" before a bank-0 sound); or the General MIDI /
// drum-set name of each program without it.
QStringList InstrumentListItems(int family, bool onlyNumbers);

// ---- the channel detail's controls (ch 0-15; anything else is ignored)
void MixerSetLevel(int ch, int value);
// Pan, reverb and chorus: the value goes to the song (or, for a multitrack
// track, the pan to its stream); unless `loading` the user's lock is set.
void MixerSetPan(int ch, int value, bool loading);
void MixerSetReverb(int ch, int value, bool loading);
void MixerSetChorus(int ch, int value, bool loading);
enum class MixerLock { Pan, Reverb, Chorus };
void MixerLockValue(int ch, MixerLock which);
// An instrument or drum kit chosen in the detail's list (its row; family
// of the family list, ignored on drum channels). The program is locked and
// applied. A row that names no sound changes nothing; false then.
bool MixerChooseInstrument(int ch, int row, int family);
enum class MixerProgramPart { Program, BankMsb, BankLsb };
// A row of the program or bank lists (0-127): locked and applied.
bool MixerChooseProgramPart(int ch, MixerProgramPart part, int row);
// The refresh button: program and banks from the three lists' rows.
bool MixerRefreshChannel(int ch, int programRow, int msbRow, int lsbRow);
// The output list (0 the main device, 1-3 routed outputs): a multitrack
// track's stream is routed there and the song re-synchronised.
void MixerSetOutput(int ch, int row);

// ---- volumes, metronome, second track
void MixerSetSongVolume(int value);
void MixerSetSecondTrackVolume(int value);
void MixerSetMainVolume(int value);
// Flips MetronomeOn; the metronome button's style name after it.
QString ToggleMetronome();
QString MetronomeButtonStyle();

struct Have2ndLook {
    QString text;
    quint32 colour = 0;
    int fontSize = 12;
};
Have2ndLook Have2ndLookNow();

// ---- the song's side file
// "[...]": only MIDI, audio, video and multitrack songs take a side file.
bool ExtraFileAllowed(TMediaFileType kind);
// Asks before the side file is detached (the file stays on disk); nothing
// without a side file. `done` runs after a Yes.
void AskRemoveExtraFile(std::function<void()> done = {});
// Lets the user pick a text, picture or PDF side file for the current song;
// a kind that takes none gets its message.
void PickExtraFile(std::function<void()> done = {});

// The name of a channel effect type for the detail (0-24; another type
// reads as 0).
QString MixerEffectName(int type);
