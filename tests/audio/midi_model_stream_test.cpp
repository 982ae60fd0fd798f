// A MIDI file read once for a stream and for its caller: the stream made
// from the model plays what a stream of the file plays, outlives the model,
// and a model that is no MIDI file is refused as the file would be.

#include "midi_test_support.h"

#include "audio/midi/midi_api.h"
#include "midifile/midi_file.h"

#include <memory>
#include <vector>

using namespace miditest;

namespace {

// Two lyric syllables and a marker; a note from 0.5 s to 1 s; 1.5 s long.
QString lyricSong()
{
    smf::Track t;
    t.tempo(0, 500000).meta(0, 0x06, "Verse").lyric(0, "One ").lyric(480, "two");
    t.noteOn(0, 0, 60, 100).noteOff(480, 0, 60).end(480);
    return writeSong("lyrics.mid", t);
}

std::vector<audio::MidiMark> marksOf(AudioHandle h, quint32 type)
{
    std::vector<audio::MidiMark> marks;
    EXPECT_GE(audio::midiStreamGetMarks(h, -1, type, &marks), 0) << audio::errorCode();
    return marks;
}

TEST(MidiModelStream, PlaysWhatTheFilesStreamPlaysAndOutlivesTheModel)
{
    const QString path = lyricSong();
    const AudioHandle fromFile = audio::midiStreamCreateFile(path, audio::StreamDecode, 0);
    ASSERT_NE(fromFile, 0u) << audio::errorCode();

    std::shared_ptr<const TMidiFile2> model = audio::midiFileRead(path);
    ASSERT_TRUE(model);
    EXPECT_EQ(audio::errorCode(), audio::ErrOk);
    ASSERT_TRUE(model->isValid());
    const AudioHandle fromModel = audio::midiStreamCreateModel(*model, path, audio::StreamDecode, 0);
    ASSERT_NE(fromModel, 0u) << audio::errorCode();
    // The stream keeps nothing of the model: it plays on after the model is gone.
    model.reset();

    audio::ChannelInfo info;
    ASSERT_TRUE(audio::channelGetInfo(fromModel, info));
    EXPECT_EQ(info.filename, path);
    EXPECT_EQ(audio::channelGetLength(fromModel, audio::PosByte),
              audio::channelGetLength(fromFile, audio::PosByte));
    for (quint32 type : {audio::MidiMarkLyric, audio::MidiMarkMarker}) {
        const std::vector<audio::MidiMark> expected = marksOf(fromFile, type);
        const std::vector<audio::MidiMark> got = marksOf(fromModel, type);
        ASSERT_EQ(got.size(), expected.size()) << "type " << type;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].pos, expected[i].pos);
            EXPECT_EQ(got[i].text, expected[i].text);
        }
    }
    EXPECT_EQ(render(fromModel, 2 * kRate).size(), render(fromFile, 2 * kRate).size());
    audio::streamFree(fromModel);
    audio::streamFree(fromFile);
}

TEST(MidiModelStream, UnreadableAndBrokenFilesFailAsTheFilesStreamWould)
{
    EXPECT_FALSE(audio::midiFileRead(QStringLiteral("/nonexistent/x.mid")));
    EXPECT_EQ(audio::errorCode(), audio::ErrFileOpen);

    // Read, but no playable MIDI file: the model says why, a stream refuses it.
    for (const QByteArray &bytes : {QByteArray("MThd garbage"), smf::header(0, 0, 480)}) {
        const QString path = writeFile("broken.mid", bytes);
        const std::shared_ptr<const TMidiFile2> model = audio::midiFileRead(path);
        ASSERT_TRUE(model);
        EXPECT_FALSE(model->isValid());
        EXPECT_EQ(audio::midiStreamCreateModel(*model, path, audio::StreamDecode, 0), 0u);
        EXPECT_EQ(audio::errorCode(), audio::ErrFileForm);
    }
}

} // namespace
