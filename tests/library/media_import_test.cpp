// Media import: the kind from the classifier, which files the probe opens,
// titles and tempos from MIDI files, generic track names, duplicates and
// failures, and the log lines. The probe here is a fake; the import through
// the real engine is in tests/engine/import_while_playing_test.cpp.

#include "library_fixture.h"

#include "common/log.h"
#include "library/generic_track_names.h"
#include "library/media_import.h"
#include "midifile/midi_file.h"

#include "smf_builder.h"

#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// A function-local list, because captureLog is a plain function with no fixture to write to. It
// lives on from test to test, so SetUp clears it.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

void captureLog(const QString &line)
{
    logLines() << line;
}

// A Roland-style system-exclusive message: four header bytes, the text kind,
// the text, a checksum and the closing F7.
QByteArray sysexText(int kind, const QByteArray &text)
{
    // In a MIDI file the length stands after F0 and counts all that follows, F7 included.
    // sysexText(2, "T") has 8 data bytes: four of header, the kind, the letter, the checksum and
    // F7.
    QByteArray m = QByteArray("\xF0", 1);
    QByteArray data("\x41\x10\x42\x12", 4);
    data.append(static_cast<char>(kind));
    data += text;
    // The checksum is a fixed 0 and is not worked out from the text; the tests expect the text to
    // be read even so.
    data.append('\x00');
    data.append('\xF7');
    return m + smf::varLen(static_cast<quint32>(data.size())) + data;
}

// Builds a one-track file with its events at time 0, followed by one note. `tempo` is in
// microseconds per quarter note, so 500000 is 120 bpm.
QByteArray midiWith(const QByteArray &trackName, const std::vector<QByteArray> &sysex, quint32 tempo)
{
    smf::Track t;
    t.tempo(0, tempo);
    // A null name leaves the event out, which is different from an event with an empty name.
    if (!trackName.isNull())
        t.meta(0, 0x03, trackName);
    for (const QByteArray &s : sysex)
        t.rawBytes(0, s);
    t.noteOn(0, 0, 60, 90).noteOff(480, 0, 60).end();
    return smf::file(0, 480, {t});
}

// Imports small files while a fake probe answers for the engine. A test puts its answers into
// `results` by file name, and `probed` records which files the import opened.
class MediaImport : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(songs_.isValid());
        ASSERT_TRUE(init_database(true));
        InitGenericTrackNames();
        LOG_ON = true;
        // Cleared before the sink is set, so that a test sees just its own lines.
        logLines().clear();
        SetLogSink(captureLog);
        // Looks answers up by file name without the folder, and falls back on `defaultResult` for
        // names a test did not enter.
        SetSongProbe([this](const QString &file) {
            probed << QFileInfo(file).fileName();
            return results.value(QFileInfo(file).fileName(), defaultResult);
        });
        // The default is a playable song with lyrics at 120 bpm.
        defaultResult.streamCreated = true;
        defaultResult.karType = ktLyrics;
        defaultResult.firstMidiTempo = 500000;
    }
    void TearDown() override
    {
        // A test that stopped in the middle of a batch leaves the import active; it is ended here,
        // while the cache is still open.
        if (SongCache && SongCache->importActive())
            SongCache->AbortImport();
        // The probe captures this fixture and must be gone before it is destroyed.
        SetSongProbe(nullptr);
        SetLogSink(nullptr);
        LOG_ON = false;
        LibraryTest::TearDown();
    }

    // One byte is enough in most tests, because the fake probe does not read the file. Real MIDI
    // bytes are needed where the title comes from the file. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    QString file(const QString &name, const QByteArray &bytes = QByteArray("x"))
    {
        const QString path = songs_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Imports one file in a batch of its own.
    int importOne(const QString &path, bool skipDuplicates = false, int list = 1)
    {
        EXPECT_GE(SongCache->StartImport(skipDuplicates), 0);
        const int result = ImportSongFile(path, list);
        // The batch is closed whatever the import returned, so the next call can start a new one.
        EXPECT_TRUE(SongCache->EndImport(false, true));
        return result;
    }

    // The numbers start at -1 so that a row not found differs from a stored 0, which documents and
    // videos have as their old tempo.
    struct Stored {
        QString title, singer, author, mime, karaoke;
        int tempoOld = -1, tempoNew = -1, volume = -1;
        QString md5;
    };
    static Stored row(const QString &path)
    {
        Stored s;
        QSqlQuery q(SongDb());
        q.prepare(QStringLiteral("SELECT TITLE, SINGER, AUTHOR, MIME, KARAOKE, TEMPO_OLD, TEMPO_NEW, "
                                 "GENERAL_VOLUME, MD5 FROM SONGS WHERE FILENAME = ?"));
        q.addBindValue(path);
        if (q.exec() && q.next())
            s = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                 q.value(3).toString(), q.value(4).toString(), q.value(5).toInt(),
                 q.value(6).toInt(),    q.value(7).toInt(),    q.value(8).toString()};
        return s;
    }

    QTemporaryDir songs_;
    QStringList probed;
    QHash<QString, SongProbeResult> results;
    SongProbeResult defaultResult;
};

TEST_F(MediaImport, TheClassifierDecidesTheKindAndWhatIsOpened)
{
    // The .CDG file beside it makes this mp3 a CDG song; its extension is in capitals, so the
    // match must not depend on case.
    const QString cdgSong = file(QStringLiteral("song.mp3"));
    file(QStringLiteral("song.CDG"));
    const QString mp3 = file(QStringLiteral("plain.mp3"));
    const QString pdf = file(QStringLiteral("sheet.pdf"));
    const QString video = file(QStringLiteral("clip.mp4"));
    const QString wav = file(QStringLiteral("take.wav"));
    // No karaoke text for this one, which gives N below; the wav file takes the default answer
    // with lyrics and gets Y.
    results.insert(QStringLiteral("plain.mp3"), SongProbeResult{true, ktNoKar, 0, {}, {}, {}});

    struct Case {
        QString path;
        QString mime;
        QString karaoke;
        int tempoOld;
        bool opened;
    };
    // Audio kinds get an old tempo of 100, although the default answer carries a MIDI tempo of 120
    // bpm. Documents and videos get 0 and are stored without being opened.
    const Case cases[] = {
        {cdgSong, QStringLiteral("CDG"), QStringLiteral("Y"), 100, true},
        {mp3, QStringLiteral("MP3"), QStringLiteral("N"), 100, true},
        {wav, QStringLiteral("WAV"), QStringLiteral("Y"), 100, true},
        {pdf, QStringLiteral("PDF"), QStringLiteral("N"), 0, false},
        {video, QStringLiteral("VID"), QStringLiteral("N"), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        probed.clear();
        ASSERT_EQ(importOne(c.path), kImportDone);
        const Stored s = row(c.path);
        EXPECT_EQ(s.mime, c.mime);
        EXPECT_EQ(s.karaoke, c.karaoke);
        EXPECT_EQ(s.tempoOld, c.tempoOld);
        EXPECT_EQ(s.tempoNew, 100);
        EXPECT_EQ(s.volume, 100);
        EXPECT_EQ(s.md5, QStringLiteral("00000000000000000000000000000000"));
        EXPECT_EQ(s.title, QFileInfo(c.path).completeBaseName());
        // An opened file is probed exactly once.
        EXPECT_EQ(probed.size(), c.opened ? 1 : 0);
    }
}

TEST_F(MediaImport, MidiTitlesAndTempos)
{
    // Lyrics in lyric events: the title is the file's name, cleaned; the
    // tempo the probe's (0 counts as 120 bpm).
    const QString named = file(QStringLiteral("My (Best) Song.mid"));
    // 60,000,000 / 600,000 gives the 100 bpm expected below. The brackets are taken out of the
    // title.
    results.insert(QStringLiteral("My (Best) Song.mid"), SongProbeResult{true, ktLyrics, 600000, {}, {}, {}});
    ASSERT_EQ(importOne(named), kImportDone);
    EXPECT_EQ(row(named).title, QStringLiteral("My Best Song"));
    EXPECT_EQ(row(named).tempoOld, 100);

    const QString zeroTempo = file(QStringLiteral("zero.kar"));
    results.insert(QStringLiteral("zero.kar"), SongProbeResult{true, ktLyrics, 0, {}, {}, {}});
    ASSERT_EQ(importOne(zeroTempo), kImportDone);
    EXPECT_EQ(row(zeroTempo).tempoOld, 120);
    EXPECT_EQ(row(zeroTempo).mime, QStringLiteral("KAR"));

    // Lyrics in system-exclusive events: title, singer and tempo from the file.
    const QString sysex =
        file(QStringLiteral("sx.mid"),
             midiWith(QByteArray("Seq"), {sysexText(2, " \"Volare\" "), sysexText(3, "Mina ")}, 750000));
    // This answer makes the import read the file itself; 60,000,000 / 750,000 is 80 bpm.
    results.insert(QStringLiteral("sx.mid"), SongProbeResult{true, ktSysex, 750000, {}, {}, {}});
    ASSERT_EQ(importOne(sysex), kImportDone);
    // The system-exclusive text replaces the track name "Seq", with its quotes and outer blanks
    // removed.
    EXPECT_EQ(row(sysex).title, QStringLiteral("Volare"));
    EXPECT_EQ(row(sysex).singer, QStringLiteral("Mina"));
    EXPECT_EQ(row(sysex).author, QString());
    EXPECT_EQ(row(sysex).tempoOld, 80);

    // A generic sequence name gives way to the file's name.
    const QString soft =
        file(QStringLiteral("Nel blu.mid"), midiWith(QByteArray("SOFT KARAOKE"), {}, 500000));
    // The file has no system-exclusive text, so its track name is the sole candidate, and "SOFT
    // KARAOKE" counts as generic.
    results.insert(QStringLiteral("Nel blu.mid"), SongProbeResult{true, ktSysex, 500000, {}, {}, {}});
    ASSERT_EQ(importOne(soft), kImportDone);
    EXPECT_EQ(row(soft).title, QStringLiteral("Nel blu"));
    EXPECT_EQ(row(soft).karaoke, QStringLiteral("Y"));
}

TEST_F(MediaImport, PackageTextsComeFromItsHeader)
{
    const QString vmk = file(QStringLiteral("pack.vmk"));
    // The texts come from the probe's answer, not from the file, which holds one byte. Signs are
    // dropped with nothing put in their place, so "A/B" becomes "AB", and the padding blanks are
    // trimmed.
    results.insert(QStringLiteral("pack.vmk"),
                   SongProbeResult{true, ktVL5Tag, 0, QStringLiteral("L'isola (live)   "),
                                   QStringLiteral("A/B  "), QStringLiteral("C*D")});
    ASSERT_EQ(importOne(vmk), kImportDone);
    const Stored s = row(vmk);
    EXPECT_EQ(s.title, QStringLiteral("Lisola live"));
    EXPECT_EQ(s.singer, QStringLiteral("AB"));
    EXPECT_EQ(s.author, QStringLiteral("CD"));
    EXPECT_EQ(s.mime, QStringLiteral("VMK"));
    EXPECT_EQ(s.karaoke, QStringLiteral("Y"));
}

TEST_F(MediaImport, FailuresDuplicatesAndLogLines)
{
    const QString bad = file(QStringLiteral("bad.mp3"));
    const QString good = file(QStringLiteral("good.kar"));
    // An answer with no field set stands for a file that could not be opened.
    results.insert(QStringLiteral("bad.mp3"), SongProbeResult{});
    results.insert(QStringLiteral("good.kar"), SongProbeResult{true, ktLyrics, 500000, {}, {}, {}});

    ASSERT_EQ(importOne(bad), kImportFailed);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SONGS")).toInt(), 0);
    // The start line belongs to songs that opened, so a failed one leaves none.
    EXPECT_FALSE(logLines().join('|').contains(QStringLiteral("Start import")));

    logLines().clear();
    ASSERT_EQ(importOne(good), kImportDone);
    // "good" is the title taken from the file name, and 120 is the tempo from 500000.
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("Start import log: ") + good,
                                       QStringLiteral("End Import log: good\n\r\n\r120\n\r-1")}));

    logLines().clear();
    probed.clear();
    ASSERT_EQ(importOne(good, true), kImportDuplicate);
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("Skip duplicate log: ") + good}));
    // The duplicate is found before the probe runs, so skipping costs no opening of the file.
    EXPECT_TRUE(probed.isEmpty());
    EXPECT_EQ(importOne(good, false), kImportDone); // not skipping: a second row
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SONGS")).toInt(), 2);

    // Without an import running, or for a list out of 1..40, nothing is written.
    EXPECT_EQ(ImportSongFile(good, 1), kImportFailed);
    EXPECT_EQ(importOne(good, false, 41), kImportFailed);
    EXPECT_EQ(importOne(good, false, 0), kImportFailed);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SONGS")).toInt(), 2);

    // Without a probe no file that must be opened imports.
    SetSongProbe(nullptr);
    // The kind .kar must be opened to be imported, and without a probe nothing can open it.
    EXPECT_EQ(importOne(good, false), kImportFailed);
    EXPECT_FALSE(CheckSongPlayable(good));
}

TEST_F(MediaImport, CheckSongPlayableWantsAStreamAndKaraokeText)
{
    const QString a = file(QStringLiteral("a.mid"));
    results.insert(QStringLiteral("a.mid"), SongProbeResult{true, ktNoKar, 500000, {}, {}, {}});
    EXPECT_FALSE(CheckSongPlayable(a));
    // insert replaces the answer stored under the same name. The three answers show that a stream
    // without karaoke text and karaoke text without a stream both fail.
    results.insert(QStringLiteral("a.mid"), SongProbeResult{true, ktCDG, 500000, {}, {}, {}});
    EXPECT_TRUE(CheckSongPlayable(a));
    results.insert(QStringLiteral("a.mid"), SongProbeResult{false, ktCDG, 0, {}, {}, {}});
    EXPECT_FALSE(CheckSongPlayable(a));
}

TEST(GenericTrackNames, Table)
{
    // This test has no fixture, so it fills the table of names itself.
    InitGenericTrackNames();
    EXPECT_EQ(GenericTrackNames().size(), 34);
    struct Case {
        const char *text;
        bool generic;
    };
    const Case cases[] = {
        {"", true},
        {"A", true},
        {"Ab", false},
        {"Piano", true},
        {"p I a N o", true},
        {"  PIANO1", true},
        {"softkaraoke", true},
        {"Soft Kara", true},
        {"x@y@z Real title", true},
        {"one @ only", false},
        {"Who? Why?", true},
        {"Why?", false},
        {"a\x04"
         "b\x04",
         true},
        {"Pianoforte", false},
        {"Volare", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsGenericTrackName(QString::fromUtf8(c.text)), c.generic) << c.text;
}

TEST(GenericTrackNames, RemoveFileNameSigns)
{
    // Quotes, star, brackets, both slashes and the apostrophe go; the blank and the hyphen stay.
    EXPECT_EQ(RemoveFileNameSigns(QStringLiteral("\"A*(b)/c\\d'e\" f-g")), QStringLiteral("Abcde f-g"));
    EXPECT_EQ(RemoveFileNameSigns(QString()), QString());
}

TEST(TitleFromMidi, EventsGiveTitleSingerAndTempo)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString title, singer;
        int bpm;
    };
    // The length byte counts F7, so there are three header bytes and no kind.
    const QByteArray shortSysex = QByteArray("\xF0\x04\x41\x10\x42\xF7", 6);             // 4 data bytes
    // Header, kind, checksum and F7 with an empty text between them: the shortest message that
    // still counts as a text.
    const QByteArray sevenBytes = QByteArray("\xF0\x07\x41\x10\x42\x12\x02\x00\xF7", 9); // no text
    // The order of the texts decides, not their kind: the first is the title and the second the
    // singer. In "short messages" the 4-byte message is passed over, the 7-byte one gives an empty
    // title in place of "Name", and so "T" becomes the singer although its kind is 2. Kinds 1 and
    // 12 are ignored and leave the track name. A tempo of 0 counts as 120 bpm, and 400000 gives
    // 150.
    const Case cases[] = {
        {"track name", midiWith("  Il \"mondo\" ", {}, 500000), QStringLiteral("Il mondo"), QString(), 120},
        {"sysex replaces the name", midiWith("Name", {sysexText(5, "Title"), sysexText(6, "Singer")}, 400000),
         QStringLiteral("Title"), QStringLiteral("Singer"), 150},
        {"kinds outside 2..11", midiWith("Name", {sysexText(1, "X"), sysexText(12, "Y")}, 500000),
         QStringLiteral("Name"), QString(), 120},
        {"short messages", midiWith("Name", {shortSysex, sevenBytes, sysexText(2, "T")}, 500000), QString(),
         QStringLiteral("T"), 120},
        {"tempo 0", midiWith("Name", {}, 0), QStringLiteral("Name"), QString(), 120},
        {"no name", midiWith(QByteArray(), {}, 1000000), QString(), QString(), 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMidiFile2 file;
        ASSERT_TRUE(file.ReadFromData(c.bytes));
        // Filled beforehand to show that all three outputs are set, even to empty text when the
        // file has no name.
        QString title = QStringLiteral("old"), singer = QStringLiteral("old");
        int bpm = -1;
        TitleFromMidiFile(file, title, singer, bpm);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(singer, c.singer);
        EXPECT_EQ(bpm, c.bpm);
    }
}

} // namespace
