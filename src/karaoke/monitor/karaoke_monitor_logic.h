#pragma once
// The karaoke monitor's rules that need no window: the panel styles chosen by
// BACK_STYLE, where a picture lies in the panel for each placement of
// PIC_STRETCHMODE, the window's place kept while it is hidden or full screen,
// and when the online-video picture shows.
//
// Thread: UI thread only.

#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

// True while the karaoke monitor window is shown; the main window's tick
// feeds the monitor only then.
extern bool KaraokeMonitorVisible;

// One look of the monitor's panel: a vertical gradient, ARGB colours. They
// are opaque: the panels that paint them cover whatever lies beneath.
struct MonitorPanelStyle {
    const char *name;
    quint32 topColor;
    quint32 bottomColor;
};

inline constexpr int kMonitorPanelStyleCount = 6;

// The panel styles in BACK_STYLE order: blue, light green, wine red, blue
// sky, silver, black (the last also under a custom or random picture).
const std::array<MonitorPanelStyle, kMonitorPanelStyleCount> &MonitorPanelStyles();

// The style index (0..5) for a BACK_STYLE value: 0..4 their own, 5 to 7 the
// black one; none for any other value (the panel keeps its style).
std::optional<int> MonitorPanelStyleForBackStyle(quint32 backStyle);

// How a picture lies in its area, in PIC_STRETCHMODE order.
enum class PicturePlacement {
    Centre,   // original size, centred
    Fit,      // scaled to fit inside, aspect kept, centred (grows too)
    Original, // original size at the top left
    Place,    // as Fit, but never grown past its own size
    Stretch,  // fills the area, aspect not kept
    Tile,     // original size, repeated from the top left
};

// The placement for a PIC_STRETCHMODE value; none for an unknown value
// (the picture keeps its placement).
std::optional<PicturePlacement> PicturePlacementForOption(quint32 mode);

// Where a picture of `picture` size is drawn in an area of `area` size (area
// coordinates; may reach outside it, the painter clips). For Tile: the first
// tile, which repeats rightwards and downwards. Empty for an empty picture
// or area.
QRectF PlacePicture(PicturePlacement placement, QSizeF picture, QSizeF area);

// PIC_OPACITY (percent) as an opacity from 0 to 1.
double PictureOpacityForOption(quint32 percent);

// Left edge of the melody bar centred on a panel `panelWidth` wide.
int MelodyBarX(int panelWidth, int barWidth, double scaleX = 1.0);

// The monitor's place as the user left it. A top-level window that is hidden
// and shown again may be placed anew by the window manager, and leaving full
// screen must give back the window the user had; so the normal place (frame
// position and client size) is kept whenever the window is hidden or goes
// full screen, and put back when it is shown or leaves full screen.
class MonitorPlacementMemory {
public:
    // The window is about to hide. A full-screen window keeps the normal
    // place it had before it went full screen.
    void hiding(QRect normalPlace, bool fullScreen);
    // The window goes full screen from `normalPlace`.
    void enteringFullScreen(QRect normalPlace);
    // The place to give the window when it shows again in its normal state:
    // none before it was ever placed.
    std::optional<QRect> placeToRestore() const { return place_; }

private:
    std::optional<QRect> place_;
};

// What the 40 ms draw timer does to the online-video picture.
struct OnlineVideoPictureStep {
    std::optional<bool> shown; // unset: left as it is (a paused video keeps its last frame)
    bool requestFrame = false; // ask the online-video window for a new frame
};

// `onlineVideoSong`: the current song is an online video; `videoPlaying`:
// its video is playing.
OnlineVideoPictureStep OnlineVideoPictureStepFor(bool monitorVisible, bool formVisible, bool onlineVideoSong,
                                                 bool videoPlaying);

// The current song (CurrentMedia) is an online video.
bool CurrentSongIsOnlineVideo();
