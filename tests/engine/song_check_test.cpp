// The check-only start of an audio song (what an import asks of each file)
// opens no stream: it decodes the sound's first frames and reads the file's
// karaoke text. It must accept and refuse exactly the files a played start
// opens and refuses, with the same error code, and give an import the row a
// played start would.

#include "player_fixture.h"
#include "test_env.h"
#include "test_sound.h"

#include "audio/audio_api.h"
#include "audio/file_check.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"
#include "engine/player/song_build.h"
#include "engine/player/song_start.h"
#include "karaoke/textformats/sylt_writer.h"
#include "library/generic_track_names.h"
#include "library/media_import.h"

#include "smf_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace playertest;
using testsound::silentMp3;

namespace {

// Runs the same files through two probes, CheckSongFile and a full BuildSong, and compares the
// answers. One test compares the probe results themselves. The others compare the rows
// ProbeImportFile makes of them, with importRow installing the shared song probe for a single
// call. Fixture helpers write the songs, side files, zips and packages to disk first, since both
// paths work from a file path. Most failures are EXPECTs, so one run reports every file that
// differs.
QByteArray corpusBytes(const char *name)
{
    QFile f(QStringLiteral(VONLIRA_CORPUS_DIR "/") + QLatin1String(name));
    // EXPECT rather than ASSERT, because a function that returns a value can't use ASSERT. After a
    // failed open the test goes on with an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray noise(int size)
{
    QByteArray b(size, '\0');
    // Repeatable bytes from 0 to 250: i = 1 gives 138, i = 2 gives 25. 0xFF never occurs, so no
    // MPEG frame sync can appear by chance. Sizes much above 270000 would overflow the int
    // product.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7919) % 251);
    return b;
}

// A MIDI song: `texts` events of the kind (0x05 lyric, 0x01 text), a line
// break every fourth, then four notes; a track name and a tempo.
QByteArray midiSong(int texts, int kind)
{
    smf::Track t;
    t.tempo(0, 600000).meta(0, 0x03, "Track title");
    // Counting from 1 puts the "/" on k = 1, 5, 9: "/w1", " w2", " w3", " w4", "/w5". Each text
    // after the first comes 240 ticks later, half a quarter at the 480 division below. With texts
    // = 0 only the notes remain.
    for (int k = 1; k <= texts; ++k)
        t.meta(k == 1 ? 0 : 240, kind,
               (k % 4 == 1 ? QByteArray("/") : QByteArray(" ")) + "w" + QByteArray::number(k));
    for (int k = 0; k < 4; ++k)
        t.noteOn(0, 0, 60 + k, 90).noteOff(480, 0, 60 + k);
    t.end();
    return smf::file(0, 480, {t});
}

// The import's row of a file, read through `probe`.
ImportFileProbe importRow(const QString &path, SongProbe probe)
{
    SetSongProbe(std::move(probe));
    ImportFileProbe row = ProbeImportFile(path);
    // The probe is shared state, so it is taken out again before the next row installs its own.
    SetSongProbe(nullptr);
    return row;
}

// The probe answered as a played start opens the file.
SongProbeResult playedProbe(const QString &path)
{
    // The temporary build lives until the end of this statement, so the result is made while the
    // build still exists.
    return SongCheckOf(*BuildSong(PlayBuildRequest(path, mftnone, 0)));
}

// Compares field by field: a field added to ImportFileProbe needs a line here, or a difference in
// it passes unnoticed.
void expectSameRow(const ImportFileProbe &check, const ImportFileProbe &played)
{
    EXPECT_EQ(check.opened, played.opened);
    EXPECT_EQ(check.kind, played.kind);
    EXPECT_EQ(check.title, played.title);
    EXPECT_EQ(check.singer, played.singer);
    EXPECT_EQ(check.author, played.author);
    EXPECT_EQ(check.tempoOld, played.tempoOld);
    EXPECT_EQ(check.karaoke, played.karaoke);
}

class SongCheck : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        InitGenericTrackNames();
    }
    void TearDown() override
    {
        SetSongProbe(nullptr);
        PlayerTest::TearDown();
    }

    // A file of the song folder, with its side files (name, bytes).
    QString put(const QString &name, const QByteArray &bytes,
                const QList<std::pair<QString, QByteArray>> &beside = {})
    {
        const QString path = songPath(name);
        // Lets a name carry a folder, as "pair/ghosttrax_test.mp3" does. Only the song's own
        // folder is made here, so side files belong in that same folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, bytes);
        for (const auto &[sideName, sideBytes] : beside)
            writeFile(songPath(sideName), sideBytes);
        return path;
    }
    // A zip of the files (name, bytes) written into a folder of their own.
    QString zipOf(const QString &name, const QList<std::pair<QString, QByteArray>> &members)
    {
        // The members folder is shared by all calls, but only the files listed here are packed. A
        // pair.mp3 left there by one zip does not get into the next.
        QStringList files;
        for (const auto &[memberName, bytes] : members) {
            const QString path = dir_.filePath(QStringLiteral("members/") + memberName);
            QDir().mkpath(QFileInfo(path).absolutePath());
            writeFile(path, bytes);
            files << path;
        }
        const QString target = songPath(name);
        EXPECT_TRUE(ZipPackage(target, QString(), files, true));
        return target;
    }
    // A multitrack package of one WAV track and its header.
    QString package(const QString &name)
    {
        VMK_HEADER header;
        header.Title = QStringLiteral("Package title ");
        header.Artist = QStringLiteral("Package artist");
        header.Author = QStringLiteral("Package author");
        // Names the track file written below; change the two together.
        header.MainTrack = QStringLiteral("main.wav");
        const QString track = dir_.filePath(QStringLiteral("tracks/main.wav"));
        writeWav(track, tone(1.0));
        // The prefix keeps the header apart from the package: "hdr-package.vmk" goes into
        // "package.vmk".
        const QString headerPath = WriteVmkHeader(header, dir_.filePath(QStringLiteral("hdr-") + name));
        EXPECT_FALSE(headerPath.isEmpty());
        const QString target = songPath(name);
        QString error;
        EXPECT_TRUE(ZipPackage(target, kVmkPassword, {track, headerPath}, true, &error))
            << error.toStdString();
        return target;
    }
    // The row of the check against the row of a played start.
    void expectRowOfPlayedStart(const QString &path)
    {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        // C++ leaves open which argument is evaluated first. Either order works, because each
        // importRow call installs and removes its own probe.
        expectSameRow(importRow(path, CheckSongFile), importRow(path, playedProbe));
    }
};

TEST_F(SongCheck, ACheckAcceptsAndRefusesWhatAPlayedStartDoes)
{
    SKIP_WITHOUT_CORPUS();
    const QByteArray sylt = corpusBytes("rust-id3_SYLT.mp3");
    const QByteArray wav = wavBytes(tone(0.5));
    // The refused cases include sound cut too short: a single MP3 frame, 200 bytes of one, and a
    // WAV cut at 30 bytes, before a 44-byte PCM header is complete. "wav named.mp3" opens, so the
    // extension alone does not decide.
    const struct {
        const char *name;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"rust-id3_SYLT.mp3", sylt, true},
        {"silent.mp3", silentMp3(20), true},
        {"tone.wav", wav, true},
        {"wav named.mp3", wav, true},
        {"taglib_segfault.wav", corpusBytes("taglib_segfault.wav"), false},
        {"one frame.mp3", silentMp3(1), false},
        {"half a frame.mp3", silentMp3(1).left(200), false},
        {"truncated.wav", wav.left(30), false},
        {"noise.mp3", noise(4096), false},
        {"noise.wav", noise(4096), false},
        {"text.mp3", QByteArray("not a sound file at all, just text"), false},
        {"video.mp3", corpusBytes("taglib_blank_video.m4v"), true}, // its sound track
        {"pdf.wav", corpusBytes("pypdf_crazyones.pdf"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = songPath(QString::fromUtf8(c.name));
        writeFile(path, c.bytes);

        // The result holds its own error code, so the build that follows can't change what is
        // compared.
        const SongProbeResult check = CheckSongFile(path);
        const std::unique_ptr<SongBuild> played = BuildSong(PlayBuildRequest(path, mftnone, 0));
        EXPECT_EQ(played->stream() != 0, c.opens);
        // The check has no stream of its own to show; this flag stands for a played start having
        // got one.
        EXPECT_EQ(check.streamCreated, c.opens);
        EXPECT_EQ(check.errorCode, played->verdict.errorCode);
        EXPECT_EQ(check.tipo, played->tipo);
        EXPECT_EQ(check.karType, played->karType);
        // The audio layer's own check, asked directly, has to agree with both song-level answers.
        EXPECT_EQ(audio::checkFile(path), c.opens);
    }
}

TEST_F(SongCheck, TheFileCheckTellsWhatTheFileSaysOfItsSound)
{
    const QString path = songPath(QStringLiteral("mono.wav"));
    const Samples mono = tone(0.5, 1);
    // The 22050 goes to the WAV writer only; tone() is not told of it, so the number of samples
    // stays as made.
    writeFile(path, wavBytes(mono, 1, 22050));
    audio::FileCheck info;
    ASSERT_TRUE(audio::checkFile(path, &info));
    EXPECT_EQ(audio::errorCode(), audio::ErrOk);
    EXPECT_EQ(info.rate, 22050);
    EXPECT_EQ(info.channels, 1);
    // With one channel a sample is a frame; a stereo tone would have half as many frames as
    // samples.
    EXPECT_EQ(info.lengthFrames, qint64(mono.size()));
    EXPECT_EQ(info.typeName, QStringLiteral("wav"));

    // Reuses the filled info on purpose: a failed check must set the error code and leave the
    // earlier values alone.
    EXPECT_FALSE(audio::checkFile(songPath(QStringLiteral("missing.wav")), &info));
    EXPECT_EQ(audio::errorCode(), audio::ErrFileOpen);
    EXPECT_EQ(info.rate, 22050); // untouched
}

TEST_F(SongCheck, AnImportRowFromACheckIsTheRowOfAPlayedStart)
{
    QByteArray syltMp3;
    ASSERT_TRUE(
        BuildSyltTag({{500, QStringLiteral("\nSylt")}, {900, QStringLiteral(" words")}}, false, syltMp3));
    // An ID3v2 tag stands at the front of the file, so the frames are added after it.
    syltMp3 += silentMp3(20);
    const QByteArray block("<VL5SYNCT>1000|\nBlock|1500| line|0||/<VL5SYNCT>");
    const QByteArray lrc("[00:01.00]First line of the song\r\n[00:02.50]Second line of the song\r\n");
    // CD+G packets are 24 bytes, so this is 300 packets or 7200 bytes, one second at 300 packets a
    // second.
    const QByteArray cdg(24 * 300, '\0');
    // All files are written while this table is built, before the first probe runs. Keep base
    // names distinct, or one song's .lrc or .cdg would lie beside another song too.
    const struct {
        QString path;
        bool opens;
        bool karaoke;
    } cases[] = {
        {put("lyrics.kar", quarterKar(24)), true, true},
        {put("lyric events.mid", midiSong(24, 0x05)), true, true},
        {put("text events.mid", midiSong(30, 0x01)), true, true},
        {put("few lyrics.mid", midiSong(6, 0x05)), true, false},
        {put("no words.mid", midiSong(0, 0x05)), true, false},
        {put("silent.mp3", silentMp3(20)), true, false},
        {put("tone.wav", wavBytes(tone(0.5))), true, false},
        {put("with lrc.mp3", silentMp3(20), {{"with lrc.lrc", lrc}}), true, true},
        {put("with cdg.mp3", silentMp3(20), {{"with cdg.cdg", cdg}}), true, true},
        {put("block.mp3", silentMp3(20) + block), true, true},
        {put("block.wav", wavBytes(tone(0.5)) + block), true, true},
        {put("sylt.mp3", syltMp3), true, true},
        {put("sylt.wav", syltMp3), true, false}, // an MP3 named WAV: its frame is not read
        {zipOf("pair.zip", {{"pair.mp3", silentMp3(20)}, {"pair.cdg", cdg}}), true, true},
        {zipOf("no mp3.zip", {{"pair.cdg", cdg}}), false, false},
        {package("package.vmk"), true, false},
        {put("empty.mp3", QByteArray()), false, false},
        {put("noise.kar", QByteArray(3000, 'x')), false, false},
        {put("text.mp3", "not a sound file at all, just text"), false, false},
        {put("one frame.mp3", silentMp3(1)), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QFileInfo(c.path).fileName().toStdString());
        const ImportFileProbe check = importRow(c.path, CheckSongFile);
        // Fixed expectations come first: comparing the two paths alone would pass if both were
        // wrong in the same way.
        EXPECT_EQ(check.opened, c.opens);
        EXPECT_EQ(check.karaoke, c.karaoke);
        expectRowOfPlayedStart(c.path);
    }
}

TEST_F(SongCheck, AnImportRowFromACheckIsTheRowOfAPlayedStartForRealFiles)
{
    SKIP_WITHOUT_CORPUS();
    const QDir corpus(QStringLiteral(VONLIRA_CORPUS_DIR));
    // No expected values here: a file that both paths refuse passes as well. Sorting by name keeps
    // the order the same from run to run.
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(QLatin1String(".md")))
            continue;
        // The name goes through 8-bit text and is read back as Latin-1, so corpus file names have
        // to stay plain ASCII.
        expectRowOfPlayedStart(put(name, corpusBytes(qPrintable(name))));
    }
    // Side files of the corpus beside songs of their own name, and a video
    // named as an MP3.
    expectRowOfPlayedStart(put("pair/ghosttrax_test.mp3", corpusBytes("rust-id3_SYLT.mp3"),
                               {{"pair/ghosttrax_test.cdg", corpusBytes("ghosttrax_test.cdg")}}));
    expectRowOfPlayedStart(put("pair/lrcparser_example_credits_ex_bom.mp3", silentMp3(20),
                               {{"pair/lrcparser_example_credits_ex_bom.lrc",
                                 corpusBytes("lrcparser_example_credits_ex_bom.lrc")}}));
    // The loop above tried these bytes under their .m4v name; here the .mp3 name sends them in as
    // audio.
    expectRowOfPlayedStart(put("video.mp3", corpusBytes("taglib_blank_video.m4v")));
}

} // namespace
