#pragma once
// Switching the song's channels on and off from the mixer, its keys and
// buttons, and the values, texts and colours of the mixer's channel detail
// that the mixer panel binds to its widgets.
//
// Thread: UI thread.

#include <QString>

// Applies ChannelLevel[ch] to the song: for a MIDI song the mix-level event
// on the active stream (and, with the MIDI output port, the channel's
// volume there); for a multitrack song the song volume again, which applies
// the track levels; other kinds nothing.
void SendChannelLevel(int ch);
void ToggleChannelOnOff(int ch);
// Channel `ch` alone; when it already is alone, every channel on.
void SoloChannel(int ch);
void AllChannelsOn();
// MIDI songs only: channels 2 and 10 on, the others off.
void BassAndDrumsOnly();
// MIDI songs only: channel 10 alone (or all on when it already is).
void DrumsSolo();

inline constexpr quint32 kDetailVolumeLow = 0xFFB0C4DE;
inline constexpr quint32 kDetailVolumeMid = 0xFFFFDAB9;
inline constexpr quint32 kDetailVolumeHigh = 0xFFFA8072;

// What the channel detail shows for channel `ch` (0 to 15).
struct ChannelDetail {
    QString trackLabel; // "Track :" n "  " strip label
    // Which lists and controls are shown.
    bool familyList = false;
    bool instrumentList = false;
    bool drumList = false;
    bool programLists = false; // program, bank MSB and LSB with their labels
    bool reverbChorus = false;
    bool pan = false;
    bool refreshButton = false;
    bool outputs = false; // output list and its labels (multitrack)
    bool noChangeKeyLabel = false;
    // Rows to select (-1: leave the list as it is).
    int familyRow = -1;
    int instrumentRow = -1;
    int drumRow = -1;
    int programRow = 0;
    int msbRow = 0;
    int lsbRow = 0;
    int outputRow = 0;
    int volume = 0;
    int panValue = 64;
    int reverb = 0;
    int chorus = 0;
};
ChannelDetail ChannelDetailFor(int ch, const QString &stripLabel);

// The detail's value texts (UpdateChannelDetailTexts).
struct ChannelDetailTexts {
    QString volume; // "TrackVol :" or "MidiVol :" and the value
    quint32 volumeColour = kDetailVolumeLow;
    QString pan, reverb, chorus;
    bool showMfx = false;
    // "-" below row 1, else the output item's text after its first ": ".
    QString outputDetails;
};
ChannelDetailTexts ChannelDetailTextsFor(int ch, int outputRow, const QString &outputItem);
