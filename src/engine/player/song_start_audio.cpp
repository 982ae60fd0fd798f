// The audio branch of the song start: MP3, WAV, MP3 with CD+G, a ZIP with an
// MP3 and its CD+G, and multitrack packages; and the leading-silence search.

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/player/audio_lyric_sources.h"
#include "engine/player/markers.h"
#include "engine/player/midi_player.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/song_start_internal.h"
#include "engine/player/sync_callbacks.h"
#include "engine/routing/audio_routing.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/cdg_zip.h"
#include "karaoke/textformats/second_track.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdlib>
#include <vector>

namespace {

// The package the build unpacked: its main track goes on the active slot,
// the others on VmkChannels.
bool openPackage(SongStartContext &ctx)
{
    // By the time the result of the build is checked, the kind is set to mftVMK and both the song
    // streams and the old package's tracks are gone. A failed package therefore leaves nothing of
    // the previous song to fall back on.
    SongBuild &song = *ctx.build;
    CurrentMedia.tipo = mftVMK;
    // Taken by reference, so that zeroing h clears the slot itself and no freed handle stays
    // behind.
    for (AudioHandle &h : StageStreams().SongChannels) {
        ForgetFadingOut(h);
        audio::streamFree(h);
        h = 0;
    }
    // Must run before the new tracks are stored: it zeroes VmkTrackCount and VmkChannels, and
    // handles overwritten without it would never be freed.
    ReleasePackageTracks();
    PublishActiveStream();
    if (!song.ok()) {
        ShowInfoMessage(QStringLiteral("File Error!! Invalid VMK FILE"));
        return false;
    }
    ctx.playFile = song.playFile;
    ResetMultitrackMixer();
    StageStreams().VmkTrackCount = static_cast<int>(song.packageTracks.size());
    StageStreams().VmkTrackPaths.fill(QString());
    StageStreams().VmkTrackNames.fill(QString());
    for (int i = 0; i < StageStreams().VmkTrackCount; ++i) {
        StageStreams().VmkTrackPaths[static_cast<size_t>(i)] = song.packageTracks.at(i);
        StageStreams().VmkTrackNames[static_cast<size_t>(i)] = QFileInfo(song.packageTracks.at(i)).fileName();
    }
    // Ownership of the track streams passes to VmkChannels, where ReleasePackageTracks frees them
    // later. The copy checks no bounds, so the build must not hand over more streams than
    // VmkChannels has slots.
    const std::vector<AudioHandle> others = song.takeTrackStreams();
    std::copy(others.begin(), others.end(), StageStreams().VmkChannels.begin());
    MarkerCount = LoadHeaderMarkers(song.vmkHeader);
    StageStreams().VmkNotTransposed.fill(false);
    MaskToFlags(song.vmkHeader.NotTransposedMask, StageStreams().VmkNotTransposed.data(), kMaxVmkTracks,
                true);
    return true;
}

} // namespace

// Safe to call again or with no package loaded, since empty slots are skipped and freed ones are
// zeroed.
void ReleasePackageTracks()
{
    SongStreams &streams = StageStreams();
    for (AudioHandle &h : streams.VmkChannels) {
        if (!h)
            continue;
        audio::channelStop(h);
        audio::streamFree(h);
        h = 0;
    }
    streams.VmkTrackCount = 0;
    streams.VmkTrackPaths.fill(QString());
    streams.VmkTrackNames.fill(QString());
}

void LoadSecondTrack(const QString &file)
{
    StageStreams().SecondTrackChannel = LoadMp3PlusTrack(file);
    Mp3PlusLoaded = StageStreams().SecondTrackChannel != 0;
}

// Returns one handle that owns both streams: TempoFreeSource makes freeing the tempo stream free
// the decoder too. Only when tempoCreate fails must the decoder be freed by hand. 0 means that
// either step failed.
AudioHandle OpenAudioSongStream(const QString &file)
{
    const AudioHandle decoded =
        audio::streamCreateFile(file, 0, 0, audio::StreamUnicode | audio::StreamDecode);
    if (!decoded)
        return 0;
    const AudioHandle tempo = audio::tempoCreate(decoded, audio::TempoFreeSource);
    if (!tempo)
        audio::streamFree(decoded);
    return tempo;
}

// False means the song was refused with nothing to play. A stream that did not open still returns
// true, with the error code left in ctx.streamError, and lyrics and markers are set up all the
// same.
bool StartAudioBranch(SongStartContext &ctx)
{
    using F = TVonliraSongFormatMime;
    SongBuild &song = *ctx.build;
    CurrentMedia.tipo = mftAudio;
    AudioStartOffset = 0;
    const bool isWav = ctx.format == F::WAVE;
    if (ctx.format == F::ZIP) {
        audio::channelStop(ActiveSongStream());
        if (song.zipWithoutMp3) {
            if (!ctx.fileReported)
                ShowInfoMessage(
                    QStringLiteral("File Error!! ZIP Files are allowed only for Mp3 or Mp3+CDG files"));
            return false;
        }
        ctx.playFile = song.playFile;
    } else if (ctx.format == F::VMK) {
        if (!openPackage(ctx))
            return false;
    }
    const bool isPackage = CurrentMedia.tipo == mftVMK;
    // Built only now because the ZIP and package branches above replace ctx.playFile.
    const SongTextFiles files{CurrentMedia.filename, ctx.playFile, isWav, isPackage,
                              isPackage ? LoadedVmkFolder() : QString()};

    const AudioHandle stream = song.takeStream();
    if (!stream)
        ctx.streamError = song.verdict.errorCode;
    CurrentMedia.KarType = song.karType;
    CurrentMedia.HaveChords = song.haveChords;
    if (stream) {
        SetActiveSongStream(stream);
        if (ctx.format == F::MP3 || ctx.format == F::CDG || ctx.format == F::ZIP)
            LoadSecondTrack(ctx.playFile);
        if (AudioRoutingObj)
            AudioRoutingObj->ApplyMasterAudioRouting();
        // A new song drops the previous key and start point, but only once its stream is there; a
        // restart keeps them.
        if (!ctx.restart) {
            KeyShift = 0;
            SavedKeyShift = 0;
            StartPoint = 0;
        }
    }
    // The offset is in bytes of this stream: 2 seconds of 16-bit stereo at 44100 Hz give 352800. A
    // failed conversion is negative and leaves 0.
    if (stream && song.skipSeconds > 0) {
        const qint64 bytes = audio::channelSeconds2Bytes(stream, song.skipSeconds);
        AudioStartOffset = bytes > 0 ? static_cast<quint32>(bytes) : 0;
    }
    SongOnStage().showLyrics(song.lyrics);
    // A package keeps its header's markers unless its text carries its own.
    const std::array<AUDIO_MARK, kMarkerSlotCount> headerSlots = MarkerSlots;
    // Saved because the next line overwrites MarkerCount. With 3 header markers and none in the
    // text, the 3 come back; with 2 in the text, those 2 stand.
    const quint32 headerCount = MarkerCount;
    MarkerCount = LoadVtxMarkers(files);
    if (isPackage && MarkerCount == 0 && headerCount > 0) {
        MarkerSlots = headerSlots;
        MarkerCount = headerCount;
    }
    if (!StartPaused && stream)
        CurrentPlayerView().setPlayButtonPlaying(true);
    return true;
}

bool SilenceLength(const QString &path, int threshold, qint64 &bytes, double *bytesPerSecond)
{
    const AudioHandle h = audio::streamCreateFile(path, 0, 0, audio::StreamUnicode | audio::StreamDecode);
    if (!h)
        return false;
    if (bytesPerSecond) {
        const qint64 second = audio::channelSeconds2Bytes(h, 1.0);
        *bytesPerSecond = second > 0 ? static_cast<double>(second) : 0.0;
    }
    // 10000 samples of two bytes each, matching the 20000 bytes asked for per read.
    std::vector<qint16> block(10000);
    qint64 count = 0;
    while (audio::channelIsActive(h) == audio::StatePlaying) {
        const qint64 got = audio::channelGetData(h, block.data(), 20000);
        if (got <= 0)
            break;
        const int n = static_cast<int>(got / 2);
        int found = -1;
        for (int i = 1; i < n; ++i) {
            if (std::abs(static_cast<int>(block[static_cast<size_t>(i)])) > threshold) {
                found = i;
                break;
            }
        }
        // A silent block counts whole, so a file with no sample above the threshold yields its
        // full decoded length and still returns true.
        if (found < 0) {
            count += 2 * static_cast<qint64>(n);
            continue;
        }
        // Steps one sample back from the hit: found = 5 in the first block adds 10 - 2 = 8 bytes,
        // the start of sample 4.
        count += 2 * static_cast<qint64>(found) - 2;
        // The loop starts at index 1, so a hit there may have begun in sample 0, which is tested
        // against a quarter of the threshold. With threshold 400 and block[0] = 150, a hit in the
        // second block moves from 20000 to 19998. In the first block the count would become -2,
        // which the clamp below turns into 0.
        if (found - 1 == 0 && std::abs(static_cast<int>(block[0])) > threshold / 4)
            count -= 2;
        break;
    }
    bytes = std::max<qint64>(count, 0);
    audio::streamFree(h);
    return true;
}
