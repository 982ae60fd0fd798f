#include "engine/player/playing_song.h"

#include "chords/chord_marks.h"
#include "common/paths.h"
#include "common/ui_thread.h"

#include <utility>

LyricModel &PlayingSong::editLyrics()
{
    VONLIRA_ASSERT_UI_THREAD();
    return lyrics_;
}

void PlayingSong::showLyrics(LyricModel &model)
{
    VONLIRA_ASSERT_UI_THREAD();
    std::swap(lyrics_, model);
    resetCursor();
}

void PlayingSong::clearLyrics()
{
    VONLIRA_ASSERT_UI_THREAD();
    ResetLyricModel(lyrics_);
    resetCursor();
}

void PlayingSong::resetCursor()
{
    ++cursorResets_;
    ShownChordIndex = -1;
}

void PlayingSong::resetProgress()
{
    ++progressResets_;
    ShownChordIndex = -1;
}

PlayingSong &SongOnStage()
{
    static PlayingSong stage;
    return stage;
}

QString LoadedVmkFolder()
{
    return VmkWorkFolder(StageStreams().SongChannelIndex);
}

LyricCursor &StageLyricCursor::get()
{
    const PlayingSong &stage = SongOnStage();
    if (cursorResets_ != stage.cursorResets()) {
        cursor_ = LyricCursor();
        cursorResets_ = stage.cursorResets();
        progressResets_ = stage.progressResets();
    } else if (progressResets_ != stage.progressResets()) {
        cursor_.SyllableCursor = 0;
        cursor_.ChordCursor = 0;
        progressResets_ = stage.progressResets();
    }
    return cursor_;
}
