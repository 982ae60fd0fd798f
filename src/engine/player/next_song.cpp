/*
 * Chooses and announces the song that follows the playing one, and opens and controls a video
 * song's sound. SelectFollowingSong picks a list row or a stop, SetNextSong fills the shared
 * NextMedia from it, and ShowNextSongCaption stores the caption and stop flag that the full-screen
 * label then uses. Load_Audio_BASS replaces the stream in the active song slot; the play, pause,
 * stop, free and seek calls act on whatever that slot holds at the time.
 */
#include "engine/player/next_song.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/options.h"
#include "common/paths.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/sync_callbacks.h"
#include "engine/routing/audio_routing.h"
#include "karaoke/sidedata/aac_adts.h"
#include "library/song_cache.h"
#include "library/song_format.h"
#include "library/song_settings.h"
#include "library/songlist_view.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

AacExtractor g_aacExtractor;

// Selects `row` of SongListSongs in the grid. In the tile layout the rows
// fill columns of SONGLIST_ROWS; the first shown column moves so that the
// row's column is visible. onlyRepaintOnScroll: repaint only when it moved.
void moveGridTo(int row, bool onlyRepaintOnScroll)
{
    PlayerView &view = CurrentPlayerView();
    SongGridCell cell = view.songGridCell();
    if (SONGLIST_BOTTOM && SONGLIST_ROWS > 0) {
        const int cols = std::max(1, SONGLIST_COLS);
        // With 4 rows, 3 columns and first column 0, row 14 lies in column 3. That is past the
        // last shown column, so the first column becomes 3 - 3 + 1 = 1, and the cell is column 2,
        // row 2.
        const int column = row / SONGLIST_ROWS;
        const int oldFirst = cell.firstColumn;
        if (column >= cols + cell.firstColumn)
            cell.firstColumn = column - cols + 1;
        else if (column < cell.firstColumn)
            cell.firstColumn = column;
        cell.column = column - cell.firstColumn;
        cell.row = row % SONGLIST_ROWS;
        view.setSongGridCell(cell, !onlyRepaintOnScroll || cell.firstColumn != oldFirst);
    } else {
        if (cell.row != row) {
            cell.row = row;
            view.setSongGridCell(cell, false);
        }
    }
}

int selectedSongIndex()
{
    const SongGridCell cell = CurrentPlayerView().songGridCell();
    return GetSelectedSongIndex(cell.row, cell.column, cell.firstColumn);
}

} // namespace

bool SetNextSong(int index, const QString &path, QString &caption)
{
    // Cleared first, so a song given only by its path does not keep the database id of the song
    // announced before.
    NextMedia.id = 0;
    bool follows = true;
    if (index >= 0 && index < SongListSongs.size()) {
        const TVonliraListSong &entry = SongListSongs.at(index);
        NextMedia.filename = NativePath(entry.Filename);
        NextMedia.id = entry.ID;
        NextMedia.singer.clear();
        NextMedia.author.clear();
        // An entry without a database row (a file dropped into the list or
        // picked in the browser) plays at its own key and tempo, never at
        // the ones of the song announced before it.
        NextMedia.OvTone = 0;
        NextMedia.OvTempo = 100;
        NextMedia.OrigTempo = 0;
        NextMedia = FillMediaFileFromDB(NextMedia);
        // Kind and title are set after the database lookup, so the list entry's own title is the
        // one announced.
        NextMedia.tipo = GetMediaFileType(NextMedia.filename);
        NextMedia.title = entry.Title;
        // In the catalogue list the kind does not depend on the file name, and a key found by the
        // lookup is discarded.
        if (CurrentSongList == kCatalogueList) {
            NextMedia.tipo = mftYTBC;
            NextMedia.OvTone = 0;
        }
        caption = NextMedia.title;
    } else {
        NextMedia.filename = path;
        NextMedia.title = BareSongName(path);
        NextMedia.singer.clear();
        NextMedia.author.clear();
        NextMedia.OvTone = 0;
        NextMedia.OvTempo = 100;
        NextMedia.OrigTempo = 0;
        NextMedia.tipo = GetMediaFileType(path);
        follows = !path.isEmpty();
        caption = follows ? NextMedia.title : QString::fromLatin1(kStopText);
    }
    // The list stays open only when DONT_HIDE_SONGLIST is set and it is not full screen; a
    // full-screen list closes either way.
    if (!(DONT_HIDE_SONGLIST && !FULLSCREEN_SONGLIST))
        CLOSE_SONGLIST();
    PlayerView &view = CurrentPlayerView();
    view.setNextSingerLabel(NextMedia.singer);
    // Pre-listening is offered for audio and video outside a ZIP, and for MIDI only with the
    // built-in synthesiser. Other kinds disable it.
    const bool audioOrVideo = NextMedia.tipo == mftAudio || NextMedia.tipo == mftVideo;
    if (audioOrVideo)
        view.setPreListenButtonEnabled(SongFormatOfName(NextMedia.filename) != TVonliraSongFormatMime::ZIP);
    else
        view.setPreListenButtonEnabled(NextMedia.tipo == mftMidi && USE_VSE);
    // A cue belongs to the song announced when it was set. Left in place, it would make this one
    // start in the middle.
    CueStartMs = 0;
    view.closePreListenPanel();
    view.showSongKinds(CurrentMedia, NextMedia);
    return follows;
}

bool SelectNextSong(int index, QString &caption)
{
    return SetNextSong(index, QString(), caption);
}

QString SongListFileName(int index)
{
    if (index < 0 || index >= SongListSongs.size())
        return QStringLiteral("-1");
    return SongListSongs.at(index).Filename;
}

void SelectFollowingSong()
{
    const int count = static_cast<int>(SongListSongs.size());
    PlayerView &view = CurrentPlayerView();
    QString caption;
    auto announceStop = [&] {
        // Index -1 with no path takes SetNextSong's stop branch, which also empties NextMedia's
        // file name and title.
        SelectNextSong(-1, caption);
        ShowNextSongCaption(caption, true);
    };
    // The stop conditions come before the random draw, so the draw never runs on an empty list.
    if (view.browserIsMainView() || STOP_PLAYLIST || ListStopSong.get(CurrentSongList) || count == 0) {
        announceStop();
    } else if (RandomNext) {
        // Drawn from the whole list, the last entry included.
        const int row = static_cast<int>(QRandomGenerator::global()->bounded(count));
        const bool follows = SelectNextSong(row, caption);
        ShowNextSongCaption(caption, !follows);
        moveGridTo(row, false);
    } else {
        int row = selectedSongIndex();
        if (row < count - 1) {
            // A negative selection leads to the first entry: -1 gives row 0. In a list of 5, row 4
            // is the last and fails the test above, so a stop is announced.
            row = std::max(row + 1, 0);
            moveGridTo(row, true);
            const bool follows = SelectNextSong(row, caption);
            ShowNextSongCaption(caption, !follows);
        } else {
            announceStop();
        }
    }
    // Read again because moveGridTo may have changed the cell. The remembered column counts from
    // the start of the list: shown column 2 with first column 1 is kept as 3.
    const SongGridCell cell = view.songGridCell();
    SongGridRemembered.column = cell.column + cell.firstColumn;
    SongGridRemembered.row = cell.row;
    SongGridRemembered.firstColumn = cell.firstColumn;
    view.setFullScreenNextLabel(NextIsStop ? QString() : QStringLiteral(">>NEXT: ") + NextSongCaption);
    view.showSongKinds(CurrentMedia, NextMedia);
}

void SetAacExtractor(AacExtractor extractor)
{
    g_aacExtractor = std::move(extractor);
}

bool Load_Audio_BASS(const QString &path, bool asTempoStream)
{
    AudioHandle stream = ActiveSongStream();
    if (stream) {
        audio::streamFree(stream);
        SetActiveSongStream(0);
    }
    LogLine(QStringLiteral("Load_Audio_BASS pass1"));
    // Opened as a decoding channel, which the tempo stream needs as its source.
    stream = audio::streamCreateFile(path, 0, 0, audio::StreamUnicode | audio::StreamDecode);
    LogUnsigned(QStringLiteral("Load_Audio_BASS pass2"), stream);
    if (!stream) {
        LogInt(QStringLiteral("Error:BASS_StreamCreatefile"), audio::errorCode());
        LogLine(QStringLiteral("Load_Audio_BASS: provo fallback estrazione AAC in memoria"));
        // The stream reads these bytes after this function has returned. The callbacks share
        // ownership of the bytes and the offset, which keeps both alive until the callbacks are
        // gone.
        auto sound = std::make_shared<QByteArray>();
        const bool extracted = g_aacExtractor ? g_aacExtractor(path, *sound) : ExtractAacToAdts(path, *sound);
        if (extracted && !sound->isEmpty()) {
            auto offset = std::make_shared<qint64>(0);
            audio::FileProcs procs;
            procs.close = [sound] { sound->clear(); };
            procs.length = [sound] { return static_cast<quint64>(sound->size()); };
            procs.read = [sound, offset](void *buffer, qint64 length) -> qint64 {
                // Limits a read to what is left: with 1000 bytes, offset 900 and a request for
                // 300, it copies 100. The next read returns 0, the end of the data; a negative
                // length also counts as 0.
                const qint64 n = std::clamp<qint64>(sound->size() - *offset, 0, std::max<qint64>(length, 0));
                if (n > 0)
                    std::memcpy(buffer, sound->constData() + *offset, static_cast<size_t>(n));
                *offset += n;
                return n;
            };
            procs.seek = [sound, offset](quint64 to) {
                // Seeking exactly to the end is allowed and makes the next read return 0. A target
                // beyond it is refused and the offset stays.
                if (to > static_cast<quint64>(sound->size()))
                    return false;
                *offset = static_cast<qint64>(to);
                return true;
            };
            stream = audio::streamCreateFileUser(1, audio::StreamUnicode | audio::StreamDecode, procs);
            LogUnsigned(QStringLiteral("Load_Audio_BASS fallback result"), stream);
            if (!stream)
                sound->clear();
        } else {
            LogLine(QStringLiteral("Load_Audio_BASS: estrazione AAC fallita"));
        }
    }
    if (stream && asTempoStream) {
        LogLine(QStringLiteral("Load_Audio_BASS pass3"));
        // The tempo stream takes over its source and frees it with itself, so the slot needs to
        // hold only this one handle.
        stream = audio::tempoCreate(stream, audio::TempoFreeSource);
        LogLine(QStringLiteral("Load_Audio_BASS pass4"));
    }
    // Also done after a failure, when it stores 0 in the slot and publishes that to the callbacks.
    SetActiveSongStream(stream);
    if (AudioRoutingObj)
        AudioRoutingObj->ApplyMasterAudioRouting();
    if (!stream)
        return false;
    // Set on the final handle, which is the tempo stream when one was made, because that is the
    // stream the slot holds.
    SongSyncHandles[1] = audio::channelSetSync(stream, audio::SyncSlide, 0, &SlideEndSync, nullptr);
    return true;
}

void VideoSoundCommand(int command)
{
    const AudioHandle stream = ActiveSongStream();
    switch (command) {
    case 0:
        audio::channelPlay(stream, false);
        break;
    case 1:
        audio::channelPause(stream);
        break;
    case 2:
        audio::channelStop(stream);
        break;
    case 3:
        audio::streamFree(stream);
        // Emptying the slot keeps later commands from reaching the freed handle.
        SetActiveSongStream(0);
        break;
    default:
        break;
    }
}

void SeekVideoSound(qint64 position)
{
    const AudioHandle stream = ActiveSongStream();
    // 10,000,000 units make one second, so 25,000,000 becomes 2.5 s. A negative result means the
    // conversion failed, and the stream is not moved.
    const qint64 bytes = audio::channelSeconds2Bytes(stream, static_cast<double>(position) / 10000000.0);
    if (bytes >= 0)
        audio::channelSetPosition(stream, bytes, audio::PosByte | audio::PosScan);
}
