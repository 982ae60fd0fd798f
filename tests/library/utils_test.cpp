/*
 * Checks the song library's helpers: flag and caption text, format detection, the stored form of
 * grid columns, and the range check of an edited row. The plain conversions run alone, while the
 * cases that touch files or settings take their data folder from the LibraryTest fixture. A fake
 * grid stands in for the real table, so a layout load can be followed from stored strings to
 * attached column properties and back to rewritten settings.
 */
#include "library_fixture.h"

#include "library/library_utils.h"
#include "library/settings_config.h"
#include "library/song_format.h"
#include "library/song_row_check.h"

#include <QSqlField>
#include <QSqlRecord>

TEST(LibraryUtils, FlagsAndCaptions)
{
    // Blanks around the flag are trimmed, but the letter must be a capital Y standing alone;
    // anything else counts as false.
    EXPECT_TRUE(YNToBool(" Y "));
    EXPECT_FALSE(YNToBool("y"));
    EXPECT_FALSE(YNToBool("Yes"));
    EXPECT_EQ(BoolToYN(true), "Y");
    EXPECT_EQ(YNToYesNo("Y"), "Yes");
    EXPECT_EQ(YesNoToYN("No"), "N");
    // Entry 0 has no shortcut, so its caption comes back without key or song count, and the 5 is
    // dropped.
    EXPECT_EQ(SonglistCaption(0, "Default Order", 5), "Default Order");
    // Keys run in tens: 1 to 10 plain, then Shft, Ctrl and Shft+Ctrl. Index 13 is the third of the
    // second ten, hence Shft F3, and 40 is the last of the fourth.
    EXPECT_EQ(SonglistCaption(13, "Rock", 12), "Shft F3 - Rock (12 songs)");
    EXPECT_EQ(SonglistCaption(40, "Last", 0), "Shft+Ctrl F10 - Last (0 songs)");
    EXPECT_EQ(SonglistCaption(21, "Pop", 1), "Ctrl F1 - Pop (1 songs)");
    EXPECT_EQ(SonglistCaption(10, "Quick", 2), "F10 - Quick (2 songs)");
}

TEST(LibraryUtils, MimeNames)
{
    EXPECT_EQ(IndexOfMimePrefix("wave"), static_cast<int>(TVonliraSongFormatMime::WAVE));
    EXPECT_EQ(MimeFromText("WAV"), TVonliraSongFormatMime::WAVE);
    // Empty text and unfamiliar text are kept apart: the first gives NONE, the second Unknown.
    EXPECT_EQ(MimeFromText(""), TVonliraSongFormatMime::NONE);
    EXPECT_EQ(MimeFromText("OGG"), TVonliraSongFormatMime::Unknown);
    EXPECT_EQ(MimeName(TVonliraSongFormatMime::WAVE), "WAV");
    EXPECT_EQ(MimeName(TVonliraSongFormatMime::Unknown), "");
    EXPECT_TRUE(MimeTakesMedia(" vmk "));
    EXPECT_TRUE(MimeTakesMedia("cdg"));
    EXPECT_FALSE(MimeTakesMedia("PDF"));
    EXPECT_FALSE(MimeTakesMedia("YTB"));
    EXPECT_FALSE(MimeTakesMedia(""));
}

TEST_F(LibraryTest, SongFormatFromTheFileName)
{
    using M = TVonliraSongFormatMime;
    const QDir dir(DataFolder);
    // The files only need to exist, so they stay empty. A failed ASSERT inside the lambda leaves
    // the lambda, not the test.
    auto touch = [&](const QString &name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("with.mp3");
    // The upper-case name shows that the .cdg partner of with.mp3 is found whatever its case.
    touch("WITH.CDG");
    touch("exact.mp3");
    touch("exact.cdg");
    touch("plain.mp3");
    const struct {
        QString name;
        QString hint;
        M kind;
    } cases[] = {
        {dir.filePath("with.mp3"), "", M::CDG},
        {dir.filePath("exact.mp3"), "", M::CDG},
        {dir.filePath("plain.mp3"), "", M::MP3},
        {dir.filePath("plain.mp3"), "cdg", M::CDG},
        {"a.mid", "", M::MID},
        {"a.MIDI", "", M::MID},
        {"a.kar", "", M::KAR},
        {"a.wav", "", M::WAVE},
        {"a.txt", "", M::TXT},
        {"a.jpeg", "", M::IMG},
        {"a.Png", "", M::IMG},
        {"a.pdf", "", M::PDF},
        {"a.avi", "", M::VID},
        {"a.3gp", "", M::VID},
        {"a.ytb", "", M::YTB},
        {"a.zip", "", M::ZIP},
        {"a.vmk", "", M::VMK},
        {"a.doc", "", M::NONE},
    };
    // An .mp3 with a .cdg beside it counts as CDG, and so does a lone one when the hint says cdg.
    // The bare names were never created, so their extension alone decides.
    for (const auto &c : cases)
        EXPECT_EQ(GetSongFormatMime(c.name, c.hint), c.kind) << c.name.toStdString();
}

TEST(LibraryUtils, ColumnPropText)
{
    TColumnProp p;
    // Colours are stored as signed 32-bit decimals: -16777216 is 0xFF000000, opaque black.
    // Visibility is written as -1 or 0.
    ASSERT_TRUE(p.LoadProp("3|2|120|Title|TITLE|0|-16777216|-1"));
    EXPECT_EQ(p.Index, 3);
    EXPECT_EQ(p.Position, 2);
    EXPECT_EQ(p.Size, 120);
    EXPECT_EQ(p.Header, "Title");
    EXPECT_EQ(p.MemberName, "TITLE");
    EXPECT_EQ(p.BackColor, 0u);
    EXPECT_EQ(p.ForeColor, 0xFF000000u);
    EXPECT_TRUE(p.Visible);
    EXPECT_EQ(p.SaveProp(), "3|2|120|Title|TITLE|0|-16777216|-1");
    // A number that cannot be parsed becomes 0 and the load still succeeds; a wrong field count or
    // an unreadable visibility makes it fail.
    EXPECT_TRUE(p.LoadProp("1|x|5|H|F|0|0|False"));
    EXPECT_EQ(p.Position, 0);
    EXPECT_FALSE(p.Visible);
    EXPECT_FALSE(p.LoadProp("1|1|5|H|F|0|0"));       // seven fields
    EXPECT_FALSE(p.LoadProp("1|1|5|H|F|0|0|maybe")); // no Boolean
}

namespace {
class FakeGrid : public GridLayoutTarget {
public:
    int columnCount() const override { return 2; }
    GridColumnState columnState(int c) const override
    {
        // The fractional width 99.6 must come out as 100 in the saved text.
        return c == 0 ? GridColumnState{0, 99.6, "Title", "TITLE", true}
                      : GridColumnState{1, 50, "Singer", "SINGER", false};
    }
    quint32 foreColor() const override { return 0xFF202020; }
    const TColumnProp *columnProp(int c) const override
    {
        // constFind leaves the map unchanged when the column is absent, so the caller gets nullptr
        // rather than a default entry.
        const auto it = props.constFind(c);
        return it == props.constEnd() ? nullptr : &it.value();
    }
    void attachColumnProp(const TColumnProp &p) override { props[p.Index] = p; }
    QMap<int, TColumnProp> props;
};
} // namespace

TEST_F(LibraryTest, GridLayoutResetKeepsTheOtherSettings)
{
    WriteSettingsString("global", "database_name", "Club.vgdbs");
    WriteSettingsString("global", "grid_font", "18");
    WriteSettingsString("grid", "sort_field", "SINGER");
    WriteSettingsString("grid", "column0", "0|0|10|Title|TITLE|0|0|-1");
    WriteSettingsString("grid", "column1", "1|1|10|Singer|SINGER|0|0"); // seven fields
    FakeGrid grid;
    // One bad column rejects the whole layout: column0 was well formed, yet its width 10 is
    // replaced by the grid's own 100 as well.
    EXPECT_FALSE(LoadGridLayout(grid));
    // The grid's text colour 0xFF202020 reads as -14671840 when taken as a signed number.
    EXPECT_EQ(ReadSettingsString("grid", "column0", ""), "0|0|100|Title|TITLE|0|-14671840|-1");
    EXPECT_EQ(ReadSettingsString("grid", "column1", ""), "1|1|50|Singer|SINGER|0|-14671840|0");
    EXPECT_EQ(ReadSettingsString("global", "database_name", ""), "Club.vgdbs");
    EXPECT_EQ(ReadSettingsString("global", "grid_font", ""), "18");
    EXPECT_EQ(ReadSettingsString("grid", "sort_field", ""), "SINGER");
    // A fresh grid proves that the rewritten strings load by themselves.
    FakeGrid again;
    EXPECT_TRUE(LoadGridLayout(again));
    EXPECT_EQ(again.props[0].Size, 100);
    EXPECT_FALSE(again.props[1].Visible);
    EXPECT_EQ(ReadSettingsString("global", "missing", "dflt"), "dflt");
}

TEST(LibraryUtils, RangeCheckOfAnEditedRow)
{
    QSqlRecord before;
    for (const char *f : {"TRANSPOSE", "TEMPO_NEW", "GENERAL_VOLUME"})
        before.append(QSqlField(f, QMetaType(QMetaType::Int)));
    before.setValue("TRANSPOSE", 2);
    before.setValue("TEMPO_NEW", 100);
    before.setValue("GENERAL_VOLUME", 80);
    // The record is copied by value, so edits to row leave before intact as the source for
    // restoring.
    QSqlRecord row = before;
    row.setValue("TRANSPOSE", 13);
    row.setValue("TEMPO_NEW", 300);
    // Each call reports one field and puts back only that field's old value. TEMPO_NEW therefore
    // keeps its 300 until the second call reaches it.
    EXPECT_EQ(CheckSongRowRange(row, before), "Transpose: must be between -12 and 12.");
    EXPECT_EQ(row.value("TRANSPOSE").toInt(), 2);
    EXPECT_EQ(row.value("TEMPO_NEW").toInt(), 300);
    EXPECT_EQ(CheckSongRowRange(row, before), "Tempo: must be between 50 and 200.");
    EXPECT_EQ(row.value("TEMPO_NEW").toInt(), 100);
    row.setValue("GENERAL_VOLUME", -1);
    EXPECT_EQ(CheckSongRowRange(row, before), "Volume: must be between 0 and 100.");
    // With all three fields back in range the message is empty, which means the row is accepted.
    EXPECT_EQ(CheckSongRowRange(row, before), "");
}
