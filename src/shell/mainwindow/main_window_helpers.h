#pragma once
// The rules behind the main window's whole-look routines: the song-kind
// captions and colours of the song labels, the empty-song state, the sizes
// of the chord bar and the controls, the karaoke panel's style and picture
// mode, the start buttons' captions, and the texts the window takes from
// the language table. The window applies what these compute.
//
// Thread: UI thread.

#include "common/player_state.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// "Midi", "Audio", ... "None" for the kinds 0 to 10 (another value: "None").
QString SongKindCaption(TMediaFileType kind);
// The text colour of a song label by the song's kind (0xAARRGGBB). For an
// audio song a name ending in "ZIP" wins over a same-named ".cdg" file
// beside it (looked up without regard to case).
quint32 SongKindColour(const MEDIA_FILE &media);

// The loaded song emptied: CurrentMedia becomes the empty song; the window
// part (labels, colours) runs through `view` when given.
void ClearCurrentSong(const std::function<void()> &view = {});

// The chord bar by CHORD_BAR_SIZE and CHORD_BAR_CHORDNUM.
struct ChordBarLayout {
    bool visible = false;
    int height = 0;             // list and item height
    int itemFontSize = 0;       // every item but the current one
    double currentFontSize = 0; // the second item, the chord sung now
    int itemsShown = 0;         // items 1..itemsShown shown, the rest hidden
    int columns = 0;
};
ChordBarLayout ChordBarLayoutFor(quint32 size, quint32 chordNum, int itemCount = 9);

// The scale of the controls by CONTROLS_SIZE; none for an unknown size.
struct ControlsScale {
    double scale = 1.0;
    int fullScreenLabelSize = 12;
};
std::optional<ControlsScale> ControlsScaleFor(quint32 controlsSize);

// The song list by SONGLIST_SIZE; none for an unknown size.
struct SongListSize {
    int rowHeight = 0;
    int fontSize = 0;
    int width = 0;
};
std::optional<SongListSize> SongListSizeFor(quint32 size);

// The captions of the start buttons (ButtonStartPlay, ButtonStatusStart).
std::pair<QString, QString> StartButtonCaptions(bool noAutostart);

// The captions the main window takes from the language table: (control's
// object name, text).
std::vector<std::pair<QString, QString>> MainWindowTexts();
