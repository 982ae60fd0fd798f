// The karaoke editor's MIDI save rewrites only the lyrics and chords it
// owns: a file saved with the lyrics it showed reads back with the same
// lyric model, the same "@" information and every other event as it was.

#include "karaoke/editor/lyrics_save.h"
#include "karaoke/midi_lyric_builder.h"
#include "midifile/midi_marks.h"
#include "smf_builder.h"
#include "test_env.h"
#include "textformat_fixture.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using smf::Track;

// 500 PPQ at 500,000 us per quarter: one tick is one millisecond.
Track conductor()
{
    return Track()
        .tempo(0, 500000)
        .meta(0, 0x02, "(c) Somebody")
        .meta(0, 0x03, "Song")
        .rawBytes(0, QByteArray::fromHex("F0057E7F0901F7"))
        .meta(0, 0x7F, QByteArray::fromHex("000041"));
}

// n lines "/<prefix><i> " and a second syllable, as lyric or text events,
// from `from` ms, with notes between them.
Track lineTrack(Track t, int n, const QByteArray &prefix, bool lyric, quint32 from)
{
    quint32 at = 0;
    for (int i = 0; i < n; ++i) {
        const quint32 start = from + quint32(1000 * i);
        const QByteArray first = "/" + prefix + QByteArray::number(i) + " ";
        lyric ? t.lyric(start - at, first) : t.text(start - at, first);
        t.noteOn(0, 0, 60 + i % 12, 90);
        lyric ? t.lyric(400, "la") : t.text(400, "la");
        t.noteOff(100, 0, 60 + i % 12);
        at = start + 500;
    }
    return t;
}

struct Info {
    int track;
    quint32 tick;
    QString text;
    bool operator==(const Info &) const = default;
};

// The "@" information of a file, decoded.
std::vector<Info> informationOf(const TMidiMarks &marks)
{
    std::vector<Info> out;
    for (TMidiMarkType type : {mmLyric, mmText})
        for (const TMidiMark &m : marks.marks(type))
            if (m.text.startsWith('@'))
                out.push_back({m.track, m.tick, m.text});
    return out;
}

// Every event but the lyric and text events of the lyric track and the "@"
// lines (compared decoded), with its track; the ends of the tracks too.
std::vector<MFile2Events> otherEventsOf(const TMidiFile2 &file, int lyricTrack)
{
    std::vector<MFile2Events> out;
    for (const MFile2Events &e : file.events()) {
        const bool text = e.Event == 0xFF && (e.Data1 == 0x01 || e.Data1 == 0x05);
        if (text && (e.Track == lyricTrack || e.Msg.startsWith('@')))
            continue;
        out.push_back(e);
    }
    return out;
}

struct Read {
    TMidiFile2 file;
    LyricModel model;
    MidiLyricSources sources;
    TKarType kind = ktNoKar;
};

void readSong(const QString &fileName, Read &r)
{
    ASSERT_TRUE(r.file.ReadFromFile(fileName)) << fileName.toStdString();
    r.kind = BuildMidiLyrics(r.model, TMidiMarks(r.file), nullptr, &r.sources);
}

// The syllable times without repeats (a line break saved as an event of
// its own repeats the time of the syllable before it) and without the
// unused entries after the last one (the table has one per event).
std::vector<quint32> distinctTimes(std::vector<quint32> times)
{
    times.erase(std::unique(times.begin(), times.end()), times.end());
    while (times.size() > 1 && times.back() == 0)
        times.pop_back();
    return times;
}

class MidiLyricsSave : public TextFormatTest {
protected:
    // Saves the lyrics and chords the song showed under a new name and
    // checks what reads back.
    void roundTrip(const QString &song, const std::string &name, bool exactTimes = true)
    {
        Read before;
        readSong(song, before);
        ASSERT_NE(before.kind, ktNoKar) << name;
        TLyricsSaveInput in;
        in.songFile = song;
        in.lyrics.assign(before.model.AudioMarks.begin(),
                         before.model.AudioMarks.begin() + before.model.AudioMarkCount);
        for (int i = 0; i < before.model.ChordMarkCount; ++i)
            in.chords.push_back(before.model.ChordMarks[i]);
        const QString target = path("saved-" + QFileInfo(song).fileName());
        ASSERT_EQ(SaveMidiText(target, in), kSaveOk) << name;

        Read after;
        readSong(target, after);
        EXPECT_EQ(after.sources.track, before.sources.track) << name;
        EXPECT_EQ(lyricLines(after.model, 200), lyricLines(before.model, 200)) << name;
        ASSERT_EQ(after.model.AudioMarkCount, before.model.AudioMarkCount) << name;
        ASSERT_EQ(after.model.ChordMarkCount, before.model.ChordMarkCount) << name;
        for (int i = 0; i < before.model.AudioMarkCount; ++i) {
            const AUDIO_MARK &a = after.model.AudioMarks[size_t(i)];
            const AUDIO_MARK &b = before.model.AudioMarks[size_t(i)];
            EXPECT_EQ(a.text, b.text) << name << " mark " << i;
            // A tempo map turns milliseconds into ticks and back within one.
            EXPECT_NEAR(double(a.pos), double(b.pos), exactTimes ? 0 : 1) << name << " mark " << i;
        }
        for (int i = 0; i < before.model.ChordMarkCount; ++i) {
            EXPECT_EQ(after.model.ChordMarks[i].text, before.model.ChordMarks[i].text) << name;
            EXPECT_NEAR(double(after.model.ChordMarks[i].pos), double(before.model.ChordMarks[i].pos),
                        exactTimes ? 0 : 1)
                << name;
        }
        if (exactTimes) {
            EXPECT_EQ(distinctTimes(after.model.SyllableTimes), distinctTimes(before.model.SyllableTimes))
                << name;
        }
        EXPECT_EQ(informationOf(TMidiMarks(after.file)), informationOf(TMidiMarks(before.file))) << name;
        EXPECT_EQ(otherEventsOf(after.file, after.sources.track),
                  otherEventsOf(before.file, before.sources.track))
            << name;
        EXPECT_EQ(after.file.tracks().size(), before.file.tracks().size()) << name;
    }
};

TEST_F(MidiLyricsSave, SavedFilesReadBackTheSame)
{
    const QByteArray cancion = QString::fromUtf8("@TCanci\u00f3n").toUtf8();
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"one track",
         smf::file(0, 500,
                   {lineTrack(conductor().text(0, "@KMIDI KARAOKE FILE").text(0, "@TTitle").lyric(0, "%C"),
                              12, "l", true, 1000)
                        .lyric(10, "%G")
                        .end(300)})},
        {"a duet, credits and information in other tracks",
         smf::file(1, 500,
                   {conductor().text(0, "@LENGL").text(0, "@TDuet").end(),
                    lineTrack(Track().meta(0, 0x03, "Her").lyric(0, "%Am"), 14, "her", true, 1000).end(),
                    lineTrack(Track().meta(0, 0x03, "Him").lyric(0, "%G"), 12, "him", true, 1500).end(50),
                    Track().text(0, "By Artist").text(0, "Generated by Program").end()})},
        {"lyrics in text events, UTF-8 information",
         smf::file(1, 500,
                   {conductor().end(), Track().text(0, "@KMIDI KARAOKE FILE").text(0, cancion).end(),
                    lineTrack(Track().meta(0, 0x03, "Words"), 24, QString::fromUtf8("d\u00eda ").toUtf8(),
                              false, 2000)
                        .end(),
                    Track().text(0, "By Artist").end()})},
    };
    for (const auto &c : cases)
        roundTrip(write(QStringLiteral("case%1.kar").arg(&c - cases), c.bytes), c.name);
}

// Real karaoke files from public collections.
TEST_F(MidiLyricsSave, CorpusFilesReadBackTheSame)
{
    SKIP_WITHOUT_CORPUS();
    for (const char *name : {"dmidiplayer_Negra_Sombra.kar", "dmidiplayer_twinkle.kar",
                             "dmidiplayer_haendel_hallelujah.mid", "dmidiplayer_lindaamiga.mid"}) {
        const QString copy = path(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(testenv::corpusFile(name), copy));
        roundTrip(copy, name, false);
    }
}

} // namespace
