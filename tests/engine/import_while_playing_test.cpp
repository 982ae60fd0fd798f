// Media import through the engine's check-only song start: importing while
// a KAR plays leaves its stream, position, lyrics and events as they were;
// titles and tempos come from the files the engine opens; files the engine
// cannot open fail.

#include "player_fixture.h"

#include "audio/midi/midi_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "karaoke/lyric_model.h"
#include "library/generic_track_names.h"
#include "library/media_import.h"
#include "library/song_cache.h"
#include "library/song_database.h"

#include "smf_builder.h"

#include <QSqlQuery>

using namespace playertest;

namespace {

constexpr quint32 kPpq = 480;

// A MIDI file without lyric events whose sequence name is `name`; with a
// first tempo of 0 the next tempo follows one tick later.
QByteArray namedMidi(const QByteArray &name, quint32 tempo)
{
    smf::Track t;
    t.tempo(0, tempo);
    if (tempo == 0)
        t.tempo(1, 500000);
    t.meta(0, 0x03, name).noteOn(0, 0, 60, 90).noteOff(kPpq, 0, 60).end();
    return smf::file(0, kPpq, {t});
}

// Protected lyrics found in every MIDI file: its karaoke text then comes
// from system-exclusive events.
class FakeProtectedLyrics : public ProtectedLyricsLoader {
public:
    bool loadLyrics(const QString &, LyricModel &) override { return false; }
    bool loadChords(const QString &, LyricModel &) override { return false; }
    int midiLyricCount(const QString &, LyricModel *model, bool *) override
    {
        builds += model ? 1 : 0;
        return 20;
    }
    int builds = 0;
};

class ImportThroughEngine : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        ASSERT_TRUE(init_database(true));
        InitGenericTrackNames();
        // What the program installs at start.
        SetSongProbe(CheckSongFile);
    }
    void TearDown() override
    {
        if (SongCache && SongCache->importActive())
            SongCache->AbortImport();
        SetSongProbe(nullptr);
        SetProtectedLyricsLoader(nullptr);
        CloseDatabaseAndCache();
        PlayerTest::TearDown();
    }
    QString song(const QString &name, const QByteArray &bytes)
    {
        const QString path = songPath(name);
        writeFile(path, bytes);
        return path;
    }
    static QStringList row(const QString &path)
    {
        QSqlQuery q(SongDb());
        q.prepare(QStringLiteral("SELECT TITLE, MIME, KARAOKE, TEMPO_OLD FROM SONGS WHERE FILENAME = ?"));
        q.addBindValue(path);
        if (!q.exec() || !q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    }
    static int rows() { return SongCache ? SongCache->songs(0).size() : -1; }
};

struct PlayingState {
    QString file;
    TMediaFileType tipo;
    TKarType karType;
    AudioHandle stream;
    int state;
    qint64 positionMs;
    int line;
    QString sung;
    std::vector<QString> lines;
    std::vector<AUDIO_MARK> marks;
    int markCount;
    qint64 tempo;
    qint64 transpose;

    bool operator==(const PlayingState &) const = default;
};

// The sung position is the one a main timer following the stage holds.
PlayingState playingState(qint64 positionMs, StageLyricCursor &cursor)
{
    const AudioHandle h = ActiveSongStream();
    const LyricModel &lyrics = SongOnStage().lyrics();
    PlayingState s{CurrentMedia.filename,
                   CurrentMedia.tipo,
                   CurrentMedia.KarType,
                   h,
                   audio::channelIsActive(h),
                   positionMs,
                   cursor.get().CurrentLine,
                   cursor.get().SungText,
                   {lyrics.LineTexts.begin(), lyrics.LineTexts.end()},
                   lyrics.AudioMarks,
                   lyrics.AudioMarkCount,
                   audio::midiStreamGetEvent(h, 0, audio::MidiEventTempo),
                   audio::midiStreamGetEvent(h, 0, audio::MidiEventTranspose)};
    return s;
}

TEST_F(ImportThroughEngine, ImportingWhileAKarPlaysLeavesItAsItWas)
{
    const QString playing = song(QStringLiteral("playing.kar"), quarterKar(16));
    const QString next = wavSong(QStringLiteral("next.wav"), 1.0);
    setList({playing, next}, 0);
    StartSongByPath(0, QString());
    const AudioHandle h = ActiveSongStream();
    ASSERT_NE(h, 0u);
    ASSERT_EQ(CurrentMedia.KarType, ktLyrics);
    play(1500);
    StageLyricCursor cursor;
    // As the main timer does.
    SungTextAt(SongOnStage().lyrics(), static_cast<quint32>(positionMs(h)), cursor.get());
    const PlayingState before = playingState(positionMs(h), cursor);
    ASSERT_FALSE(before.sung.isEmpty());

    const QStringList files = {
        song(QStringLiteral("other.kar"), quarterKar(16, 600000)),
        song(QStringLiteral("plain.mid"), namedMidi("Piano", 400000)),
        wavSong(QStringLiteral("take.wav"), 0.5),
        song(QStringLiteral("notes.txt"), "words"),
    };
    ASSERT_GE(SongCache->StartImport(true), 0);
    for (const QString &f : files)
        EXPECT_EQ(ImportSongFile(f, 3), kImportDone) << f.toStdString();
    ASSERT_TRUE(SongCache->EndImport(false, false));
    EXPECT_EQ(rows(), 4);

    // Nothing rendered in between: the song stands exactly where it stood.
    EXPECT_EQ(playingState(positionMs(h), cursor), before);

    // It plays on from there, its lyrics following, and its end is reported.
    play(1000);
    EXPECT_NEAR(positionMs(h) - before.positionMs, 1000, 15);
    EXPECT_GE(cursor.get().CurrentLine, before.line);
    play(10000);
    EXPECT_TRUE(EndOfSongPending);
    EXPECT_EQ(CurrentMedia.filename, next);

    EXPECT_EQ(row(files[0]), QStringList({"other", "KAR", "Y", "100"}));
    EXPECT_EQ(row(files[1]), QStringList({"plain", "MID", "N", "150"}));
    EXPECT_EQ(row(files[2]), QStringList({"take", "WAV", "N", "100"}));
    EXPECT_EQ(row(files[3]), QStringList({"notes", "TXT", "N", "0"}));
}

TEST_F(ImportThroughEngine, SysexKaraokeTitleFallsBackToTheFileName)
{
    FakeProtectedLyrics loader;
    SetProtectedLyricsLoader(&loader);
    const QString soft = song(QStringLiteral("Nel blu dipinto.mid"), namedMidi("SOFT KARAOKE", 750000));
    const QString named = song(QStringLiteral("named.mid"), namedMidi("Vecchio frack", 0));
    ASSERT_GE(SongCache->StartImport(false), 0);
    EXPECT_EQ(ImportSongFile(soft, 1), kImportDone);
    EXPECT_EQ(ImportSongFile(named, 1), kImportDone);
    ASSERT_TRUE(SongCache->EndImport(false, true));
    EXPECT_EQ(row(soft), QStringList({"Nel blu dipinto", "MID", "Y", "80"}));
    // Tempo 0 in the file reads as 120 bpm.
    EXPECT_EQ(row(named), QStringList({"Vecchio frack", "MID", "Y", "120"}));
    EXPECT_EQ(loader.builds, 0); // the check never fills the lyric model

    // Without protected lyrics: no karaoke, the title from the file's name and
    // the stream's first tempo, 0 again reading as 120 bpm.
    SetProtectedLyricsLoader(nullptr);
    const QString plain = song(QStringLiteral("plain.mid"), namedMidi("Vecchio frack", 0));
    ASSERT_GE(SongCache->StartImport(false), 0);
    EXPECT_EQ(ImportSongFile(plain, 1), kImportDone);
    ASSERT_TRUE(SongCache->EndImport(false, true));
    EXPECT_EQ(row(plain), QStringList({"plain", "MID", "N", "120"}));
}

TEST_F(ImportThroughEngine, FilesTheEngineCannotOpenFailAndDuplicatesAreSkipped)
{
    const QString good = song(QStringLiteral("good.kar"), quarterKar(4));
    const QString damaged[] = {
        song(QStringLiteral("broken.mid"), QByteArray("MThd this is no MIDI file")),
        song(QStringLiteral("broken.mp3"), QByteArray(4096, '\x5A')),
        song(QStringLiteral("broken.wav"), QByteArray("RIFF\x10\x00\x00\x00WAVEjunk", 16)),
        song(QStringLiteral("broken.zip"), QByteArray("PK\x03\x04 not a zip", 15)),
        song(QStringLiteral("broken.vmk"), QByteArray("no package")),
        songPath(QStringLiteral("missing.kar")),
    };
    ASSERT_GE(SongCache->StartImport(false), 0);
    EXPECT_EQ(ImportSongFile(good, 1), kImportDone);
    for (const QString &f : damaged)
        EXPECT_EQ(ImportSongFile(f, 1), kImportFailed) << f.toStdString();
    ASSERT_TRUE(SongCache->EndImport(false, false));
    EXPECT_EQ(rows(), 1);

    ASSERT_GE(SongCache->StartImport(true), 0);
    EXPECT_EQ(ImportSongFile(good, 2), kImportDuplicate);
    ASSERT_TRUE(SongCache->EndImport(false, false));
    EXPECT_EQ(rows(), 1);
}

} // namespace
