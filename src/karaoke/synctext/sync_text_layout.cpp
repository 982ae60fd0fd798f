/*
 * Turns a list of pieces into positioned tokens and answers drawing and scrolling requests from
 * them. Loading pieces or changing a wrapping setting only clears FMeasured; the next call that
 * needs tokens or the line height runs Measure(). ContentHeight, PaintRuns and ScrollTopForCurrent
 * all go through Tokens() for this. The current index plays no part in measuring, so moving it
 * recolours without a new layout.
 */
#include "karaoke/synctext/sync_text_layout.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace {

// Length of the first character as the reader sees it (a letter with its
// combining accents, a surrogate pair), so the accent never splits one.
qsizetype FirstCharacterLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? next : text.size();
}

} // namespace

TSyncTextLayout::TSyncTextLayout(const SyncTextMeasure &measure) : measure_(measure) {}

// The old tokens stay in FTokens until the next Measure(), so FMeasured must drop here or they
// would be served with indexes that belong to the earlier pieces.
void TSyncTextLayout::LoadBlocks(std::vector<TSyncBlock> blocks)
{
    FBlocks = std::move(blocks);
    FCurrentIndex = -1;
    FMeasured = false;
}

void TSyncTextLayout::Clear()
{
    FBlocks.clear();
    FTokens.clear();
    FCurrentIndex = 0;
    FMeasured = false;
}

void TSyncTextLayout::SetOnePerLine(bool on)
{
    if (FOnePerLine != on)
        FMeasured = false;
    FOnePerLine = on;
}

void TSyncTextLayout::SetMaxLineChars(qint32 chars)
{
    if (FMaxLineChars != chars)
        FMeasured = false;
    FMaxLineChars = chars;
}

const std::vector<TVisualToken> &TSyncTextLayout::Tokens()
{
    if (!FMeasured)
        Measure();
    return FTokens;
}

double TSyncTextLayout::LineHeight()
{
    if (!FMeasured)
        Measure();
    return FLineHeight;
}

double TSyncTextLayout::ContentHeight()
{
    float lastY = FMarginTop;
    // Tokens() has to run before FLineHeight is read below, since it may measure anew. With a line
    // height of 20 and three lines, the last Y is 50 and the result 80.
    for (const TVisualToken &t : Tokens())
        lastY = std::max(lastY, t.Y);
    return FMarginTop + lastY + FLineHeight;
}

void TSyncTextLayout::Measure()
{
    FTokens.clear();
    FLineHeight = static_cast<float>(measure_.textHeight(QStringLiteral("Ay")) + 6);
    float x = FMarginLeft;
    float y = FMarginTop;
    qsizetype chars = 0; // characters on the visual line so far
    bool first = true;
    for (size_t i = 0; i < FBlocks.size(); ++i) {
        const TSyncBlock &block = FBlocks[i];
        // The test chars > 0 keeps a piece longer than the limit from leaving an empty line before
        // it. With a limit of 10, pieces of 4, 4 and 3 characters break before the third, as 8 + 3
        // exceeds 10.
        const bool newLine = FOnePerLine ? !first : chars > 0 && chars + block.Text.size() > FMaxLineChars;
        if (block.IsNewLine || newLine) {
            x = FMarginLeft;
            y += FLineHeight;
            chars = 0;
        }
        if (block.IsNewLine)
            continue;
        TVisualToken token;
        token.Text = block.Text;
        // Breaks make no token, so a token's place in FTokens can lag behind its block index;
        // colours and the search for the current piece go by BlockIdx.
        token.BlockIdx = static_cast<qint32>(i);
        token.X = x;
        token.Y = y;
        token.W = static_cast<float>(measure_.textWidth(block.Text));
        token.H = FLineHeight;
        FTokens.push_back(token);
        x += token.W;
        chars += block.Text.size();
        first = false;
    }
    FMeasured = true;
}

std::vector<SyncTextRun> TSyncTextLayout::PaintRuns()
{
    std::vector<SyncTextRun> runs;
    if (FBlocks.empty())
        return runs;
    for (const TVisualToken &t : Tokens()) {
        const double bottom = t.Y + t.H;
        if (t.BlockIdx > FCurrentIndex) {
            const qsizetype firstLength = FirstCharacterLength(t.Text);
            if (firstLength < t.Text.size()) {
                const QString first = t.Text.left(firstLength);
                const double firstWidth = measure_.textWidth(first);
                runs.push_back({first, t.X, t.Y, t.X + firstWidth + 1, bottom, FColorAccent});
                runs.push_back(
                    {t.Text.mid(firstLength), t.X + firstWidth, t.Y, t.X + t.W + 2.0, bottom, FColorPending});
                continue;
            }
        }
        const quint32 color = t.BlockIdx < FCurrentIndex    ? FColorDone
                              : t.BlockIdx == FCurrentIndex ? FColorCurrent
                                                            : FColorPending;
        runs.push_back({t.Text, t.X, t.Y, t.X + t.W + 2.0, bottom, color});
    }
    return runs;
}

std::optional<double> TSyncTextLayout::ScrollTopForCurrent()
{
    if (FCurrentIndex < 0)
        return std::nullopt;
    const std::vector<TVisualToken> &tokens = Tokens();
    const auto current = std::find_if(tokens.begin(), tokens.end(),
                                      [this](const TVisualToken &t) { return t.BlockIdx == FCurrentIndex; });
    if (current == tokens.end())
        return std::nullopt;
    const float y = current->Y;
    // Visual lines above the current piece: tokens run top to bottom, so
    // each change of Y before it is one more line.
    qint32 linesAbove = 0;
    for (auto it = tokens.begin(); it != current; ++it) {
        // Comparing floats exactly works because the pieces of one line copy the same y.
        if (it->Y < y && (it == tokens.begin() || it->Y != std::prev(it)->Y))
            ++linesAbove;
    }
    if (linesAbove < FScrollAfterLine)
        return std::nullopt;
    // With FScrollAfterLine at 3 and a line height of 20, a piece on the fifth line has Y 90 and
    // four lines above it, so the top becomes 90 - 60 = 30.
    return std::max(0.0, static_cast<double>(y) - FScrollAfterLine * static_cast<double>(FLineHeight));
}
