/*
 * Follows lyrics from plain text to timed marks: memo lines are cut into blocks, a recorder stamps
 * the blocks one tap at a time, and the result is written into an editor document. The cutting
 * tests compare the returned blocks or strings directly. The recorder tests go through Prepare,
 * SetBlocks, Arm and Tap in that order, and the document tests finish with EndSync. Those share a
 * fixture whose document already holds lyrics and chords, so they also show what a synchronisation
 * keeps, replaces or leaves alone.
 */
#include "karaoke/editor/editor_document.h"
#include "karaoke/editor/tap_sync.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TSyncBlock P(const char *text)
{
    return TSyncBlock{QString::fromUtf8(text), false};
}
const TSyncBlock NL{QString(), true};

TEST(TapSyncCutting, WordsSyllablesLinesAndBreaks)
{
    const QStringList memo{QStringLiteral("Ciao amore"), QStringLiteral("ti amo")};
    // A blank stays at the end of the word before it, so joining the pieces of a line gives the
    // line back. Breaks stand between lines, hence none after the last one here.
    EXPECT_EQ(BuildSyncBlocks(memo, TSyncCutMode::Word, false, false),
              (TSyncBlocks{P("Ciao "), P("amore"), NL, P("ti "), P("amo")}));
    // A merged text always ends with a line break.
    EXPECT_EQ(BuildSyncBlocks(memo, TSyncCutMode::Word, false, true),
              (TSyncBlocks{P("Ciao "), P("amore"), NL, P("ti "), P("amo"), NL}));
    EXPECT_EQ(BuildSyncBlocks(memo, TSyncCutMode::Line, false, false),
              (TSyncBlocks{P("Ciao amore"), NL, P("ti amo")}));
    EXPECT_EQ(BuildSyncBlocks(memo, TSyncCutMode::Syllable, false, false),
              (TSyncBlocks{P("Ciao "), P("a"), P("mo"), P("re"), NL, P("ti "), P("a"), P("mo")}));
    // A blank line in the middle gives two line breaks in a row.
    EXPECT_EQ(BuildSyncBlocks({QStringLiteral("la"), QString(), QStringLiteral("do")}, TSyncCutMode::Line,
                              false, false),
              (TSyncBlocks{P("la"), NL, NL, P("do")}));
    // Chords: trimmed lines, blank ones skipped, no line breaks.
    EXPECT_EQ(BuildSyncBlocks({QStringLiteral(" Am "), QString(), QStringLiteral("G7")},
                              TSyncCutMode::Syllable, true, false),
              (TSyncBlocks{P("Am"), P("G7")}));
}

TEST(TapSyncCutting, WordAndSyllableRules)
{
    // The first blank closes "a ", the second becomes a word of its own, so no character is lost.
    EXPECT_EQ(SplitWords(QStringLiteral("a  b")), (QStringList{"a ", " ", "b"}));
    EXPECT_EQ(SplitWords(QStringLiteral("ciao ")), (QStringList{"ciao "}));
    // Punctuation and the closing blank stay on the last syllable. A word without letters, such as
    // "... ", comes back as one piece.
    EXPECT_EQ(SplitSyllablesOfWord(QStringLiteral("canto, ")), (QStringList{"can", "to, "}));
    EXPECT_EQ(SplitSyllablesOfWord(QStringLiteral("amore!\" ")), (QStringList{"a", "mo", "re!\" "}));
    EXPECT_EQ(SplitSyllablesOfWord(QStringLiteral("... ")), (QStringList{"... "}));
    EXPECT_EQ(SplitSyllablesOfWord(QStringLiteral(" ")), (QStringList{" "}));
}

TEST(TapSyncCutting, TrimAndLongLines)
{
    const QStringList memo{QString(), QStringLiteral("  "),  QStringLiteral("  uno"),
                           QString(), QStringLiteral("due"), QStringLiteral(" "),
                           QString()};
    // Lines holding only blanks count as empty: they go at both ends, while the one between "uno"
    // and "due" stays as an empty line. Indentation goes too.
    EXPECT_EQ(TrimLyricsInput(memo), (QStringList{"uno", "", "due"}));
    // The limit is inclusive: 50 characters still fit, 51 do not.
    EXPECT_FALSE(HasLongLines({QString(50, u'x')}));
    EXPECT_TRUE(HasLongLines({QStringLiteral("a"), QString(51, u'x')}));
}

TEST(TapSyncCutting, WrapKeepsEveryLineWithinTheLimit)
{
    // 60 characters: twelve words of five (four letters and a blank).
    QString line;
    for (int i = 0; i < 12; ++i)
        line += QStringLiteral("abcd ");
    // Without its last blank the line has 59 characters, still above the limit of 50.
    line.chop(1);
    const QStringList memo{line, QStringLiteral("fine")};
    for (TSyncCutMode mode : {TSyncCutMode::Line, TSyncCutMode::Word, TSyncCutMode::Syllable}) {
        // In Line mode the 59 characters are a single piece, so a break before it is not enough:
        // the piece itself has to be divided.
        const TSyncBlocks wrapped = WrapSyncBlocks(BuildSyncBlocks(memo, mode, false, false), 50);
        int n = 0;
        int longest = 0;
        QString text;
        for (const TSyncBlock &b : wrapped) {
            if (b.IsNewLine) {
                n = 0;
                continue;
            }
            n += static_cast<int>(b.Text.size());
            longest = std::max(longest, n);
            text += b.Text;
        }
        EXPECT_LE(longest, 50) << int(mode);
        // Breaks carry no text, so the joined pieces must equal both memo lines run together.
        // Wrapping may neither drop nor add a blank.
        EXPECT_EQ(text, line + QStringLiteral("fine")) << int(mode);
    }
}

TEST(TapSyncCutting, MemoTextOfTheBlocks)
{
    TEditorBlocks blocks{MakeEditorBlock(0, bkSyllable, "Ciao "), MakeEditorBlock(5, bkChord, "Am"),
                         MakeEditorBlock(10, bkSyllable, "a"),    MakeEditorBlock(20, bkNewLine, {}),
                         MakeEditorBlock(30, bkSyllable, "mo "),  MakeEditorBlock(40, bkChord, "G")};
    // Chords between syllables are passed over, and the blank ending "mo " is trimmed. Each chord
    // gets its own line, whatever the line breaks do.
    EXPECT_EQ(LyricsAsText(blocks), (QStringList{"Ciao a", "mo"}));
    EXPECT_EQ(ChordsAsText(blocks), (QStringList{"Am", "G"}));
}

TEST(TapSyncRecorder, LineBreaksTakeThePreviousTapAndUndoSeeksBack)
{
    TTapSyncRecorder rec;
    rec.Prepare(false, false);
    rec.SetBlocks({P("a"), P("b"), NL, P("c"), P("d")});
    ASSERT_TRUE(rec.Arm());
    EXPECT_FALSE(rec.CanUndo());
    // A tap reports the piece it has just stamped, whereas Index() is the next block to stamp.
    EXPECT_EQ(rec.Tap(1000).current, 0);
    const auto second = rec.Tap(2000);
    EXPECT_EQ(second.current, 1);
    EXPECT_EQ(rec.Index(), 3); // the break was passed with the tap
    EXPECT_EQ(rec.Timestamps()[2], 2000u);
    EXPECT_EQ(rec.Tap(3000).current, 3);

    // Backspace after the third tap: back to the second tap's time.
    const auto undo = rec.UndoTap();
    EXPECT_TRUE(undo.undone);
    // Block 2 is a break, so the current piece goes back to "b" at index 1.
    EXPECT_EQ(undo.current, 1);
    EXPECT_EQ(undo.seekMs, 2000u);
    EXPECT_EQ(rec.Index(), 3);
    // Again: the break goes back with the second piece.
    const auto undo2 = rec.UndoTap();
    EXPECT_EQ(rec.Index(), 1);
    EXPECT_EQ(undo2.seekMs, 1000u);
    const auto undo3 = rec.UndoTap();
    EXPECT_EQ(rec.Index(), 0);
    // With no tap left there is no current piece, and playback returns to the start.
    EXPECT_EQ(undo3.current, -1);
    EXPECT_EQ(undo3.seekMs, 0u);
    EXPECT_FALSE(rec.UndoTap().undone);

    // Five blocks need only four taps, since the break takes its time from the tap at 200. A
    // further tap is refused.
    for (quint32 t : {100u, 200u, 300u})
        EXPECT_FALSE(rec.Tap(t).completed);
    EXPECT_TRUE(rec.Tap(400).completed);
    EXPECT_FALSE(rec.Tap(500).recorded);
}

TEST(TapSyncRecorder, TrailingBreaksAreBoundedByThePieceCount)
{
    TTapSyncRecorder rec;
    rec.Prepare(false, true);
    rec.SetBlocks({P("a"), NL, NL});
    ASSERT_TRUE(rec.Arm());
    const auto r = rec.Tap(700);
    EXPECT_TRUE(r.completed);
    // One tap stamps all three blocks, leaving the index one past the last.
    EXPECT_EQ(rec.Index(), 3);
    EXPECT_EQ(rec.Timestamps(), (std::vector<quint32>{700, 700, 700}));
    TTapSyncRecorder empty;
    EXPECT_FALSE(empty.Arm());
}

class TapSyncEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<TLyricMark> marks{{1000, "old "}, {2000, "lyrics"}, {2500, "\n"}};
        const std::vector<TLyricMark> chords{{1000, "C"}, {3000, "G"}};
        doc.LoadData(marks, chords, 60);
    }
    std::vector<TLyricMark> lyricsOf() const
    {
        std::vector<TLyricMark> l, c;
        doc.ToMarks(l, c);
        return l;
    }
    std::vector<TLyricMark> chordsOf() const
    {
        std::vector<TLyricMark> l, c;
        doc.ToMarks(l, c);
        return c;
    }
    TKaraokeEditorDoc doc;
};

TEST_F(TapSyncEnd, FourOfTenTapsReplaceTheLyricsInOneUndoStep)
{
    // Copied before EndSync alters the document, to compare with the state after Undo.
    const auto before = doc.Blocks();
    TTapSyncRecorder rec;
    rec.Prepare(false, false);
    // Four taps stamp six of these ten blocks: four pieces and the two breaks after "no " and
    // "ue". From "tre" on nothing has a time, so nothing of it reaches the document.
    rec.SetBlocks({P("u"), P("no "), NL, P("d"), P("ue"), NL, P("tre"), NL, P("quat"), P("tro")});
    ASSERT_TRUE(rec.Arm());
    for (quint32 t : {5000u, 5500u, 6000u, 6500u})
        rec.Tap(t);
    // Something must be selected first, or the checks for a cleared selection would prove nothing.
    doc.SetSelectedIdx(1);
    EXPECT_TRUE(rec.EndSync(doc));
    EXPECT_EQ(lyricsOf(),
              (std::vector<TLyricMark>{
                  {5000, "u"}, {5500, "no "}, {5500, "\n"}, {6000, "d"}, {6500, "ue"}, {6500, "\n"}}));
    EXPECT_EQ(chordsOf(), (std::vector<TLyricMark>{{1000, "C"}, {3000, "G"}}));
    EXPECT_EQ(doc.SelectedIdx(), -1);
    EXPECT_TRUE(doc.Selection().empty());
    EXPECT_EQ(doc.CurrentPos(), 0u);
    EXPECT_FALSE(rec.Armed());
    ASSERT_TRUE(doc.Undo());
    ASSERT_EQ(doc.Blocks().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(SameBlockContent(doc.Blocks()[i], before[i])) << i;
    // Nothing is left to undo, so the whole replacement was a single step and loading the data
    // added none.
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(TapSyncEnd, ATapAtZeroIsKeptAndSortsFirst)
{
    TTapSyncRecorder rec;
    rec.Prepare(false, true);
    rec.SetBlocks({P("late"), P("early")});
    ASSERT_TRUE(rec.Arm());
    rec.Tap(4000);
    // Zero is a real time here, not a sign of an untapped piece.
    rec.Tap(0); // a seek back to the start between the taps
    EXPECT_TRUE(rec.EndSync(doc));
    const auto l = lyricsOf();
    // Merging keeps the three loaded marks and adds the two tapped ones, ordered by time instead
    // of by tap.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l.front(), (TLyricMark{0, "early"}));
    EXPECT_EQ(l.back(), (TLyricMark{4000, "late"}));
}

TEST_F(TapSyncEnd, ChordSynchronisationReplacesOrMergesChords)
{
    TTapSyncRecorder rec;
    rec.Prepare(true, false);
    rec.SetBlocks({P("Am"), P("F"), P("E")});
    ASSERT_TRUE(rec.Arm());
    rec.Tap(1500);
    rec.Tap(2500);
    EXPECT_TRUE(rec.EndSync(doc));
    // Both loaded chords are gone, and "E", never tapped, is left out.
    EXPECT_EQ(chordsOf(), (std::vector<TLyricMark>{{1500, "Am"}, {2500, "F"}}));
    EXPECT_EQ(lyricsOf().size(), 3u);

    // The same recorder can be prepared again after EndSync. This time the chords are merged, so
    // "D" at 2000 lands between the two from the first round.
    rec.Prepare(true, true);
    rec.SetBlocks({P("D")});
    ASSERT_TRUE(rec.Arm());
    rec.Tap(2000);
    EXPECT_TRUE(rec.EndSync(doc));
    EXPECT_EQ(chordsOf(), (std::vector<TLyricMark>{{1500, "Am"}, {2000, "D"}, {2500, "F"}}));
}

TEST_F(TapSyncEnd, NothingTappedChangesNothing)
{
    TTapSyncRecorder rec;
    rec.Prepare(false, false);
    rec.SetBlocks({P("a")});
    ASSERT_TRUE(rec.Arm());
    // Although replacement was asked for, ending without a tap must not empty the lyrics or leave
    // an undo step.
    EXPECT_FALSE(rec.EndSync(doc));
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(lyricsOf().size(), 3u);
}

} // namespace
