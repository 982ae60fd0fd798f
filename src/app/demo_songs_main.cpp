// Build-time generator of the demo songs: reads a song source of data/demo
// and writes into the given folder the karaoke MIDI file (lyrics and chords,
// through the project's MIDI writer) and the same tune rendered by the
// synthesiser to an MP3 whose lyrics and chords sit in a synchronised-text
// block at its end.
//
// Usage: vonlira-demo-songs SOURCE OUTPUT_FOLDER

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"
#include "audio/pcm_files.h"
#include "chords/chord_marks.h"
#include "common/fileblocks/file_blocks.h"
#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "midifile/midi_file.h"
#include "midifile/midi_marks.h"
#include "shell/mainwindow/demo_songs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

int fail(const QString &why)
{
    std::fprintf(stderr, "vonlira-demo-songs: %s\n", why.toLocal8Bit().constData());
    return 1;
}

QString gmFont()
{
    for (const char *p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                          "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        if (QFileInfo::exists(QString::fromLatin1(p)))
            return QString::fromLatin1(p);
    return QString();
}

// The whole song as 16-bit stereo samples.
bool renderMidi(const QString &path, std::vector<qint16> &samples, QString &error)
{
    const QString font = gmFont();
    if (font.isEmpty()) {
        error = QStringLiteral("no General MIDI SoundFont in /usr/share/sounds/sf2 (timgm6mb-soundfont)");
        return false;
    }
    const quint32 handle = audio::midiFontInit(font, 0);
    if (!handle) {
        error = QStringLiteral("cannot load ") + font;
        return false;
    }
    audio::midiStreamSetFonts(0, {audio::MidiFont{handle, -1, 0}});
    const AudioHandle stream = audio::midiStreamCreateFile(path, audio::StreamDecode, kRate);
    if (!stream) {
        error = QStringLiteral("cannot open the MIDI stream, error %1").arg(audio::errorCode());
        return false;
    }
    samples = audio::readPcm16(stream);
    audio::streamFree(stream);
    // One second of the reverb's tail.
    samples.resize(samples.size() + kRate * kChannels, 0);
    return !samples.empty();
}

// The lyrics and chords of the KAR as read by the player, as a
// synchronised-text block.
bool syncTextOf(const QString &kar, QString &text, QString &error)
{
    TMidiFile2 file;
    if (!file.ReadFromFile(kar) || !file.isValid()) {
        error = QStringLiteral("cannot read back ") + kar;
        return false;
    }
    LyricModel model;
    const TMidiMarks marks(file);
    if (BuildMidiLyrics(model, marks) == ktNoKar) {
        error = QStringLiteral("no lyrics in ") + kar;
        return false;
    }
    const std::vector<AUDIO_MARK> lyrics(model.AudioMarks.begin(),
                                         model.AudioMarks.begin() + model.AudioMarkCount);
    text = BuildSyncTextBlocks(lyrics, model.ChordMarks, model.ChordMarkCount, false);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: vonlira-demo-songs SOURCE OUTPUT_FOLDER"));
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + args[1]);
    DemoSong song;
    QString error;
    if (!ParseDemoSong(QString::fromUtf8(source.readAll()), song, &error))
        return fail(args[1] + QStringLiteral(": ") + error);
    const QDir out(args[2]);
    if (!QDir().mkpath(out.path()))
        return fail(QStringLiteral("cannot make ") + out.path());
    const QString base = DemoSongBaseName(song);
    const QString kar = out.filePath(base + QStringLiteral(".kar"));
    if (!WriteDemoKar(song, kar, &error))
        return fail(error);

    std::vector<qint16> samples;
    if (!renderMidi(kar, samples, error))
        return fail(error);
    QString text;
    if (!syncTextOf(kar, text, error))
        return fail(error);
    // Encoded beside the target, then renamed over it.
    const QString mp3 = out.filePath(base + QStringLiteral(".mp3"));
    const QString temp = mp3 + QStringLiteral(".part.mp3");
    QFile::remove(temp);
    // The mp3 container's default encoder: LAME where FFmpeg has it.
    if (!audio::encodePcm16File(temp, samples, kRate, kChannels, nullptr, "mp3", &error) ||
        !AppendTextBeforeId3v1(temp, text, true, BlockTextEncoding::Ansi)) {
        QFile::remove(temp);
        return fail(error.isEmpty() ? QStringLiteral("cannot write the lyrics into the MP3") : error);
    }
    QFile::remove(mp3);
    if (!QFile::rename(temp, mp3))
        return fail(QStringLiteral("cannot write ") + mp3);
    return 0;
}
