// The audio layer's file readers refuse a file far larger than any file of
// its kind before reading it, with the error code of a file that is no song
// or no SoundFont. Each file starts as a sound file of its kind, so a reader
// that read it whole would take it.

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"
#include "midifile/midi_file.h"
#include "smf_builder.h"
#include "sparse_file.h"
#include "test_env.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qint64 kHuge = testenv::kHugeFileSize;

TEST(AudioBoundedReaders, FarTooLargeFilesAreRefusedUnread)
{
    const QString folder = testenv::emptyHomeFolder("bounded-audio");
    const QByteArray song = smf::file(0, 480, {smf::Track().noteOn(0, 0, 60, 100).noteOff(960, 0, 60).end()});
    struct Case {
        const char *name;
        QByteArray head;
        std::function<bool(const QString &path)> refused; // the reader's answer is a refusal
    };
    const Case cases[] = {
        {"song.kar, model", song, [](const QString &p) { return audio::midiFileRead(p) == nullptr; }},
        {"song.kar, stream", song,
         [](const QString &p) { return audio::midiStreamCreateFile(p, audio::StreamDecode, 0) == 0; }},
        {"bank.sf2", testenv::soundFontHead(kHuge),
         [](const QString &p) { return audio::midiFontInit(p, 0) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/huge-" + QString::number(&c - cases);
        ASSERT_TRUE(testenv::writeSparseFile(path, c.head, kHuge));
        EXPECT_TRUE(c.refused(path));
        // "This song cannot be opened" names this code.
        EXPECT_EQ(audio::errorCode(), audio::ErrFileForm);
        EXPECT_EQ(QFileInfo(path).size(), kHuge);
        QFile::remove(path);
    }
}

} // namespace
