// Saving the karaoke editor's lyrics into MIDI, MP3 and WAV song files.

#include "karaoke/editor/lyrics_save.h"
#include "karaoke/textformats/id3_tag.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "midifile/midi_file.h"
#include "textformat_fixture.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

// A Standard MIDI File of the given tracks (raw event bytes, each with its
// delta times), 480 ticks per quarter.
QByteArray smf(const QList<QByteArray> &tracks, int format = 1)
{
    // Format and track count are two-byte fields whose high byte is written as zero, so the helper
    // holds for up to 255 tracks. The closing 01E0 is the 480 ticks per quarter.
    QByteArray f =
        "MThd" + be32(6) + hex("00") + char(format) + hex("00") + char(tracks.size()) + hex("01E0");
    for (const QByteArray &t : tracks)
        f += "MTrk" + be32(quint32(t.size())) + t;
    return f;
}

QByteArray meta(quint8 type, const QByteArray &data, const char *delta = "00")
{
    // The length is written as one plain byte, which is right for data of up to 127 bytes; longer
    // data would need a length of several bytes. The delta time is given as hex text, so it may
    // have more than one byte.
    return hex(delta) + char(0xFF) + char(type) + char(data.size()) + data;
}

const QByteArray kEnd = hex("00FF2F00");

// A song with old lyric and text events, a protected lyric line and a
// note at 480 ticks (500 ms at 120 bpm).
QByteArray songWithOldLyrics()
{
    // The tempo 07A120 is 500,000 microseconds per quarter, so 480 ticks last 500 ms and the
    // editor's milliseconds turn into round ticks.
    const QByteArray conductor =
        meta(0x51, hex("07A120")) + meta(0x01, "old text") + meta(0x05, "old lyric") + kEnd;
    // The length 0B counts what follows it: four bytes of hex, one length byte, the five letters
    // of "Linea" and the closing F7, 11 in all.
    const QByteArray kvaneLine = hex("00F00B") + hex("00202400") + char(4) + "Linea" + hex("F7");
    // The delta 8360 is 3 * 128 + 96 = 480 ticks. The note starts at 480 and ends at 960, and the
    // old lyric and the end of the track fall on 960 too.
    const QByteArray notes = kvaneLine + hex("8360904064") + hex("8360804040") + hex("00") + char(0xFF) +
                             char(5) + char(3) + "old" + kEnd;
    return smf({conductor, notes});
}

// The parts of an event that the tests compare. The track is left out, so a test that cares about
// tracks has to read the file again. The defaulted comparison lets whole vectors be compared at
// once.
struct SavedEvent {
    quint8 status;
    quint8 type;
    QByteArray msg;
    quint32 tick;
    bool operator==(const SavedEvent &) const = default;
};

std::vector<SavedEvent> readBack(const QString &file, int *format = nullptr)
{
    TMidiFile2 m;
    // A fatal ASSERT is possible only in functions that return void, so a failed read is recorded
    // here and the function still returns what it has.
    EXPECT_TRUE(m.ReadFromFile(file));
    if (format)
        *format = m.format();
    std::vector<SavedEvent> out;
    for (const MFile2Events &e : m.events())
        out.push_back({e.Event, e.Data1, e.Msg, e.Position});
    return out;
}

class LyricsSave : public TextFormatTest {
protected:
    // Builds a save request with the song and its marks; the other fields keep their defaults and
    // a test sets the ones it is about.
    TLyricsSaveInput input(const QString &song, std::vector<TLyricMark> lyrics,
                           std::vector<TLyricMark> chords = {}) const
    {
        TLyricsSaveInput in;
        in.songFile = song;
        in.lyrics = std::move(lyrics);
        in.chords = std::move(chords);
        return in;
    }
};

// The song's two lyric events are too few to have been shown: both give way
// to the editor's lyrics, which go to the lyric track (a tie: the lower
// one). The rest stays in its track: the text event, the tempo, the notes.
TEST_F(LyricsSave, MidiReplacesTheOldLyricsAndKeepsItsTracks)
{
    const QString song = write("song.kar", songWithOldLyrics());
    const QString target = path("out.kar");
    // The marks with empty texts, at 1,000 and 750 ms, must leave no event behind. The line break
    // has to come out as a carriage return, and the chord with a "%" in front.
    const auto in =
        input(song, {{0, "Ciao "}, {500, "\n"}, {500, "mondo"}, {1000, ""}}, {{500, "Am"}, {750, ""}});
    ASSERT_EQ(SaveMidiText(target, in), kSaveOk);

    int format = -1;
    const auto events = readBack(target, &format);
    EXPECT_EQ(format, 1);
    std::vector<SavedEvent> texts;
    int ends = 0;
    for (const SavedEvent &e : events) {
        if (e.status == 0xFF && (e.type == 0x01 || e.type == 0x05))
            texts.push_back(e);
        if (e.status == 0xFF && e.type == 0x2F)
            ++ends;
        EXPECT_NE(e.status, 0xF0) << "protected lyric message kept";
    }
    EXPECT_EQ(ends, 2); // one per track
    EXPECT_EQ(events.back().type, 0x2F);
    // At equal ticks: the kept events first, then the lyrics, then the chord.
    EXPECT_EQ(texts, (std::vector<SavedEvent>{{0xFF, 1, "old text", 0},
                                              {0xFF, 5, "Ciao ", 0},
                                              {0xFF, 5, "\r", 480},
                                              {0xFF, 5, "mondo", 480},
                                              {0xFF, 5, "%Am", 480}}));
    // The notes stay in the second track, which ends where it ended.
    TMidiFile2 saved;
    ASSERT_TRUE(saved.ReadFromFile(target));
    std::vector<quint16> noteTracks;
    for (const MFile2Events &e : saved.events())
        if ((e.Event & 0xF0) == 0x90 || (e.Event & 0xF0) == 0x80)
            noteTracks.push_back(e.Track);
    EXPECT_EQ(noteTracks, (std::vector<quint16>{1, 1}));
    // The track lasted 960 ticks before the save, so taking out the old lyric at its end must not
    // shorten it.
    EXPECT_EQ(saved.playTicks(), 960u);
}

TEST_F(LyricsSave, DamagedOrUnreadableMidiIsNotSavedOver)
{
    const QByteArray original = songWithOldLyrics();
    // The target starts as a whole song, so any write before the damage is noticed would show as
    // changed bytes.
    const QString target = write("target.mid", original);
    // A track without its end-of-track event, and one cut inside an event.
    const QByteArray noEnd = smf({meta(0x51, hex("07A120")) + hex("0090406400")}, 0);
    // The note-on has its key but no velocity, so the track ends in the middle of the event.
    const QByteArray cut = smf({meta(0x51, hex("07A120")) + hex("009040")}, 0);
    for (const QByteArray &bytes : {noEnd, cut, QByteArray("not a midi file")}) {
        const QString song = write("damaged.mid", bytes);
        EXPECT_EQ(SaveMidiText(target, input(song, {{0, "la"}})), kSaveMidiNotRead);
        EXPECT_EQ(read(target), original);
    }
}

TEST_F(LyricsSave, TextsWindows1252CannotHoldAskOnce)
{
    const QString song = write("song.mid", songWithOldLyrics());
    // The target need not be a MIDI file: the tracks are read from the song, and the target is
    // just replaced.
    const QString target = write("target.mid", "old bytes");
    int asked = 0;
    // A lyric and a chord both hold Cyrillic letters, yet one save asks one question. The euro
    // sign does exist in Windows-1252 and would not cause a question by itself.
    auto in = input(song, {{0, QString::fromUtf8("\u0436\u0438")}, {100, QString::fromUtf8("\u20ac ok")}},
                    {{0, QString::fromUtf8("\u0414o")}});
    in.askUtf8 = [&asked] {
        ++asked;
        return false;
    };
    EXPECT_EQ(SaveMidiText(target, in), kSaveDeclined);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read(target), "old bytes");

    in.askUtf8 = [&asked] {
        ++asked;
        return true;
    };
    ASSERT_EQ(SaveMidiText(target, in), kSaveOk);
    // The count goes from 1 to 2: the earlier refusal is not remembered, and each of the two saves
    // asks for itself.
    EXPECT_EQ(asked, 2);
    QList<QByteArray> lyrics;
    for (const SavedEvent &e : readBack(target))
        if (e.status == 0xFF && e.type == 5)
            lyrics.append(e.msg);
    // The answer holds for the whole file, so the text with the euro sign is written in UTF-8 as
    // well. At time 0 the chord follows the lyric.
    EXPECT_EQ(lyrics, (QList<QByteArray>{QString::fromUtf8("\u0436\u0438").toUtf8(),
                                         QString::fromUtf8("%\u0414o").toUtf8(),
                                         QString::fromUtf8("\u20ac ok").toUtf8()}));
}

TEST_F(LyricsSave, UnwritableTargetGivesMinusOneAndStaysIdentical)
{
    const QString mid = write("song.mid", songWithOldLyrics());
    const QString audio = write("song.mp3", hex("FFFB9064") + QByteArray(400, 'a'));
    // Picks the writer by the song's suffix, so that the MIDI and the audio writer go through the
    // same failures below.
    const auto save = [&](const QString &song, const QString &target) {
        const auto in = input(song, {{0, "la "}, {100, "la"}});
        return QFileInfo(song).suffix() == "mid" ? SaveMidiText(target, in) : SaveAudioText(target, in);
    };
    for (const QString &song : {mid, audio}) {
        // A read-only file (the superuser may write it anyway, so only a
        // normal user sees the refusal), and a file in a folder nobody can
        // create files in.
        if (::geteuid() != 0) {
            const QString target = write("locked." + QFileInfo(song).suffix(), "precious");
            ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser));
            EXPECT_EQ(save(song, target), kSaveFailed) << song.toStdString();
            EXPECT_EQ(read(target), "precious");
        }
        const QString proc = QStringLiteral("/proc/version");
        // The content is read before the save and again after it, because a refused write must
        // leave the file as it was.
        const QByteArray before = read(proc);
        EXPECT_EQ(save(song, proc), kSaveFailed) << song.toStdString();
        EXPECT_EQ(read(proc), before);
        EXPECT_EQ(save(song, path("no-such-folder/x." + QFileInfo(song).suffix())), kSaveFailed);
    }
}

TEST_F(LyricsSave, WriterKeepsTheTargetsPermissions)
{
    const QString song = write("song.mid", songWithOldLyrics());
    const QString target = write("shared.mid", "x");
    // Group write is among the bits because a usual umask takes it from a new file, so a save that
    // put a fresh file in place without carrying the mode over would fail here.
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::WriteGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(target, perms));
    ASSERT_EQ(SaveMidiText(target, input(song, {{0, "la"}})), kSaveOk);
    // On Unix, Qt also reports what the current user may do. Those bits were not set above, so
    // they are masked out before the comparison.
    EXPECT_EQ(QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), perms);
}

int countOf(const QByteArray &data, const QByteArray &what)
{
    int n = 0;
    // The search goes on one byte after each hit. A closing marker contains the opening one, so a
    // single pair counts as 1 for "/<VL5SYNCT>" and 2 for "<VL5SYNCT>".
    for (qsizetype i = data.indexOf(what); i >= 0; i = data.indexOf(what, i + 1))
        ++n;
    return n;
}

TEST_F(LyricsSave, Mp3SavedTwiceHasOneBlockPairAndOneTagWithItsTitle)
{
    QByteArray frames;
    // Each frame has its own fill byte, so the joined frames can be found as one run, and a lost,
    // repeated or reordered frame would break it.
    for (int i = 0; i < 4; ++i)
        frames += hex("FFFB9064") + QByteArray(100, char(i + 1));
    // The frame size 9 is the encoding byte plus the eight characters of the title; the two zero
    // bytes before them are the frame's flags and are not counted.
    const QByteArray title = "TIT2" + be32(9) + QByteArray(2, '\0') + hex("00") + "MyTitle!";
    const QByteArray id3 = "ID3" + hex("030000") + UInt32ToSyncsafe(quint32(title.size())) + title;
    const QByteArray id3v1 = "TAG" + QByteArray(125, 'v');
    const QString song = write("song.mp3", id3 + frames + id3v1);
    const auto in = input(song, {{100, "Ciao "}, {400, "a "}, {700, "\n"}, {900, "tutti"}}, {{100, "C"}});
    ASSERT_EQ(SaveAudioText(song, in), kSaveOk);
    // The song is source and target at once, so the second save meets the blocks and the tag of
    // the first and has to replace them, not add to them.
    ASSERT_EQ(SaveAudioText(song, in), kSaveOk);
    const QByteArray saved = read(song);
    // One opening and one closing marker of each block.
    EXPECT_EQ(countOf(saved, "/<VL5SYNCT>"), 1);
    EXPECT_EQ(countOf(saved, "<VL5SYNCT>"), 2);
    EXPECT_EQ(countOf(saved, "/<VL5CHORD>"), 1);
    EXPECT_EQ(countOf(saved, "<VL5CHORD>"), 2);
    EXPECT_EQ(countOf(saved, "ID3"), 1);
    EXPECT_TRUE(saved.startsWith("ID3"));
    EXPECT_EQ(countOf(saved, "SYLT"), 1);
    EXPECT_EQ(countOf(saved, "MyTitle!"), 1);
    EXPECT_TRUE(saved.endsWith(id3v1));
    // An ID3v1 tag is found at the last 128 bytes of a file, so the blocks have to go in front of
    // it.
    EXPECT_LT(saved.indexOf("/<VL5CHORD>"), saved.indexOf(id3v1));
    EXPECT_EQ(countOf(saved, frames), 1);

    // With a second track loaded the leading tag stays as it was.
    const QString plus = write("plus.mp3", id3 + frames);
    auto inPlus = input(plus, in.lyrics);
    inPlus.mp3PlusLoaded = true;
    ASSERT_EQ(SaveAudioText(plus, inPlus), kSaveOk);
    // The comparison covers the old tag and the frames together, so a tag that had grown would
    // push the audio away and fail.
    EXPECT_TRUE(read(plus).startsWith(id3 + frames));
}

TEST_F(LyricsSave, SparseLargeWavGetsTheSideFileOnly)
{
    const QString song = path("big.wav");
    {
        // The inner block closes the file before its time is read, so no buffered write can change
        // the time later.
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        ASSERT_TRUE(f.resize(150000000)); // sparse: no disk blocks behind the hole
    }
    const QDateTime before = QFileInfo(song).lastModified();
    const QString other = path("other.wav");
    ASSERT_TRUE(IsLargeWavSong(song));
    // The save reports success although the requested target is not created: the lyrics go to a
    // side file named after the song, not after the target.
    ASSERT_EQ(SaveAudioText(other, input(song, {{10, "la"}})), kSaveOk);
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(QFileInfo(song).size(), 150000000);
    EXPECT_EQ(QFileInfo(song).lastModified(), before);
    const QByteArray side = read(SyncTextSideFileName(song));
    EXPECT_TRUE(side.startsWith("\xEF\xBB\xBF<VL5SYNCT>10|la|")) << side.constData();
}

TEST_F(LyricsSave, KindsMessagesAndTheSavedModel)
{
    const QString txt = write("song.ogg", "x");
    EXPECT_EQ(SaveAudioText(path("a.ogg"), input(txt, {})), kSaveNotMp3OrWav);
    EXPECT_EQ(SaveLyricsForKind(mftPdf, path("a"), input(txt, {}), QString(), nullptr), kSaveFailed);
    EXPECT_EQ(LyricsSaveMessage(0), "Saved");
    EXPECT_EQ(LyricsSaveMessage(-3), "Errore salvataggio - codice: -3");
    // Without marks both blocks are still written, each with one empty entry at time 0.
    EXPECT_EQ(BuildVonliraSaveBlock({}, {}), "<VL5SYNCT>0||/<VL5SYNCT><VL5CHORD>0||/<VL5CHORD>");

    std::vector<TLyricMark> chords(5000, TLyricMark{5, "C"});
    TLyricsSaveInput in;
    // A chord list that is too long is cut to 4,097 entries without an error.
    EditorMarksForSave({{0, "la"}}, chords, in);
    EXPECT_EQ(in.chords.size(), 4097u);

    StoreEditorMarksInLyricModel(model, {{100, "Ciao "}, {200, "a"}, {300, "\n"}, {400, "tutti"}}, in.chords);
    EXPECT_EQ(model.AudioMarkCount, 4);
    EXPECT_EQ(lines(1), (QStringList{"Ciao a", "tutti"}));
    EXPECT_EQ(model.ChordMarkCount, 4097);
    // Storing the marks also builds the syllable table, so no separate call is needed.
    EXPECT_FALSE(model.SyllableTimes.empty());

    // A model that held another song is replaced whole: no line of it stays.
    LyricModel old;
    // AudioMarkCount is not set here, so the old content has to go whatever the count says.
    old.AudioMarks = {{50, "old"}, {60, "\nsong"}, {70, "\nthird"}};
    old.LineTexts.set(0, "old");
    old.LineTexts.set(1, "song");
    old.LineTexts.set(2, "third");
    old.ChordMarks.set(1, {60, "G"});
    StoreEditorMarksInLyricModel(old, {{100, "la"}}, {{100, "C"}});
    EXPECT_EQ(old.AudioMarks, (std::vector<AUDIO_MARK>{{100, "la"}}));
    EXPECT_EQ(lyricLines(old, 3), (QStringList{"la", "", ""}));
    EXPECT_EQ(old.ChordMarkCount, 1);
    EXPECT_EQ(old.ChordMarks[0], (AUDIO_MARK{100, "C"}));
    EXPECT_EQ(old.ChordMarks[1].pos, kUnusedChordPos);
    EXPECT_EQ(old.SyllableTimes, (std::vector<quint32>{0, 100}));
}

} // namespace
