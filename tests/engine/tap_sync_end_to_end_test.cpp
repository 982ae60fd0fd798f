// Tap synchronisation through the real engine on the "No sound" device: the
// taps read the playing position, become the editor's block times, and the
// copy saved under a new name starts with those lyrics.

#include "player_fixture.h"

#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_replace.h"
#include "engine/player/song_start.h"
#include "karaoke/editor/editor_document.h"
#include "karaoke/editor/lyrics_save.h"
#include "karaoke/editor/tap_sync.h"
#include "karaoke/lyric_model.h"

#include <cstdlib>

using namespace playertest;

namespace {

class TapSyncEndToEnd : public PlayerTest {};

TEST_F(TapSyncEndToEnd, TappedPositionsAreSavedAndLoadedBack)
{
    const QString song = songPath(QStringLiteral("song.kar"));
    writeFile(song, quarterKar(16));
    setList({song}, 0);
    StartSongByPath(0, QString());
    ASSERT_EQ(CurrentMedia.tipo, mftMidi);
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);

    TKaraokeEditorDoc doc;
    std::vector<TLyricMark> chords;
    doc.LoadData(SongOnStage().lyrics().AudioMarks, chords, SongSeconds);

    // Twelve words on two lines (the MIDI reader wants more than ten lyric
    // events before it calls a file karaoke).
    const QStringList memo{QStringLiteral("uno due tre quattro cinque sei"),
                           QStringLiteral("sette otto nove dieci undici dodici")};
    TTapSyncRecorder rec;
    rec.Prepare(false, false);
    rec.SetBlocks(BuildSyncBlocks(memo, TSyncCutMode::Word, false, false));
    ASSERT_EQ(rec.Blocks().size(), 13u);
    ASSERT_TRUE(rec.Arm());
    std::vector<quint32> taps;
    while (!rec.Completed()) {
        play(170);
        const qint64 at = positionMs(h);
        ASSERT_GT(at, 0);
        taps.push_back(static_cast<quint32>(at));
        rec.Tap(taps.back());
    }
    ASSERT_EQ(taps.size(), 12u);
    ASSERT_TRUE(rec.EndSync(doc));

    std::vector<TLyricMark> lyrics, chordMarks;
    doc.ToMarks(lyrics, chordMarks, doc.EditorLengthMs());
    ASSERT_EQ(lyrics.size(), 13u);
    EXPECT_EQ(lyrics[0], (TLyricMark{taps[0], "uno "}));
    EXPECT_EQ(lyrics[5], (TLyricMark{taps[5], "sei"}));
    EXPECT_EQ(lyrics[6], (TLyricMark{taps[5], "\n"}));
    EXPECT_EQ(lyrics[12], (TLyricMark{taps[11], "dodici"}));

    TLyricsSaveInput in;
    in.songFile = CurrentMedia.filename;
    EditorMarksForSave(lyrics, chordMarks, in);
    StoreEditorMarksInLyricModel(SongOnStage().editLyrics(), in.lyrics, in.chords);
    const QString copy = songPath(QStringLiteral("copy.kar"));
    ASSERT_EQ(SaveLyricsForKind(CurrentMedia.tipo, copy, in, QString(), nullptr), kSaveOk);

    setList({copy}, 0);
    StartSongByPath(0, QString());
    ASSERT_EQ(CurrentMedia.filename, copy);
    EXPECT_EQ(CurrentMedia.KarType, ktLyrics);
    QStringList texts;
    std::vector<quint32> times;
    for (const AUDIO_MARK &m : SongOnStage().lyrics().AudioMarks) {
        if (m.text.trimmed().isEmpty())
            continue;
        texts << m.text.trimmed();
        times.push_back(m.pos);
    }
    ASSERT_EQ(texts, (memo.join(u' ').split(u' ')));
    for (size_t i = 0; i < taps.size(); ++i)
        EXPECT_LE(std::abs(static_cast<int>(times[i]) - static_cast<int>(taps[i])), 2) << i;
}

// While the karaoke editor packs a song, starts are held: a start asked for
// is ignored (the song that plays stays), a replacing start is refused; the
// holds count, and the start works again once the last is released.
TEST_F(TapSyncEndToEnd, SongStartsWaitWhileHeld)
{
    const QString first = songPath(QStringLiteral("first.kar"));
    const QString second = songPath(QStringLiteral("second.kar"));
    writeFile(first, quarterKar(16));
    writeFile(second, quarterKar(16));
    setList({first, second}, 0);
    StartSongByPath(0, QString());
    ASSERT_EQ(CurrentMedia.filename, first);

    HoldSongStarts(true);
    HoldSongStarts(true);
    EXPECT_TRUE(SongStartsHeld());
    StartSongByPath(0, second);
    EXPECT_EQ(CurrentMedia.filename, first);
    bool started = false;
    ReplacePlayingSong(second, mftnone, [&] { started = true; });
    EXPECT_FALSE(started);
    HoldSongStarts(false);
    StartSongByPath(0, second);
    EXPECT_EQ(CurrentMedia.filename, first);
    HoldSongStarts(false);
    HoldSongStarts(false); // one release too many changes nothing
    EXPECT_FALSE(SongStartsHeld());
    ReplacePlayingSong(second, mftnone, [&] { started = true; });
    EXPECT_TRUE(started);
    StartSongByPath(0, second);
    EXPECT_EQ(CurrentMedia.filename, second);
}

} // namespace
