/*
 * Small rules behind the stage controls: captions, colours, zoom steps, what a press does and
 * which parts are visible. The functions keep no state, so the caller passes in the current values
 * and applies the result. The import flag is the one variable here.
 */
#include "shell/mainwindow/stage_controls.h"

#include "library/song_format.h"

#include <algorithm>
#include <array>
#include <cmath>

bool BrowserImportRunning = false;

QString NextModeCaption(int mode)
{
    static constexpr std::array<const char *, 5> kCaptions{"NextMode : START", "NextMode : FADE OUT",
                                                           "NextMode : MIX1 (STD)", "NextMode : MIX2 (FAST)",
                                                           "NextMode : MIX3 (LONG)"};
    // The array position is the mode number; a mode outside 0 to 4 yields an empty caption.
    if (mode < 0 || mode >= static_cast<int>(kCaptions.size()))
        return QString();
    return QString::fromLatin1(kCaptions[static_cast<size_t>(mode)]);
}

int NextMixMode(int current, int fixedType)
{
    // A fixed type of 0 or more wins over the cycle and is returned without a range check.
    // Otherwise the mode runs 0 to 4 and wraps to 0.
    if (fixedType >= 0)
        return fixedType;
    return current >= 4 || current < 0 ? 0 : current + 1;
}

BackSongsButtonLook BackSongsButtonLookFor(bool enabled, bool nowPlaying, int timerTag, const QString &name)
{
    constexpr quint32 kGold = 0xFFFFD700;
    constexpr quint32 kLightRed = 0xFFF08080;
    constexpr quint32 kWhiteSmoke = 0xFFF5F5F5;
    if (!enabled)
        return {name, kWhiteSmoke};
    quint32 colour = kGold;
    // While playing, tags ending in 0 to 4 give light red and 5 to 9 gold, so a tag that counts up
    // makes the button blink.
    if (nowPlaying && timerTag % 10 <= 4)
        colour = kLightRed;
    return {name + QStringLiteral(" ON"), colour};
}

QString CueButtonHint(bool panelShown, const QString &name)
{
    return panelShown ? name + QStringLiteral(" [Enter] to close and set, [ESC] to close")
                      : name + QStringLiteral(" [J]");
}

bool IsDroppableSong(const QString &fileName)
{
    return !fileName.isEmpty() && GetSongFormatMime(fileName) != TVonliraSongFormatMime::NONE;
}

double ZoomStep(double zoom, int dir)
{
    // Whole tenths, so repeated steps never drift off the 0.1 grid.
    constexpr double kMinTenths = 3, kMaxTenths = 20;
    const double tenths = std::round(zoom * 10.0);
    // The limits are compared in rounded tenths, so 2.0 cannot go up nor 0.3 down. Any dir that is
    // not positive, 0 included, steps down.
    if (dir > 0 ? tenths >= kMaxTenths : tenths <= kMinTenths)
        return zoom;
    return std::round(zoom * 10.0 + (dir > 0 ? 1.0 : -1.0)) / 10.0;
}

QString ZoomLabelText(double zoom)
{
    // A zoom stored in single precision just below a whole percentage (0.9
    // reads 0.8999...) still shows that percentage.
    return QStringLiteral("Zoom ") + QString::number(static_cast<qint64>(std::trunc(zoom * 100.0 + 0.001))) +
           QLatin1Char('%');
}

int ZoomFontSize(double zoom)
{
    // Zoom 1.0 gives size 18 and 0.3 gives 5 (5.4 rounded); the lower bound keeps a tiny zoom from
    // producing size 0.
    return std::max(1, static_cast<int>(std::lround(zoom * 18.0)));
}

StagePress StagePressAction(bool embedded, bool rightButton, bool songListShown)
{
    if (embedded || rightButton)
        return StagePress::Ignore;
    return songListShown ? StagePress::CloseSongList : StagePress::SeekMode;
}

StageLayout StageLayoutFor(bool restore, bool videoSong, bool showNext, bool showTime, bool extendedShown)
{
    StageLayout l;
    // Restoring keeps the defaults of StageLayout and takes over only the extended panel's state;
    // the other arguments are ignored.
    if (restore) {
        l.extendedPanel = extendedShown;
        return l;
    }
    l.statusBar = false;
    l.panelTop = false;
    l.fullScreenImages = !videoSong;
    l.nextLabel = showNext;
    l.timeLabels = showTime;
    l.seekBar = false;
    l.extendedArrow = false;
    l.extendedPanel = false;
    l.fullScreen = true;
    return l;
}
