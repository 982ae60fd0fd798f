// The check of a song file: a build of its own, thrown away, so the
// playing song, its streams, CurrentMedia and the lyrics on stage are left
// exactly as they were.

#include "common/log.h"
#include "common/texts.h"
#include "engine/player/song_build.h"
#include "engine/player/song_start.h"
#include "library/media_import.h"
#include "library/song_format.h"

#include <QDir>

// The default request is a check whose kind is left to the file's name. The build is a temporary
// that lives until the return statement ends, so its result is taken before its streams and
// unpacked files go with it.
SongProbeResult CheckSongFile(const QString &path)
{
    SongBuildRequest request;
    request.file = path;
    return SongCheckOf(*BuildSong(request));
}

SongFileVerdict InspectSongFile(const QString &path, TMediaFileType kind, bool openStream)
{
    SongBuildRequest request;
    request.file = path;
    request.kind = kind;
    // Only the disk is looked at here, so a file that passes can still turn out not to be playable
    // when it is built.
    if (!openStream)
        return InspectSongFileOnDisk(request);
    return BuildSong(request)->verdict;
}

// Gives the problem as lines of text: a heading, the path with native separators and the reason. A
// verdict without a problem gives an empty string.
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
    // Code 0 means there is none to show; a code of 41 adds a fourth line ending in 41.
    if (verdict.errorCode != 0)
        text += QLatin1Char('\n') + LngText("LngAudioErrorCode", "Audio error code:") + QLatin1Char(' ') +
                QString::number(verdict.errorCode);
    return text;
}
