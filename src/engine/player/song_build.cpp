#include "engine/player/song_build.h"

#include "audio/audio_api.h"
#include "audio/file_check.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/player/audio_lyric_sources.h"
#include "engine/player/song_start_internal.h"
#include "karaoke/midi_lyric_builder.h"
#include "karaoke/textformats/cdg_zip.h"
#include "midifile/midi_marks.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <utility>

namespace {

constexpr int kSilenceThreshold = 200;
// Protected lyrics count only when they hold more entries than this.
constexpr int kMinProtectedEntries = 10;

bool isStreamKind(TVonliraSongFormatMime format)
{
    using F = TVonliraSongFormatMime;
    switch (format) {
    case F::MID:
    case F::KAR:
    case F::MP3:
    case F::WAVE:
    case F::CDG:
    case F::ZIP:
    case F::VMK:
        return true;
    default:
        return false;
    }
}

// The file as the disk shows it, before anything reads it.
SongFileVerdict verdictOnDisk(const QString &path, TMediaFileType kind, TVonliraSongFormatMime format)
{
    SongFileVerdict verdict;
    // An online video's name is a video code, not a file.
    if (path.isEmpty() || kind == mftYTBS || kind == mftYTBC)
        return verdict;
    const QFileInfo info(path);
    if (info.isDir())
        verdict.problem = SongFileProblem::Folder;
    else if (!info.exists())
        verdict.problem = SongFileProblem::Missing;
    else if (!info.isFile())
        // A device, a pipe or a socket: nothing a song is stored in.
        verdict.problem = SongFileProblem::NotPlayable;
    else if (!info.isReadable())
        verdict.problem = SongFileProblem::Unreadable;
    else if (isStreamKind(format) && info.size() == 0)
        verdict.problem = SongFileProblem::Empty;
    else if (format == TVonliraSongFormatMime::NONE)
        // No kind the song start can play.
        verdict.problem = SongFileProblem::NotPlayable;
    return verdict;
}

void notPlayable(SongBuild &build, int errorCode)
{
    build.verdict.problem = SongFileProblem::NotPlayable;
    build.verdict.errorCode = errorCode;
}

void buildMidi(SongBuild &build)
{
    const QString &path = build.request.file;
    build.tipo = mftMidi;
    build.midiFile = audio::midiFileRead(path);
    if (!build.midiFile) {
        // Nothing to read: no lyrics and no markers.
        notPlayable(build, audio::errorCode());
        build.midiFile = std::make_shared<const TMidiFile2>();
        return;
    }
    const bool play = build.request.purpose == SongBuildPurpose::Play;
    // Nothing of a check is heard: no synthesiser (and no SoundFont loaded)
    // for it, so a folder of thousands of files is checked quickly.
    const quint32 flags =
        play ? build.request.midiStreamFlags : audio::StreamUnicode | audio::StreamDecode | audio::MidiSilent;
    const AudioHandle stream = audio::midiStreamCreateModel(*build.midiFile, path, flags, 0);
    if (!stream) {
        notPlayable(build, audio::errorCode());
        return;
    }
    build.setStream(stream);
    // A tempo of 0 cannot be played: it counts as the default 120 bpm.
    const quint32 tempo = GetFirstMidiTempo(stream);
    build.firstMidiTempo = tempo > 0 ? tempo : 500000;

    build.karType = BuildMidiLyrics(build.lyrics, TMidiMarks(*build.midiFile), &build.haveChords);
    if (build.karType != ktNoKar)
        return;
    ProtectedLyricsLoader *loader = CurrentProtectedLyricsLoader();
    if (!loader || loader->midiLyricCount(path, nullptr, nullptr) <= kMinProtectedEntries)
        return;
    build.karType = ktSysex;
    // Over what the song's own events gave: their chords stay unless the
    // protected lyrics bring their own.
    if (play)
        loader->midiLyricCount(path, &build.lyrics, &build.haveChords);
}

// The MP3 (and CD+G) of a ZIP song, unpacked for the build: into the files
// of the slot it will play on, or for a check into files of its own that go
// with the build. False when the zip holds no MP3.
bool unpackZip(SongBuild &build, QString &cdgFile)
{
    QString mp3;
    if (build.request.purpose == SongBuildPurpose::Play) {
        mp3 = CdgZipMp3Target(build.request.slot);
        cdgFile = CdgZipCdgTarget(build.request.slot);
    } else {
        static std::atomic<int> checks{0};
        const QString base = TempFolderSlash + QStringLiteral("check_zip_") + QString::number(++checks);
        mp3 = base + QStringLiteral(".mp3");
        cdgFile = base + QStringLiteral(".cdg");
    }
    QFile::remove(mp3);
    QFile::remove(cdgFile);
    QString error;
    const int found =
        TempFolderSlash.isEmpty() ? -1 : ExtractCdgZip(build.request.file, mp3, cdgFile, &error);
    if (found < 0)
        LogText(QStringLiteral("checkCdgZipFile"), error);
    if (found < 1) {
        QFile::remove(mp3);
        QFile::remove(cdgFile);
        return false;
    }
    build.playFile = mp3;
    return true;
}

// A played package unpacked into the working folder of its slot (a check
// reads only the header, straight from the archive), its other tracks
// opened. False when it cannot be played.
bool unpackPackage(SongBuild &build)
{
    const QString &file = build.request.file;
    if (build.request.purpose == SongBuildPurpose::Check)
        return ReadVmkHeader(file, build.vmkHeader);
    QStringList tracks;
    if (!LoadVmkPackage(file, VmkWorkFolder(build.request.slot), build.vmkHeader, tracks) || tracks.isEmpty())
        return false;
    // The selection holds at most 16 tracks; the player's tables hold no more.
    build.packageTracks = tracks.mid(0, kMaxVmkTracks);
    build.playFile = build.packageTracks.first();
    for (qsizetype k = 1; k < build.packageTracks.size(); ++k)
        build.addTrackStream(OpenAudioSongStream(build.packageTracks.at(k)));
    return true;
}

void buildAudio(SongBuild &build)
{
    using F = TVonliraSongFormatMime;
    const bool play = build.request.purpose == SongBuildPurpose::Play;
    const bool isWav = build.format == F::WAVE;
    const bool isPackage = build.format == F::VMK;
    build.tipo = isPackage ? mftVMK : mftAudio;
    if (build.format == F::ZIP) {
        QString cdgFile;
        if (!unpackZip(build, cdgFile)) {
            // A zip without its MP3 never reached the audio layer.
            notPlayable(build, 0);
            build.zipWithoutMp3 = true;
            return;
        }
        if (!play)
            build.checkFiles = {build.playFile, cdgFile};
    } else if (isPackage) {
        if (!unpackPackage(build)) {
            notPlayable(build, 0);
            return;
        }
        if (!play) {
            build.karType = build.vmkHeader.HasSyncLyrics ? ktVL5Tag : ktNoKar;
            return;
        }
    }
    if (play && build.request.skipSilence) {
        // Leading silence, measured on a decoder of its own.
        qint64 n = 0;
        double bytesPerSecond = 0;
        if (SilenceLength(build.playFile, kSilenceThreshold, n, &bytesPerSecond) && n > kSilenceThreshold &&
            bytesPerSecond > 0)
            build.skipSeconds = (n - kSilenceThreshold) / bytesPerSecond;
    }
    // A check opens no stream: it only makes sure the sound decodes.
    bool opened = false;
    if (play) {
        build.setStream(OpenAudioSongStream(build.playFile));
        opened = build.stream() != 0;
    } else {
        opened = build.soundChecked = audio::checkFile(build.playFile);
    }
    // A zip's stream, and a package's, opens a file of ours: the layer's code
    // would mislead. A package's main track that does not open still plays
    // its other tracks, as it always did.
    if (!opened && !isPackage)
        notPlayable(build, build.format == F::ZIP ? 0 : audio::errorCode());
    if (!opened && !play)
        return;
    const SongTextFiles files{build.request.file, build.playFile, isWav, isPackage,
                              isPackage ? VmkWorkFolder(build.request.slot) : QString()};
    build.karType = LoadAudioLyrics(files, build.lyrics);
    if (!play)
        return;
    build.haveChords = LoadAudioChords(files, build.lyrics);
    if (build.karType != ktNoKar)
        BuildSyllableTimes(build.lyrics);
}

} // namespace

SongBuild::~SongBuild()
{
    if (stream_)
        audio::streamFree(stream_);
    for (const AudioHandle track : trackStreams_)
        audio::streamFree(track);
    for (const QString &file : checkFiles)
        QFile::remove(file);
}

AudioHandle SongBuild::takeStream()
{
    const AudioHandle stream = stream_;
    stream_ = 0;
    return stream;
}

std::vector<AudioHandle> SongBuild::takeTrackStreams()
{
    return std::exchange(trackStreams_, {});
}

SongFileVerdict InspectSongFileOnDisk(const SongBuildRequest &request)
{
    return verdictOnDisk(request.file, request.kind, GetSongFormatMime(request.file));
}

SongBuildRequest PlayBuildRequest(const QString &file, TMediaFileType kind, int slot)
{
    SongBuildRequest request;
    request.file = file;
    request.kind = kind;
    request.purpose = SongBuildPurpose::Play;
    request.slot = slot;
    request.midiStreamFlags = PlayerMidiStreamFlags();
    request.skipSilence = FAST_AUDIO;
    return request;
}

void AnnounceSongBuild(const SongBuildRequest &request)
{
    if (request.purpose == SongBuildPurpose::Play &&
        GetSongFormatMime(request.file) == TVonliraSongFormatMime::VMK)
        ShowWarning(QStringLiteral("Loading VMK file"));
}

std::unique_ptr<SongBuild> BuildSong(const SongBuildRequest &request)
{
    auto build = std::make_unique<SongBuild>();
    build->request = request;
    build->format = GetSongFormatMime(request.file);
    build->playFile = request.file;
    build->tipo = MediaFileTypeOf(build->format);
    build->verdict = verdictOnDisk(request.file, request.kind, build->format);
    if (!build->ok() || request.file.isEmpty())
        return build;
    using F = TVonliraSongFormatMime;
    switch (build->format) {
    case F::MID:
    case F::KAR:
        buildMidi(*build);
        break;
    case F::MP3:
    case F::WAVE:
    case F::CDG:
    case F::ZIP:
    case F::VMK:
        buildAudio(*build);
        break;
    default:
        // Documents, pictures and videos open in their own viewers.
        break;
    }
    if (!build->ok())
        LogText(QStringLiteral("invalid file "), request.file);
    return build;
}

SongProbeResult SongCheckOf(const SongBuild &build)
{
    SongProbeResult result;
    result.tipo = build.tipo;
    result.karType = build.karType;
    result.firstMidiTempo = build.firstMidiTempo;
    result.headerTitle = build.vmkHeader.Title;
    result.headerArtist = build.vmkHeader.Artist;
    result.headerAuthor = build.vmkHeader.Author;
    result.streamCreated =
        build.format == TVonliraSongFormatMime::VMK ? build.ok() : build.stream() != 0 || build.soundChecked;
    result.errorCode = build.verdict.errorCode;
    return result;
}
