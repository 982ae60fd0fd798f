// Song markers from each source: MIDI marker events, a package header's
// fields and the markers block of the synchronised-text data.

#include "common/player_state.h"
#include "engine/multitrack/vmk_header.h"
#include "engine/player/markers.h"
#include "midifile/midi_file.h"

#include "smf_builder.h"

#include <gtest/gtest.h>

namespace {

// Fills the shared MarkerSlots table from each source and checks the returned count against the
// slots. Accepted markers are packed from slot 0 whatever their place in the source, and a new
// load starts from slot 0 again. A pending jump then takes its time from the table, so the slots
// must be loaded first.
TEST(Markers, BlockPairsSkipZeroAndNonNumericTimes)
{
    // Four time and name pairs: 0 and "abc" are dropped, so 15000 and 32000 close up into slots 0
    // and 1, and slot 2 stays blank.
    EXPECT_EQ(ParseVtxMarkers(QStringLiteral("0|Start|15000|Verse|abc|Bad|32000|Chorus|")), 2u);
    EXPECT_EQ(MarkerSlots[0].pos, 15000u);
    EXPECT_EQ(MarkerSlots[0].text, QStringLiteral("Verse"));
    EXPECT_EQ(MarkerSlots[1].pos, 32000u);
    EXPECT_EQ(MarkerSlots[1].text, QStringLiteral("Chorus"));
    EXPECT_EQ(MarkerSlots[2], AUDIO_MARK());
}

TEST(Markers, BlockKeepsTenAndQuotesBecomeApostrophes)
{
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += QString::number(i * 1000) + QStringLiteral("|M") + QString::number(i) + '|';
    EXPECT_EQ(ParseVtxMarkers(text), 10u);
    EXPECT_EQ(MarkerSlots[9].text, QStringLiteral("M10"));
    EXPECT_EQ(MarkerSlots[10], AUDIO_MARK());

    EXPECT_EQ(ParseVtxMarkers(QStringLiteral("2000|The \"big\" one|")), 1u);
    EXPECT_EQ(MarkerSlots[0].text, QStringLiteral("The ''big'' one"));
    EXPECT_EQ(ParseVtxMarkers(QString()), 0u);
}

TEST(Markers, HeaderFieldsArePackedInOrder)
{
    VMK_HEADER header;
    // Only indexes 1 and 3 have positive times; index 4 is dropped although it has a name.
    header.MarkerPositions = {0, 5000, 0, 9000, -3, 0, 0, 0, 0, 0};
    header.MarkerNames[1] = QStringLiteral("Intro  ");
    header.MarkerNames[3] = QStringLiteral("Bridge");
    header.MarkerNames[4] = QStringLiteral("Negative");
    EXPECT_EQ(LoadHeaderMarkers(header), 2u);
    EXPECT_EQ(MarkerSlots[0].pos, 5000u);
    EXPECT_EQ(MarkerSlots[0].text, QStringLiteral("Intro"));
    EXPECT_EQ(MarkerSlots[1].pos, 9000u);
    EXPECT_EQ(MarkerSlots[1].text, QStringLiteral("Bridge"));
}

TEST(Markers, MidiMarkerEventsFirstSixteenCutToSixteenCharacters)
{
    // 480 ticks per quarter at 500,000 us: one quarter is 500 ms.
    smf::Track conductor;
    conductor.tempo(0, 500000);
    smf::Track marks;
    marks.meta(0, 0x06, QByteArray("A marker text that is thirty c"));
    // Each delta is one quarter, so Mk falls at k * 500 ms; with the long text in slot 0, M15 at
    // 7500 ms is the sixteenth and last kept.
    for (int i = 1; i < 20; ++i)
        marks.meta(480, 0x06, QByteArray("M") + QByteArray::number(i));
    marks.end();
    conductor.end();
    TMidiFile2 file;
    ASSERT_TRUE(file.ReadFromData(smf::file(1, 480, {conductor, marks})));
    EXPECT_EQ(LoadMidiMarkers(file), 16u);
    EXPECT_EQ(MarkerSlots[0].text, QStringLiteral("A marker text th"));
    EXPECT_EQ(MarkerSlots[0].pos, 0u);
    EXPECT_EQ(MarkerSlots[1].text, QStringLiteral("M1"));
    EXPECT_EQ(MarkerSlots[1].pos, 500u);
    EXPECT_EQ(MarkerSlots[15].text, QStringLiteral("M15"));
    EXPECT_EQ(MarkerSlots[15].pos, 7500u);
}

TEST(Markers, PendingJumpTakesTheSlotTime)
{
    ParseVtxMarkers(QStringLiteral("1000|A|4500|B|"));
    SetPendingMarkerJump(1);
    // The pending value is the slot index plus one, so slot 1 gives 2 and zero can mean no jump.
    EXPECT_EQ(PendingMarkerJump.load(), 2);
    EXPECT_EQ(PendingMarkerJumpMs.load(), 4500u);
    // Index 16 is past the last slot, so the earlier request stays.
    SetPendingMarkerJump(16);
    EXPECT_EQ(PendingMarkerJump.load(), 2);
    ClearMarkers();
    EXPECT_EQ(MarkerCount, 0u);
    PendingMarkerJump = 0;
}

} // namespace
