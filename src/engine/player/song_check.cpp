// The check-only song start (imports, the multitrack tool, every start that
// would replace the playing song): opens a file on a stream of its own and
// detects its lyric source. The playing song, its streams, CurrentMedia and
// the lyric model are left exactly as they were.

#include "audio/audio_api.h"
#include "chords/chord_marks.h"
#include "common/atomic_write.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/texts.h"
#include "engine/mixer/midi_mixer.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"
#include "engine/player/audio_lyric_sources.h"
#include "engine/player/song_start.h"
#include "engine/player/song_start_internal.h"
#include "karaoke/lyric_model.h"
#include "library/media_import.h"
#include "library/song_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <vector>

namespace {

// A ZIP song's MP3 (and CD+G) written to files of the check's own, so that
// the files of the song that plays stay untouched. The MP3's path, or ""
// when the zip holds no MP3 member.
QString checkZipSong(const QString &zipFile)
{
    QStringList members;
    if (!ListZipMembers(zipFile, members))
        return QString();
    const QString base = TempFolderSlash + QStringLiteral("check_zip.");
    QFile::remove(base + QStringLiteral("mp3"));
    QFile::remove(base + QStringLiteral("cdg"));
    auto extract = [&](const QString &suffix) {
        for (const QString &name : members) {
            if (!name.toUpper().endsWith(suffix.toUpper()))
                continue;
            QByteArray data;
            const QString target = base + suffix;
            if (ReadZipMember(zipFile, QString(), name, std::numeric_limits<qint32>::max(), data) &&
                WriteFileAtomic(target, data))
                return target;
            return QString();
        }
        return QString();
    };
    const QString mp3 = extract(QStringLiteral("mp3"));
    if (!mp3.isEmpty())
        extract(QStringLiteral("cdg"));
    return mp3;
}

} // namespace

SongCheckResult CheckSongFile(const QString &requested)
{
    // A copy: the caller's string may be CurrentMedia's own name, which the
    // check clears while it works.
    const QString path = requested;
    SongCheckResult result;
    using F = TVonliraSongFormatMime;
    const F format = GetSongFormatMime(path);
    AudioHandle stream = 0;
    switch (format) {
    case F::MID:
    case F::KAR:
        result.tipo = mftMidi;
        stream = CheckMidiFile(path, result.karType);
        if (stream) {
            // A tempo of 0 cannot be played: it counts as the default 120 bpm.
            const quint32 tempo = GetFirstMidiTempo(stream);
            result.firstMidiTempo = tempo > 0 ? tempo : 500000;
        }
        break;
    case F::MP3:
    case F::WAVE:
    case F::CDG:
    case F::ZIP: {
        result.tipo = mftAudio;
        QString file = path;
        if (format == F::ZIP)
            file = checkZipSong(path);
        stream = file.isEmpty() ? 0 : OpenAudioSongStream(file);
        if (stream) {
            LyricModel lyrics;
            result.karType = LoadAudioLyrics(SongTextFiles{path, file, format == F::WAVE, false, QString()}, lyrics);
        }
        break;
    }
    case F::VMK: {
        // Read from the archive: the working folder belongs to the song that plays.
        result.tipo = mftVMK;
        VMK_HEADER header;
        if (ReadVmkHeader(path, header)) {
            result.streamCreated = true;
            result.karType = header.HasSyncLyrics ? ktVL5Tag : ktNoKar;
            result.vmkTitle = header.Title;
            result.vmkArtist = header.Artist;
            result.vmkAuthor = header.Author;
        }
        break;
    }
    default:
        result.tipo = MediaFileTypeOf(format);
        break;
    }
    if (format != F::VMK)
        result.streamCreated = stream != 0;
    result.errorCode = stream ? 0 : audio::errorCode();
    if (!stream && format != F::VMK)
        LogText(QStringLiteral("invalid file "), path);
    audio::streamFree(stream);
    return result;
}

SongFileVerdict InspectSongFile(const QString &path, TMediaFileType kind, bool openStream)
{
    SongFileVerdict verdict;
    // An online video's name is a video code, not a file.
    if (path.isEmpty() || kind == mftYTBS || kind == mftYTBC)
        return verdict;
    const QFileInfo info(path);
    if (info.isDir()) {
        verdict.problem = SongFileProblem::Folder;
        return verdict;
    }
    if (!info.exists()) {
        verdict.problem = SongFileProblem::Missing;
        return verdict;
    }
    if (!info.isFile()) {
        // A device, a pipe or a socket: nothing a song is stored in.
        verdict.problem = SongFileProblem::NotPlayable;
        return verdict;
    }
    if (!info.isReadable()) {
        verdict.problem = SongFileProblem::Unreadable;
        return verdict;
    }
    using F = TVonliraSongFormatMime;
    const F format = GetSongFormatMime(path);
    switch (format) {
    case F::MID:
    case F::KAR:
    case F::MP3:
    case F::WAVE:
    case F::CDG:
    case F::ZIP:
    case F::VMK: {
        if (info.size() == 0) {
            verdict.problem = SongFileProblem::Empty;
            return verdict;
        }
        if (!openStream)
            return verdict;
        const SongCheckResult check = CheckSongFile(path);
        if (!check.streamCreated) {
            verdict.problem = SongFileProblem::NotPlayable;
            // A zip without its MP3 or a package without its header never
            // reached the audio layer: its code would be stale.
            if (format != F::ZIP && format != F::VMK)
                verdict.errorCode = check.errorCode;
        }
        return verdict;
    }
    case F::NONE:
        // No kind the song start can play.
        verdict.problem = SongFileProblem::NotPlayable;
        return verdict;
    default:
        // Documents, pictures and videos open in their own viewers.
        return verdict;
    }
}

QString SongFileProblemText(const QString &path, const SongFileVerdict &verdict)
{
    QString reason;
    switch (verdict.problem) {
    case SongFileProblem::None:
        return QString();
    case SongFileProblem::Missing:
        reason = LngText("LngSongFileMissing", "The file does not exist.");
        break;
    case SongFileProblem::Folder:
        reason = LngText("LngSongFileIsFolder", "It is a folder, not a song file.");
        break;
    case SongFileProblem::Unreadable:
        reason = LngText("LngSongFileUnreadable", "The file cannot be read.");
        break;
    case SongFileProblem::Empty:
        reason = LngText("LngSongFileEmpty", "The file is empty.");
        break;
    case SongFileProblem::NotPlayable:
        reason = LngText("LngSongFileNotPlayable", "It is not a song this player can open.");
        break;
    }
    QString text = LngText("LngSongCannotOpen", "This song cannot be opened:") + QLatin1Char('\n') +
                   QDir::toNativeSeparators(path) + QLatin1Char('\n') + reason;
    if (verdict.errorCode != 0)
        text += QLatin1Char('\n') + LngText("LngAudioErrorCode", "Audio error code:") + QLatin1Char(' ') +
                QString::number(verdict.errorCode);
    return text;
}

SongProbeResult ProbeSongForImport(const QString &path)
{
    const SongCheckResult check = CheckSongFile(path);
    SongProbeResult r;
    r.streamCreated = check.streamCreated;
    r.karType = check.karType;
    r.firstMidiTempo = check.firstMidiTempo;
    r.headerTitle = check.vmkTitle;
    r.headerArtist = check.vmkArtist;
    r.headerAuthor = check.vmkAuthor;
    return r;
}
