// The MIDI file model and the side-text reader refuse a file far larger than
// any file of their kind before reading it. Each file starts as a sound file
// of its kind, so a reader that read it whole would take it.

#include "karaoke/sidedata/text_file_reader.h"
#include "midifile/midi_file.h"
#include "smf_builder.h"
#include "sparse_file.h"
#include "test_env.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Larger than every bound, as the file that grew the program to 3 GB.
constexpr qint64 kHuge = qint64(3) << 30;

TEST(KaraokeBoundedReaders, FarTooLargeFilesAreRefusedUnread)
{
    const QString folder = testenv::emptyHomeFolder("bounded-karaoke");

    const QString kar = folder + "/huge.kar";
    ASSERT_TRUE(testenv::writeSparseFile(
        kar,
        smf::file(0, 480, {smf::Track().lyric(0, "Hel").noteOn(0, 0, 60, 100).noteOff(960, 0, 60).end()}),
        kHuge));
    TMidiFile2 midi;
    EXPECT_FALSE(midi.ReadFromFile(kar));
    EXPECT_FALSE(midi.isValid());
    EXPECT_TRUE(midi.events().empty());
    EXPECT_TRUE(midi.lastError().endsWith(" => " + kar)) << midi.lastError().toStdString();

    const QString lrc = folder + "/huge.lrc";
    ASSERT_TRUE(testenv::writeSparseFile(lrc, "[00:01.00]First line\r\n", kHuge));
    EXPECT_EQ(ReadTextFileAutoEncoding(lrc), QString());

    for (const QString &path : {kar, lrc})
        EXPECT_EQ(QFileInfo(path).size(), kHuge);
}

} // namespace
