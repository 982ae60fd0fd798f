/*
 * Carries out the timed events of the playing song. On a tick, RunDueEvents takes the indexes that
 * have become due from SongEvents and hands each to RunEvent, which clamps the event's number and
 * branches on its type. Key and volume events change the sound and also KeyShift or SongVolume,
 * which a settings save reads; the others act on the player view.
 */
#include "engine/player/song_event_runner.h"

#include "chords/chord_marks.h"
#include "common/log.h"
#include "common/options.h"
#include "engine/player/player_view.h"
#include "engine/player/playing_song.h"
#include "engine/player/transport.h"
#include "library/song_events.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The kind is decided by the last three letters of the suffix in upper case, so "a.png" and
// "A.PNG" are treated alike. Any other kind leaves the view as it is.
void showFile(const QString &stored)
{
    PlayerView &view = CurrentPlayerView();
    const QString path = ResolveEventLinkedFile(stored);
    const QString kind = QFileInfo(path).suffix().right(3).toUpper();
    if (kind == QLatin1String("JPG") || kind == QLatin1String("BMP") || kind == QLatin1String("PNG") ||
        kind == QLatin1String("GIF")) {
        // PIC_OPACITY is a percentage and the view takes a fraction: 40 becomes 0.4.
        view.showBackgroundPicture(path, PIC_OPACITY / 100.0);
        view.setTextPanelVisible(false);
    } else if (kind == QLatin1String("TXT")) {
        view.openTextFile(path);
        view.setTextPanelVisible(true);
    } else if (kind == QLatin1String("PDF")) {
        // While the events window is shown the PDF window would cover it.
        if (!EventsFormOpen) {
            view.openPdf(path);
            view.setTextPanelVisible(false);
        }
    }
}

} // namespace

void RunEvent(int index)
{
    if (index <= 0 || index > SongEvents.count())
        return;
    const TVonliraEvent e = SongEvents.events().at(index - 1);
    const qint32 par1 = ClampEventPar1(e.mType, e.par1);
    PlayerView &view = CurrentPlayerView();
    switch (e.mType) {
    case 0: {
        // The event's key counts from the song's saved key, not from the one sounding: 3 with a
        // saved key of 2 gives 5, and 11 with 2 is held at 12.
        const int key = std::clamp(par1 + SavedKeyShift, -12, 12);
        SetSongKey(key);
        // The chords follow the change from the key sounding now, so an
        // event that fires again after a seek does not shift them twice.
        TransposeChordMarks(SongOnStage().editLyrics(), key - KeyShift);
        // Stored only after the chords have moved, since their step is the new key less the old:
        // from 2 to 5 they move by 3, and a repeat moves them by 0.
        KeyShift = key;
        break;
    }
    case 1:
        showFile(e.par5);
        break;
    case 2:
        view.gotoPdfPage(par1);
        break;
    case 3:
        view.closePdf();
        view.setTextPanelVisible(false);
        break;
    case 4:
        SongVolume = par1;
        SetSongVolume(static_cast<float>(par1));
        break;
    default:
        LogInt(QStringLiteral("unknown event type"), e.mType);
        break;
    }
}

void RunDueEvents(qint64 posMs)
{
    // Clamped before the cast, because a position of -1 would otherwise wrap to 4294967295, the
    // latest position there is.
    const quint32 pos = static_cast<quint32>(std::clamp<qint64>(posMs, 0, 0xFFFFFFFFLL));
    for (int index : SongEvents.takeDue(pos))
        RunEvent(index);
}
