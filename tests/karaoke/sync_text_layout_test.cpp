// Layout of the synchronised-text view with a fixed-pitch measure: where the
// pieces go, which colour each part is drawn in, and where the view scrolls.

#include "karaoke/synctext/sync_text_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

constexpr double kCharWidth = 10;
constexpr double kTextHeight = 18; // a line is 18 + 6 = 24 px
constexpr float kLine = 24;
constexpr float kTop = TSyncTextLayout::FMarginTop;
constexpr float kLeft = TSyncTextLayout::FMarginLeft;

constexpr quint32 kWhite = 0xFFFFFFFF;
constexpr quint32 kRed = 0xFFFF0000;
constexpr quint32 kGrey = 0xFFDDDDDD;
constexpr quint32 kGold = 0xFFFFD700;

class FixedPitch : public SyncTextMeasure {
public:
    double textWidth(const QString &text) const override { return kCharWidth * text.size(); }
    double textHeight(const QString &) const override { return kTextHeight; }
};

TSyncBlock piece(const QString &text)
{
    return {text, false};
}
TSyncBlock lineBreak()
{
    return {QString(), true};
}

// Four syllables of a line, a line break, one more syllable.
std::vector<TSyncBlock> sixPieces()
{
    return {piece("LE"), piece("TE"), piece("FE"), piece("ZE"), lineBreak(), piece("EL")};
}

struct DrawnRun {
    QString text;
    double left;
    double right;
    double top;
    quint32 color;
    bool operator==(const DrawnRun &o) const = default;
};

std::ostream &operator<<(std::ostream &os, const DrawnRun &r)
{
    return os << '"' << r.text.toStdString() << "\" " << r.left << ".." << r.right << " @" << r.top << " #"
              << std::hex << r.color << std::dec;
}

std::vector<DrawnRun> runsOf(TSyncTextLayout &layout)
{
    std::vector<DrawnRun> out;
    for (const SyncTextRun &r : layout.PaintRuns()) {
        EXPECT_DOUBLE_EQ(r.Bottom - r.Top, kLine) << r.Text.toStdString();
        out.push_back({r.Text, r.Left, r.Right, r.Top, r.Color});
    }
    return out;
}

TEST(SyncTextLayout, SixPiecesMakeTwoLinesColouredAroundTheCurrentOne)
{
    FixedPitch measure;
    TSyncTextLayout layout(measure);
    layout.LoadBlocks(sixPieces());
    const std::vector<TVisualToken> &tokens = layout.Tokens();
    ASSERT_EQ(tokens.size(), 5u);
    const qint32 blockIdx[] = {0, 1, 2, 3, 5};
    for (size_t i = 0; i < tokens.size(); ++i) {
        const float row = i < 4 ? 0 : 1;
        const float column = i < 4 ? static_cast<float>(i) : 0;
        EXPECT_EQ(tokens[i].BlockIdx, blockIdx[i]) << i;
        EXPECT_FLOAT_EQ(tokens[i].X, kLeft + column * 20) << i;
        EXPECT_FLOAT_EQ(tokens[i].Y, kTop + row * kLine) << i;
        EXPECT_FLOAT_EQ(tokens[i].W, 20) << i;
        EXPECT_FLOAT_EQ(tokens[i].H, kLine) << i;
        EXPECT_FALSE(tokens[i].IsNewLine);
    }
    EXPECT_DOUBLE_EQ(layout.ContentHeight(), kTop + (kTop + kLine) + kLine);

    layout.SetCurrent(2);
    const float second = kTop + kLine;
    const std::vector<DrawnRun> expected = {
        {"LE", 12, 34, kTop, kWhite},
        {"TE", 32, 54, kTop, kWhite},
        {"FE", 52, 74, kTop, kRed},
        // A coming piece: its first letter in gold, one pixel wider, the rest
        // in grey from that letter's width on.
        {"Z", 72, 83, kTop, kGold},
        {"E", 82, 94, kTop, kGrey},
        {"E", 12, 23, second, kGold},
        {"L", 22, 34, second, kGrey},
    };
    EXPECT_EQ(runsOf(layout), expected);
}

TEST(SyncTextLayout, ColoursFollowTheCurrentIndex)
{
    FixedPitch measure;
    TSyncTextLayout layout(measure);
    // Before the first tap every piece is coming; a one-letter piece has no
    // separate accent.
    layout.LoadBlocks({piece("A"), piece("mo"), lineBreak(), piece("re")});
    EXPECT_EQ(runsOf(layout), (std::vector<DrawnRun>{{"A", 12, 24, kTop, kGrey},
                                                     {"m", 22, 33, kTop, kGold},
                                                     {"o", 32, 44, kTop, kGrey},
                                                     {"r", 12, 23, kTop + kLine, kGold},
                                                     {"e", 22, 34, kTop + kLine, kGrey}}));
    // The index of a line break: everything before it done, after it coming.
    layout.SetCurrent(2);
    EXPECT_EQ(runsOf(layout), (std::vector<DrawnRun>{{"A", 12, 24, kTop, kWhite},
                                                     {"mo", 22, 44, kTop, kWhite},
                                                     {"r", 12, 23, kTop + kLine, kGold},
                                                     {"e", 22, 34, kTop + kLine, kGrey}}));
    // Past the last piece: all done.
    layout.SetCurrent(4);
    for (const SyncTextRun &r : layout.PaintRuns())
        EXPECT_EQ(r.Color, kWhite) << r.Text.toStdString();
}

TEST(SyncTextLayout, AccentTakesTheWholeFirstCharacter)
{
    FixedPitch measure;
    TSyncTextLayout layout(measure);
    const QString accented = QStringLiteral("e\u0301ra");    // e + combining acute
    const QString clef = QString::fromUcs4(U"\U0001D11Edo"); // a surrogate pair first
    const QString lone = QStringLiteral("e\u0301");          // one character, two units
    layout.LoadBlocks({piece(accented), piece(clef), piece(lone)});
    const std::vector<SyncTextRun> runs = layout.PaintRuns();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].Text, accented.left(2));
    EXPECT_EQ(runs[0].Color, kGold);
    EXPECT_EQ(runs[1].Text, QStringLiteral("ra"));
    EXPECT_EQ(runs[2].Text, clef.left(2));
    EXPECT_EQ(runs[3].Text, QStringLiteral("do"));
    EXPECT_EQ(runs[4].Text, lone);
    EXPECT_EQ(runs[4].Color, kGrey);
}

TEST(SyncTextLayout, PiecesFlowOntoVisualLines)
{
    struct Case {
        const char *name;
        std::vector<TSyncBlock> blocks;
        bool onePerLine;
        std::vector<int> rows; // visual line of each token
    };
    const QString six = QString(600, 'a');
    const Case cases[] = {
        {"flowing", {piece("Ciao "), piece("a"), piece("mo"), piece("re")}, false, {0, 0, 0, 0}},
        {"one per line", {piece("C"), piece("Am"), piece("F"), piece("G7")}, true, {0, 1, 2, 3}},
        // The second would pass 999 characters on the line.
        {"600 + 600 wrap", {piece(six), piece(six)}, false, {0, 1}},
        {"exactly 999 stay", {piece(QString(500, 'b')), piece(QString(499, 'c'))}, false, {0, 0}},
        {"1000 wrap", {piece(QString(500, 'b')), piece(QString(500, 'c'))}, false, {0, 1}},
        // A piece longer than a line still starts the first line.
        {"one long piece", {piece(QString(1200, 'd')), piece("x")}, false, {0, 1}},
        {"a break resets the count", {piece(six), lineBreak(), piece(six), piece("x")}, false, {0, 1, 1}},
        // An empty line between two line breaks.
        {"two breaks", {piece("a"), lineBreak(), lineBreak(), piece("b")}, false, {0, 2}},
    };
    for (const Case &c : cases) {
        FixedPitch measure;
        TSyncTextLayout layout(measure);
        layout.SetOnePerLine(c.onePerLine);
        layout.LoadBlocks(c.blocks);
        const std::vector<TVisualToken> &tokens = layout.Tokens();
        ASSERT_EQ(tokens.size(), c.rows.size()) << c.name;
        float x = kLeft;
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (i > 0 && c.rows[i] != c.rows[i - 1])
                x = kLeft;
            EXPECT_FLOAT_EQ(tokens[i].Y, kTop + c.rows[i] * kLine) << c.name << " " << i;
            EXPECT_FLOAT_EQ(tokens[i].X, x) << c.name << " " << i;
            x += tokens[i].W;
        }
    }
}

TEST(SyncTextLayout, ChangingTheFlowLaysThePiecesOutAgain)
{
    FixedPitch measure;
    TSyncTextLayout layout(measure);
    layout.LoadBlocks({piece("C"), piece("G")});
    EXPECT_FLOAT_EQ(layout.Tokens()[1].Y, kTop);
    layout.SetOnePerLine(true);
    EXPECT_FALSE(layout.Measured());
    EXPECT_FLOAT_EQ(layout.Tokens()[1].Y, kTop + kLine);
    layout.SetOnePerLine(false);
    layout.SetMaxLineChars(1);
    EXPECT_FLOAT_EQ(layout.Tokens()[1].Y, kTop + kLine);

    layout.Clear();
    EXPECT_TRUE(layout.Tokens().empty());
    EXPECT_TRUE(layout.PaintRuns().empty());
    EXPECT_EQ(layout.CurrentIndex(), 0);
    layout.LoadBlocks({piece("a")});
    EXPECT_EQ(layout.CurrentIndex(), -1);
}

TEST(SyncTextLayout, ScrollsOnlyFromTheFourthVisualLine)
{
    // Six visual lines of one piece each: the pieces sit at even indexes,
    // the line breaks at odd ones.
    std::vector<TSyncBlock> blocks;
    for (int line = 0; line < 6; ++line) {
        if (line > 0)
            blocks.push_back(lineBreak());
        blocks.push_back(piece(QStringLiteral("line %1").arg(line + 1)));
    }
    const auto lineY = [](int line) { return double(kTop + line * kLine); };
    struct Case {
        qint32 current;
        std::optional<double> top;
    };
    const Case cases[] = {
        {-1, std::nullopt},
        {0, std::nullopt},
        {4, std::nullopt},         // third line
        {5, std::nullopt},         // a line break: recolours only
        {6, lineY(3) - 3 * kLine}, // fourth line: three lines stay above
        {10, lineY(2)},            // sixth line: the view's top is the third line
        {11, std::nullopt},        // past the pieces
    };
    FixedPitch measure;
    TSyncTextLayout layout(measure);
    layout.LoadBlocks(blocks);
    for (const Case &c : cases) {
        layout.SetCurrent(c.current);
        EXPECT_EQ(layout.ScrollTopForCurrent(), c.top) << c.current;
    }
    // Fewer lines kept above.
    layout.FScrollAfterLine = 1;
    layout.SetCurrent(2);
    EXPECT_EQ(layout.ScrollTopForCurrent(), lineY(0));
}

TEST(SyncTextLayout, ScrollUsesThePiecesJustLoaded)
{
    FixedPitch measure;
    TSyncTextLayout layout(measure);
    std::vector<TSyncBlock> tall;
    for (int i = 0; i < 8; ++i)
        tall.push_back(piece(QString::number(i)));
    layout.SetOnePerLine(true);
    layout.LoadBlocks(tall);
    ASSERT_EQ(layout.Tokens().size(), 8u);
    // New pieces, not laid out yet: the old tokens must not decide.
    layout.LoadBlocks({piece("a"), piece("b")});
    layout.SetCurrent(5);
    EXPECT_EQ(layout.ScrollTopForCurrent(), std::nullopt);
    layout.SetCurrent(1);
    EXPECT_EQ(layout.ScrollTopForCurrent(), std::nullopt);
}

} // namespace
