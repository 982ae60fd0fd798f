/*
 * Turns the karaoke monitor's option numbers and sizes into styles, rectangles and opacities,
 * mostly from the arguments alone. An unknown style or placement number gives an empty optional,
 * while too large an opacity is clamped. What lasts between calls is the visibility flag and the
 * remembered window place, which only a valid rectangle replaces.
 */
#include "karaoke/monitor/karaoke_monitor_logic.h"

#include "common/player_state.h"

#include <algorithm>
#include <cmath>

bool KaraokeMonitorVisible = false;

const std::array<MonitorPanelStyle, kMonitorPanelStyleCount> &MonitorPanelStyles()
{
    static const std::array<MonitorPanelStyle, kMonitorPanelStyleCount> styles{{
        {"PanelkaraokeSty1", 0xFF12307A, 0xFF020A24}, // blue
        {"PanelkaraokeSty2", 0xFF3C9A5A, 0xFF0A2A14}, // light green
        {"PanelkaraokeSty3", 0xFF7A1F2E, 0xFF1E0408}, // wine red
        {"PanelkaraokeSty4", 0xFF4F9BE0, 0xFF0E2A4C}, // blue sky
        {"PanelkaraokeSty5", 0xFFB4B4B8, 0xFF34343A}, // silver
        {"PanelkaraokeSty6", 0xFF000000, 0xFF000000}, // black
    }};
    return styles;
}

std::optional<int> MonitorPanelStyleForBackStyle(quint32 backStyle)
{
    if (backStyle <= 4)
        return static_cast<int>(backStyle);
    if (backStyle <= 7)
        return 5; // black, also under a custom or random picture
    return std::nullopt;
}

std::optional<PicturePlacement> PicturePlacementForOption(quint32 mode)
{
    // Tile must stay the last enumerator: this bound is what keeps the cast below within the enum.
    if (mode > static_cast<quint32>(PicturePlacement::Tile))
        return std::nullopt;
    return static_cast<PicturePlacement>(mode);
}

QRectF PlacePicture(PicturePlacement placement, QSizeF picture, QSizeF area)
{
    // Either side being zero or negative ends here, so the scale divisions below never divide by
    // zero.
    if (picture.isEmpty() || area.isEmpty())
        return {};
    const double pw = picture.width();
    const double ph = picture.height();
    const double aw = area.width();
    const double ah = area.height();
    // A picture larger than the area gets a negative offset: 800 wide in 600 starts at -100.
    const auto centred = [&](double w, double h) { return QRectF((aw - w) / 2.0, (ah - h) / 2.0, w, h); };
    switch (placement) {
    case PicturePlacement::Centre:
        return centred(pw, ph);
    case PicturePlacement::Fit: {
        // The smaller ratio wins: 400x200 in 800x600 gives min(2, 3) = 2, so 800x400 at (0, 100).
        const double scale = std::min(aw / pw, ah / ph);
        return centred(pw * scale, ph * scale);
    }
    case PicturePlacement::Original:
    case PicturePlacement::Tile:
        return QRectF(0.0, 0.0, pw, ph);
    case PicturePlacement::Place: {
        // The 1.0 caps growth: the same 400x200 picture stays unscaled, at (200, 200).
        const double scale = std::min({1.0, aw / pw, ah / ph});
        return centred(pw * scale, ph * scale);
    }
    case PicturePlacement::Stretch:
        return QRectF(0.0, 0.0, aw, ah);
    }
    return {};
}

double PictureOpacityForOption(quint32 percent)
{
    return std::min<quint32>(percent, 100) / 100.0;
}

int MelodyBarX(int panelWidth, int barWidth, double scaleX)
{
    // Both halves drop their fractions: panel 801, bar 301, scale 1.5 gives 400 - 225 = 175.
    return panelWidth / 2 - static_cast<int>(std::trunc(barWidth / 2.0 * scaleX));
}

void MonitorPlacementMemory::hiding(QRect normalPlace, bool fullScreen)
{
    // Full screen, the window's own geometry is the screen's: the normal
    // place is the one kept when it went full screen.
    if (!fullScreen && normalPlace.isValid())
        place_ = normalPlace;
}

void MonitorPlacementMemory::enteringFullScreen(QRect normalPlace)
{
    if (normalPlace.isValid())
        place_ = normalPlace;
}

OnlineVideoPictureStep OnlineVideoPictureStepFor(bool monitorVisible, bool formVisible, bool onlineVideoSong,
                                                 bool videoPlaying)
{
    OnlineVideoPictureStep step;
    if (!monitorVisible || !onlineVideoSong) {
        step.shown = false;
        return step;
    }
    if (formVisible && videoPlaying)
        step.shown = true;
    // Frames are requested even while the form is hidden, though shown then stays unset.
    step.requestFrame = videoPlaying;
    return step;
}

bool CurrentSongIsOnlineVideo()
{
    const TMediaFileType type = CurrentMedia.tipo;
    return type == mftYTB || type == mftYTBS || type == mftYTBC;
}
