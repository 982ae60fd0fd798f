// A song that cannot be opened never disturbs the song that plays: a broken,
// huge, empty or unknown file, a folder and a missing path, asked for through each
// way a song starts (a path, the song list, START, NEXT with a fade), leave
// the playing song as it was and give one message naming the file and what
// is wrong with it. With nothing playing, the same message and no other.

#include "player_fixture.h"

#include "audio/audio_api.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/next_song.h"
#include "engine/player/player_core.h"
#include "engine/player/playing_song.h"
#include "engine/player/song_start.h"
#include "engine/player/transport.h"
#include "karaoke/lyric_model.h"
#include "library/songlist_view.h"
#include "smf_builder.h"
#include "sparse_file.h"
#include "test_env.h"

#include <QDir>

#include <functional>

using namespace playertest;

namespace {

struct BadFile {
    const char *name;
    // Makes the file (or folder) at the path; a missing path makes nothing.
    std::function<void(const QString &)> make;
    const char *reason;
    bool hasAudioCode;
};

const BadFile kBadFiles[] = {
    {"broken.mp3", [](const QString &p) { writeFile(p, QByteArray(4000, 'x')); },
     "It is not a song this player can open.", true},
    {"broken.kar", [](const QString &p) { writeFile(p, QByteArray("MThd junk that is no MIDI file")); },
     "It is not a song this player can open.", true},
    // A sound song, then a hole up to 3 GiB: far larger than any MIDI file, so
    // refused before it is read.
    {"huge.kar",
     [](const QString &p) {
         const QByteArray song =
             smf::file(0, 480, {smf::Track().noteOn(0, 0, 60, 100).noteOff(960, 0, 60).end()});
         EXPECT_TRUE(testenv::writeSparseFile(p, song, qint64(3) << 30));
     },
     "It is not a song this player can open.", true},
    {"empty.wav", [](const QString &p) { writeFile(p, QByteArray()); }, "The file is empty.", false},
    {"folder.mp3", [](const QString &p) { QDir().mkpath(p); }, "It is a folder, not a song file.", false},
    {"gone.wav", [](const QString &) {}, "The file does not exist.", false},
    {"notes.xyz", [](const QString &p) { writeFile(p, QByteArray("plain bytes")); },
     "It is not a song this player can open.", false},
};

// How a song start is asked for.
enum class Entry { Path, ListStart, StartButton, NextWithFade };

const char *entryName(Entry e)
{
    switch (e) {
    case Entry::Path:
        return "path";
    case Entry::ListStart:
        return "list";
    case Entry::StartButton:
        return "start";
    case Entry::NextWithFade:
        return "next";
    }
    return "";
}

class SongStartRefused : public PlayerTest {
protected:
    // Plays a.wav (with an LRC side file) from a list of a.wav, the bad file
    // and c.wav; the next song announced is the bad one.
    void startGoodSong(const QString &bad)
    {
        if (good_.isEmpty()) {
            good_ = wavSong(QStringLiteral("a.wav"), 20.0);
            writeFile(songPath(QStringLiteral("a.lrc")),
                      "[00:01.00]First line of the song\r\n[00:02.50]Second line of the song\r\n");
            third_ = wavSong(QStringLiteral("c.wav"), 2.0);
        }
        setList({good_, bad, third_}, 0);
        StartSongByPath(0, QString());
        ASSERT_EQ(CurrentMedia.filename, good_);
        ASSERT_EQ(CurrentMedia.KarType, ktLRC);
        ASSERT_EQ(NextMedia.filename, bad);
        play(500);
        testenv::notifier().clear();
    }

    void ask(Entry entry, const QString &bad)
    {
        switch (entry) {
        case Entry::Path:
            StartSongByPath(0, bad);
            break;
        case Entry::ListStart:
            view_.gridShown = true;
            view_.cell = SongGridCell{1, 0, 0};
            StartSelectedSong();
            break;
        case Entry::StartButton:
            view_.gridShown = false;
            StartSelectedSong();
            break;
        case Entry::NextWithFade:
            PLAYNEXT_MODE = 2;
            NextSongWithFade();
            break;
        }
    }

    QString good_, third_;
};

TEST_F(SongStartRefused, ABadFileLeavesThePlayingSongAsItWas)
{
    for (const BadFile &f : kBadFiles) {
        for (Entry entry : {Entry::Path, Entry::ListStart, Entry::StartButton, Entry::NextWithFade}) {
            SCOPED_TRACE(std::string(f.name) + " by " + entryName(entry));
            const QString bad = songPath(QString::fromLatin1(f.name));
            f.make(bad);
            startGoodSong(bad);
            const AudioHandle stream = ActiveSongStream();
            const int slot = StageStreams().SongChannelIndex;
            const MEDIA_FILE current = CurrentMedia;
            const MEDIA_FILE next = NextMedia;
            const QString label = view_.currentLabel;
            const QString nextLabel = view_.nextLabel;
            const std::vector<AUDIO_MARK> marks = SongOnStage().lyrics().AudioMarks;
            const QString firstLine = SongOnStage().lyrics().LineTexts.at(0);
            const qint64 before = positionMs(stream);

            ask(entry, bad);

            // One message: the file by name, what is wrong, the audio code.
            const QStringList infos = testenv::notifier().infos;
            ASSERT_EQ(infos.size(), 1);
            EXPECT_TRUE(testenv::notifier().warnings.isEmpty());
            EXPECT_TRUE(infos.first().contains(QDir::toNativeSeparators(bad))) << infos.first().toStdString();
            EXPECT_TRUE(infos.first().contains(QString::fromLatin1(f.reason))) << infos.first().toStdString();
            EXPECT_EQ(infos.first().contains(QStringLiteral("Audio error code:")), f.hasAudioCode)
                << infos.first().toStdString();

            // The song plays on, untouched.
            EXPECT_EQ(ActiveSongStream(), stream);
            EXPECT_EQ(StageStreams().SongChannelIndex, slot);
            EXPECT_EQ(CurrentMedia.filename, current.filename);
            EXPECT_EQ(CurrentMedia.title, current.title);
            EXPECT_EQ(CurrentMedia.tipo, current.tipo);
            EXPECT_EQ(CurrentMedia.KarType, ktLRC);
            EXPECT_EQ(NextMedia.filename, next.filename);
            EXPECT_EQ(view_.currentLabel, label);
            EXPECT_EQ(view_.nextLabel, nextLabel);
            EXPECT_EQ(SongOnStage().lyrics().AudioMarks.size(), marks.size());
            EXPECT_EQ(SongOnStage().lyrics().LineTexts.at(0), firstLine);
            EXPECT_FALSE(audio::channelIsSliding(stream, audio::AttribVolume));
            play(300);
            EXPECT_EQ(audio::channelIsActive(stream), audio::StatePlaying);
            EXPECT_GE(positionMs(stream), before + 250);
            EXPECT_EQ(testenv::notifier().infos.size(), 1);

            StopSong();
            QDir(bad).removeRecursively();
            QFile::remove(bad);
        }
    }
}

TEST_F(SongStartRefused, AGoodFileStillReplacesThePlayingSong)
{
    const QString bad = songPath(QStringLiteral("broken.mp3"));
    writeFile(bad, QByteArray(4000, 'x'));
    startGoodSong(bad);
    const AudioHandle old = ActiveSongStream();
    StartSongByPath(0, bad);
    ASSERT_EQ(ActiveSongStream(), old);

    const QString other = wavSong(QStringLiteral("other.wav"), 5.0);
    StartSongByPath(0, other);
    EXPECT_NE(ActiveSongStream(), old);
    EXPECT_EQ(CurrentMedia.filename, other);
    EXPECT_EQ(view_.currentLabel, QStringLiteral("other"));
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    EXPECT_EQ(testenv::notifier().infos.size(), 1); // only the broken file's
}

// With nothing playing the start goes on as it always did, and its only
// message is the one that names the file.
TEST_F(SongStartRefused, WithNothingPlayingTheFileIsStillNamed)
{
    for (const BadFile &f : kBadFiles) {
        SCOPED_TRACE(f.name);
        const QString bad = songPath(QString::fromLatin1(f.name));
        f.make(bad);
        testenv::notifier().clear();
        StartSongByPath(0, bad);
        ASSERT_EQ(testenv::notifier().infos.size(), 1);
        EXPECT_TRUE(testenv::notifier().warnings.isEmpty());
        EXPECT_TRUE(testenv::notifier().infos.first().contains(QDir::toNativeSeparators(bad)));
        EXPECT_TRUE(testenv::notifier().infos.first().contains(QString::fromLatin1(f.reason)));
        EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StateStopped);
    }
}

// What the check finds, file by file; online videos and documents are not
// opened as streams.
TEST_F(SongStartRefused, TheCheckNamesWhatIsWrong)
{
    struct Case {
        QString file;
        SongFileProblem problem;
        TMediaFileType kind = mftnone;
    };
    const QString pdf = songPath(QStringLiteral("book.pdf"));
    writeFile(pdf, QByteArray());
    const QString good = wavSong(QStringLiteral("fine.wav"), 0.5);
    const QString zip = songPath(QStringLiteral("nothing.zip"));
    writeFile(zip, QByteArray(100, 'z'));
    const Case cases[] = {
        {good, SongFileProblem::None},
        {pdf, SongFileProblem::None},
        {QString(), SongFileProblem::None},
        {QStringLiteral("dQw4w9WgXcQ"), SongFileProblem::None, mftYTBS},
        {songPath(QStringLiteral("missing.pdf")), SongFileProblem::Missing},
        {zip, SongFileProblem::NotPlayable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const SongFileVerdict v = InspectSongFile(c.file, c.kind);
        EXPECT_EQ(v.problem, c.problem);
        if (c.file == zip) {
            EXPECT_EQ(v.errorCode, 0); // a zip without its MP3 never reached the audio layer
        }
    }
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    EXPECT_TRUE(SongFileProblemText(good, InspectSongFile(good)).isEmpty());
}

} // namespace

// Restarting the playing song (START with the next song set to STOP) checks
// the song's own file, whose name the check must not lose on the way.
TEST_F(SongStartRefused, ThePlayingSongsOwnFileIsPlayable)
{
    startGoodSong(songPath(QStringLiteral("unused.mp3")));
    EXPECT_EQ(InspectSongFile(CurrentMedia.filename, CurrentMedia.tipo).problem, SongFileProblem::None);
    EXPECT_TRUE(CheckSongFile(CurrentMedia.filename).streamCreated);
    EXPECT_EQ(CurrentMedia.filename, good_);

    NextIsStop = true;
    view_.gridShown = false;
    StartSelectedSong();
    EXPECT_EQ(CurrentMedia.filename, good_);
    EXPECT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}
