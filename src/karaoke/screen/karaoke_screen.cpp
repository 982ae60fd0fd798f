#include "karaoke/screen/karaoke_screen.h"

#include "common/options.h"
#include "karaoke/lyric_model.h"
#include "karaoke/screen/sung_split.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

// Rows shown per mode (fore and back labels; shadows also need the option).
constexpr bool kRowsShown[4][kKaraokeRowCount] = {
    {false, false, false, false, false, false},
    {false, true, true, false, false, false},
    {true, true, true, true, false, false},
    {true, true, true, true, true, true},
};

// The largest pixel size from `base` down to kKaraokeMinFontSize at which
// `fits` holds, or the smallest when none does. Text grows with its size, so
// the sizes are searched by halving.
int LargestFittingSize(int base, const std::function<bool(int)> &fits)
{
    if (base <= kKaraokeMinFontSize || fits(base))
        return base;
    int best = kKaraokeMinFontSize;
    int low = kKaraokeMinFontSize + 1;
    int high = base - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (fits(mid)) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return best;
}

void setRowFont(TKaraokeLine &line, int size)
{
    for (TKaraokeLabel *label : {&line.LabelFore, &line.LabelBack, &line.LabelShadow})
        label->FontSize = size;
}

// Wrapped rows paint their sung part themselves, from the count in the tag:
// the two rows above the sung line were sung whole, the rows below it not yet.
void setWrappedSungCounts(TKaraokeLines &lines, const QString &SungText)
{
    auto back = [&lines](int row) -> TKaraokeLabel & { return lines[static_cast<size_t>(row)].LabelBack; };
    back(0).Tag = static_cast<int>(back(0).Text.size());
    back(1).Tag = static_cast<int>(back(1).Text.size());
    back(2).Tag = SungCharCount(back(2).Text, SungText);
    for (int row = 3; row < kKaraokeRowCount; ++row)
        back(row).Tag = 0;
}

} // namespace

KaraokeClock SteadyKaraokeClock()
{
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
}

TKaraokeScreen::TKaraokeScreen(const KaraokeTextMeasure &measure, KaraokeClock clock)
    : measure_(measure), clock_(clock ? std::move(clock) : SteadyKaraokeClock())
{
    for (TKaraokeLine &line : FKaraokeLines)
        line.LabelShadow.Color = kKaraokeShadowColor;
    FInited = true;
}

void TKaraokeScreen::SetParentSize(double width, double height)
{
    parentWidth_ = std::max(0.0, width);
    parentHeight_ = std::max(0.0, height);
}

void TKaraokeScreen::ClearScreen()
{
    const TKaraokeLines before = FKaraokeLines;
    for (TKaraokeLine &line : FKaraokeLines) {
        for (TKaraokeLabel *label : {&line.LabelFore, &line.LabelBack, &line.LabelShadow}) {
            label->Visible = false;
            label->Text.clear();
            label->Tag = 0;
        }
    }
    NotifyIfChanged(before, LayoutY());
}

void TKaraokeScreen::StartScreen()
{
    const TKaraokeLines before = FKaraokeLines;
    const double layoutYBefore = LayoutY();
    const bool knownMode = FModeLines >= 0 && FModeLines <= 3;
    FMultiLine = FModeLines == 3;
    for (int i = 0; i < kKaraokeRowCount; ++i) {
        TKaraokeLine &line = FKaraokeLines[static_cast<size_t>(i)];
        const bool shown = knownMode && kRowsShown[FModeLines][i];
        line.LabelFore.Visible = shown;
        line.LabelBack.Visible = shown;
        line.LabelShadow.Visible = shown && FKaraokeShadow;
        // Texts of the previous mode would show in the wrong places (a sung
        // colour on a line nobody sings); the next DrawKaraoke fills the rows.
        for (TKaraokeLabel *label : {&line.LabelFore, &line.LabelBack, &line.LabelShadow}) {
            label->Text.clear();
            label->Tag = 0;
        }
    }
    // The rows' places, heights and widths differ between the scrolling
    // mode and the others.
    ApplyFont();
    LayoutLines();
    FitLabels(FModeLines);
    // Only the scrolling mode moves the rows.
    if (!FMultiLine)
        FAnimation.Reset();
    NotifyIfChanged(before, layoutYBefore);
}

void TKaraokeScreen::Resize()
{
    const TKaraokeLines before = FKaraokeLines;
    const double layoutYBefore = LayoutY();
    ApplyFont();
    LayoutLines();
    FitLabels(FModeLines);
    NotifyIfChanged(before, layoutYBefore);
}

int TKaraokeScreen::RowSpacing() const
{
    return 2 * (static_cast<int>(std::floor(parentHeight_)) / 10);
}

void TKaraokeScreen::ApplyFont()
{
    const int size = FontSize();
    for (TKaraokeLine &line : FKaraokeLines) {
        for (TKaraokeLabel *label : {&line.LabelFore, &line.LabelBack, &line.LabelShadow}) {
            label->FontSize = size;
            label->Bold = FKaraokeBold;
        }
    }
}

void TKaraokeScreen::LayoutLines()
{
    // Rows lie exactly one spacing apart, row 0 half a spacing from the top,
    // so the scroll by one spacing puts every row where the one above it was
    // and the rows at rest tile the height: row 0 above it, rows 1 to 5 in it.
    const int f = FKaraokeLines[0].LabelBack.FontSize;
    const int spacing = RowSpacing();
    for (int i = 0; i < kKaraokeRowCount; ++i) {
        TKaraokeLine &line = FKaraokeLines[static_cast<size_t>(i)];
        const int top = spacing * i;
        if (FMultiLine) {
            // The label is the row's spacing; the line's rows are centred in it.
            for (TKaraokeLabel *label : {&line.LabelFore, &line.LabelBack, &line.LabelShadow})
                label->Height = spacing;
            line.LabelFore.Y = top;
        } else {
            // One row of text at the top of the label, which starts halfway
            // down the row's spacing.
            line.LabelFore.Height = f + 8;
            line.LabelShadow.Height = f + 8;
            line.LabelBack.Height = 2 * f + 8;
            line.LabelFore.Y = top + spacing / 2;
        }
        line.LabelBack.Y = line.LabelFore.Y;
        line.LabelShadow.Y = line.LabelFore.Y + kKaraokeShadowOffset;
        line.LabelFore.WordWrap = FMultiLine;
        line.LabelBack.WordWrap = FMultiLine;
        line.LabelShadow.WordWrap = FMultiLine;
    }
    FAnimation.StartValue = 0.0;
    FAnimation.StopValue = -spacing; // one row spacing upwards
}

void TKaraokeScreen::SetLineColors(int kind)
{
    auto back = [this](int row) -> TKaraokeLabel & {
        return FKaraokeLines[static_cast<size_t>(row)].LabelBack;
    };
    switch (kind) {
    case 0:
        back(1).Color = FBackColor;
        back(2).Color = FInactiveColor;
        break;
    case 1:
        back(0).Color = FBackColor;
        back(1).Color = FBackColor;
        back(2).Color = FInactiveColor;
        back(3).Color = FInactiveColor;
        break;
    case 2:
        back(0).Color = FInactiveColor;
        back(1).Color = FInactiveColor;
        back(2).Color = FBackColor;
        back(3).Color = FBackColor;
        break;
    case 3:
        // The scrolling mode paints its rows itself.
        for (int row = 0; row < kKaraokeRowCount; ++row)
            back(row).Color = 0;
        break;
    default:
        break;
    }
    for (TKaraokeLine &line : FKaraokeLines)
        line.LabelFore.Color = FForeColor;
}

void TKaraokeScreen::FitRow(int row, int line, double &width)
{
    TKaraokeLine &target = FKaraokeLines[static_cast<size_t>(row)];
    const double w = parentWidth_;
    int size = FontSize();
    if (cursor().CurrentLine < kKaraokeLastDrawableLine) {
        // A line wider than twice the width, or taller than the row spacing,
        // does not fit at any stretch: it takes a smaller font.
        const QString &text = lineText(line);
        const bool bold = target.LabelBack.Bold;
        const auto widthAt = [&](int px) { return measure_.textWidth(text, px, bold) + 10.0; };
        const double spacing = RowSpacing();
        if (!text.isEmpty()) {
            size = LargestFittingSize(size, [&](int px) {
                return widthAt(px) <= 2.0 * w && measure_.rowHeight(px, bold) + ShadowRoom() <= spacing;
            });
        }
        width = widthAt(size);
    }
    setRowFont(target, size);
    if (!FMultiLine) {
        target.LabelFore.Height = size + 8;
        target.LabelShadow.Height = size + 8;
        target.LabelBack.Height = 2 * size + 8;
    }
    const double scale = width > 0.0 ? std::clamp(w / width, 0.5, 2.0) : 2.0;
    const double x = CENTERED_KARAOKE ? std::trunc((w - width * scale) / 2.0) : 0.0;
    for (TKaraokeLabel *label : {&target.LabelFore, &target.LabelBack}) {
        label->Width = kKaraokeLabelWidth;
        label->X = x;
        label->ScaleX = scale;
    }
    target.LabelBack.Centered = false;
}

void TKaraokeScreen::StretchLabels(int mode)
{
    const TKaraokeLines before = FKaraokeLines;
    FitLabels(mode);
    NotifyIfChanged(before, LayoutY());
}

void TKaraokeScreen::FitLabels(int mode)
{
    const double w = parentWidth_;
    double width = w; // used while no line is measured
    const int cl = cursor().CurrentLine;
    if (mode == 1) {
        FitRow(1, cl, width);
        FitRow(2, cl + 1, width);
    } else if (mode == 2) {
        const int b = cl - cl % 4;
        const int g = (cl % 4 <= 1) ? 0 : 2;
        for (int j = 0; j < 4; ++j) {
            const int h = g + j;
            FitRow(h % 4, b + h, width);
        }
    } else if (mode == 3 && FMultiLine) {
        for (int i = 0; i < kKaraokeRowCount; ++i) {
            TKaraokeLine &line = FKaraokeLines[static_cast<size_t>(i)];
            for (TKaraokeLabel *label : {&line.LabelFore, &line.LabelBack, &line.LabelShadow}) {
                label->X = 0.0;
                label->Width = w;
                label->ScaleX = 1.0;
            }
            line.LabelBack.Centered = CENTERED_KARAOKE; // the rows are wrapped and centred when painted
            FitScrollingRow(i);
        }
    } else if (mode == 3) {
        for (int i = 0; i < kKaraokeRowCount; ++i) {
            if (cl - 2 + i >= 0)
                FitRow(i, cl - 2 + i, width);
        }
    }
    if (FKaraokeShadow) {
        for (TKaraokeLine &line : FKaraokeLines) {
            line.LabelShadow.ScaleX = line.LabelBack.ScaleX;
            line.LabelShadow.X = line.LabelBack.X + kKaraokeShadowOffset;
            line.LabelShadow.Width = line.LabelBack.Width;
        }
    }
}

const QString &TKaraokeScreen::lineText(int index) const
{
    static const QString none;
    // Empty outside the table, before line 0 too.
    return model_ ? model_->LineTexts[index] : none;
}

const LyricCursor &TKaraokeScreen::cursor() const
{
    static const LyricCursor start;
    return cursor_ ? *cursor_ : start;
}

void TKaraokeScreen::SetLyrics(const LyricModel &model, const LyricCursor &cursor)
{
    model_ = &model;
    cursor_ = &cursor;
}

void TKaraokeScreen::DrawKaraoke(const LyricModel &model, const LyricCursor &cursor)
{
    SetLyrics(model, cursor);
    const int cl = cursor.CurrentLine;
    const QString &SungText = cursor.SungText;
    if (cl >= kKaraokeLastDrawableLine)
        return;
    const TKaraokeLines before = FKaraokeLines;
    if (FModeLines == 1)
        DrawTwoLines(cl, SungText);
    else if (FModeLines == 2)
        DrawFourLines(cl, SungText);
    else if (FModeLines == 3)
        DrawScrollingLines(cl, SungText, before);
    NotifyIfChanged(before, LayoutY());
}

void TKaraokeScreen::DrawTwoLines(int cl, const QString &SungText)
{
    SetLineColors(0);
    Row(1).LabelFore.Text = SungText;
    Row(1).LabelBack.Text = lineText(cl);
    Row(2).LabelBack.Text = lineText(cl + 1);
    CopyShadowTexts(1, 3);
}

void TKaraokeScreen::DrawFourLines(int cl, const QString &SungText)
{
    const int f = cl % 4;
    const int b = cl - f;
    for (int i = 0; i < 4; ++i)
        Row(i).LabelFore.Text.clear();
    if (f <= 1) {
        SetLineColors(1);
        for (int i = 0; i < 4; ++i)
            Row(i).LabelBack.Text = lineText(b + i);
        if (f == 0) {
            Row(0).LabelFore.Text = SungText;
        } else {
            Row(0).LabelFore.Text = lineText(b);
            Row(1).LabelFore.Text = SungText;
        }
    } else {
        SetLineColors(2);
        // The upper pair already shows the next two lines.
        Row(0).LabelBack.Text = lineText(b + 4);
        Row(1).LabelBack.Text = lineText(b + 5);
        Row(2).LabelBack.Text = lineText(b + 2);
        Row(3).LabelBack.Text = lineText(b + 3);
        if (f == 2) {
            Row(2).LabelFore.Text = SungText;
        } else {
            Row(2).LabelFore.Text = lineText(b + 2);
            Row(3).LabelFore.Text = SungText;
        }
    }
    CopyShadowTexts(0, 4);
}

void TKaraokeScreen::DrawScrollingLines(int cl, const QString &SungText, const TKaraokeLines &before)
{
    SetLineColors(3);
    // Lines before line 0 are empty (the table gives "" for them), so a
    // seek back to the first lines leaves no earlier text above them.
    for (int i = 0; i < kKaraokeRowCount; ++i)
        Row(i).LabelBack.Text = lineText(cl - 2 + i);
    if (FMultiLine) {
        setWrappedSungCounts(FKaraokeLines, SungText);
        // A row that took another line takes the font that line fits in.
        for (int i = 0; i < kKaraokeRowCount; ++i) {
            if (Row(i).LabelBack.Text != before[static_cast<size_t>(i)].LabelBack.Text)
                FitScrollingRow(i);
        }
    } else {
        Row(0).LabelFore.Text = Row(0).LabelBack.Text;
        Row(1).LabelFore.Text = Row(1).LabelBack.Text;
        Row(2).LabelFore.Text = SungText;
        CopyShadowTexts(0, kKaraokeRowCount);
    }
}

void TKaraokeScreen::CopyShadowTexts(int first, int end)
{
    if (!FKaraokeShadow)
        return;
    for (int i = first; i < end; ++i)
        Row(i).LabelShadow.Text = Row(i).LabelBack.Text;
}

void TKaraokeScreen::ScrollLines(double durationSec)
{
    if (FModeLines != 3)
        return;
    const double layoutYBefore = LayoutY();
    FAnimation.Duration = std::max(0.0, durationSec);
    FAnimation.Start(clock_());
    // A running scroll is news even at an unchanged offset: the owner starts
    // advancing it.
    if (changed_ && (FAnimation.Running() || layoutYBefore != LayoutY()))
        changed_();
}

bool TKaraokeScreen::AdvanceAnimation()
{
    const double layoutYBefore = LayoutY();
    FAnimation.Advance(clock_());
    NotifyIfChanged(FKaraokeLines, layoutYBefore);
    return FAnimation.Running();
}

void TKaraokeScreen::NotifyIfChanged(const TKaraokeLines &before, double layoutYBefore)
{
    if (changed_ && (before != FKaraokeLines || layoutYBefore != LayoutY()))
        changed_();
}

double TKaraokeScreen::RowHeight(const TKaraokeLabel &label) const
{
    return measure_.rowHeight(label.FontSize, label.Bold);
}

double TKaraokeScreen::ScrollingRowWidth(const TKaraokeLabel &label) const
{
    return label.Width - ShadowRoom();
}

bool TKaraokeScreen::ScrollingTextFits(const TKaraokeLabel &label, int fontSize) const
{
    TKaraokeLabel sized = label;
    sized.FontSize = fontSize;
    const double width = ScrollingRowWidth(sized);
    const QStringList rows = WrapTextToWidth(sized.Text, width, sized);
    if (rows.size() * RowHeight(sized) + ShadowRoom() > sized.Height)
        return false;
    return std::all_of(rows.begin(), rows.end(), [&](const QString &row) {
        return measure_.textWidth(row, fontSize, sized.Bold) <= width;
    });
}

void TKaraokeScreen::FitScrollingRow(int row)
{
    TKaraokeLine &line = FKaraokeLines[static_cast<size_t>(row)];
    const TKaraokeLabel &back = line.LabelBack;
    // Wrapped into two rows, a line whose rows are still too wide or too
    // tall for its label takes a smaller font.
    int size = FontSize();
    if (!back.Text.isEmpty())
        size = LargestFittingSize(size, [&](int px) { return ScrollingTextFits(back, px); });
    setRowFont(line, size);
}

QStringList TKaraokeScreen::WrapTextToWidth(const QString &text, double width,
                                            const TKaraokeLabel &label) const
{
    // Empty words (runs of blanks) are kept, so that the rows joined again
    // with one blank at the break give back the text character for character.
    const QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    QStringList rows;
    QString current;
    bool currentHasWords = false;
    for (const QString &word : words) {
        const QString candidate = currentHasWords ? current + QLatin1Char(' ') + word : word;
        if (rows.isEmpty() && currentHasWords &&
            measure_.textWidth(candidate, label.FontSize, label.Bold) > width) {
            rows << current;
            current = word;
        } else {
            current = candidate;
        }
        currentHasWords = true;
    }
    if (currentHasWords)
        rows << current;
    return rows;
}

void TKaraokeScreen::DrawSungText(std::vector<KaraokeTextRun> &runs, const QString &rowText, int sungCount,
                                  int offset, double y, double x) const
{
    const int length = static_cast<int>(rowText.size());
    const int d = SnapToGraphemeBoundary(rowText, std::clamp(sungCount - offset, 0, length));
    if (FKaraokeShadow)
        runs.push_back({rowText, x + kKaraokeShadowOffset, y + kKaraokeShadowOffset, 1.0, kKaraokeShadowColor,
                        0, 0, 0, false});
    runs.push_back({rowText, x, y, 1.0, FBackColor, FForeColor, d, 0, false});
}

const QStringList &TKaraokeScreen::WrappedRows(int row, double width) const
{
    const TKaraokeLabel &label = FKaraokeLines[static_cast<size_t>(row)].LabelBack;
    WrapMemo &memo = wraps_[static_cast<size_t>(row)];
    if (memo.Width != width || memo.FontSize != label.FontSize || memo.Bold != label.Bold ||
        memo.Text != label.Text) {
        memo.Rows = WrapTextToWidth(label.Text, width, label);
        memo.Text = label.Text;
        memo.Width = width;
        memo.FontSize = label.FontSize;
        memo.Bold = label.Bold;
    }
    return memo.Rows;
}

std::vector<KaraokeTextRun> TKaraokeScreen::PaintScrollingLine(int row) const
{
    std::vector<KaraokeTextRun> runs;
    if (row < 0 || row >= kKaraokeRowCount)
        return runs;
    const TKaraokeLabel &label = FKaraokeLines[static_cast<size_t>(row)].LabelBack;
    if (label.Text.isEmpty())
        return runs;
    const double r = RowHeight(label);
    const QStringList &rows = WrappedRows(row, ScrollingRowWidth(label));
    double y = (label.Height - rows.size() * r) / 2.0;
    int offset = 0;
    for (const QString &text : rows) {
        const double x =
            label.Centered ? (label.Width - measure_.textWidth(text, label.FontSize, label.Bold)) / 2.0 : 0.0;
        DrawSungText(runs, text, label.Tag, offset, label.Y + y, label.X + x);
        offset += static_cast<int>(text.size()) + 1; // the blank dropped at the break
        y += r;
    }
    for (KaraokeTextRun &run : runs) {
        run.ScaleX = label.ScaleX;
        run.Y += LayoutY();
        run.FontSize = label.FontSize;
        run.Bold = label.Bold;
    }
    return runs;
}

std::vector<KaraokeTextRun> TKaraokeScreen::TextRuns() const
{
    std::vector<KaraokeTextRun> runs;
    for (int i = 0; i < kKaraokeRowCount; ++i) {
        const TKaraokeLine &line = FKaraokeLines[static_cast<size_t>(i)];
        const TKaraokeLabel &back = line.LabelBack;
        if (FMultiLine) {
            if (back.Visible) {
                std::vector<KaraokeTextRun> rows = PaintScrollingLine(i);
                runs.insert(runs.end(), rows.begin(), rows.end());
            }
            continue;
        }
        // Text sits at the top of the label, centred in the height of one row.
        const TKaraokeLabel &shadow = line.LabelShadow;
        if (shadow.Visible && !shadow.Text.isEmpty()) {
            const double pad = (shadow.Height - RowHeight(shadow)) / 2.0;
            runs.push_back({shadow.Text, shadow.X, shadow.Y + pad + LayoutY(), shadow.ScaleX, shadow.Color, 0,
                            0, shadow.FontSize, shadow.Bold});
        }
        if (back.Visible && !back.Text.isEmpty()) {
            // The fore label holds the sung part of the back label's line: it is
            // drawn as the line itself, clipped after the sung characters.
            const TKaraokeLabel &fore = line.LabelFore;
            const int sung = fore.Visible ? SungCharCount(back.Text, fore.Text) : 0;
            const double pad = (fore.Height - RowHeight(back)) / 2.0;
            runs.push_back({back.Text, back.X, back.Y + pad + LayoutY(), back.ScaleX, back.Color, fore.Color,
                            sung, back.FontSize, back.Bold});
        }
    }
    return runs;
}

TKaraokeScreen *KaraokeScreen = nullptr;

void ApplyKaraokeScreenOptions(TKaraokeScreen &screen, bool start)
{
    screen.FForeColor = FORESYNCCOLOR;
    screen.FBackColor = BACKCOLORACTIVE;
    screen.FInactiveColor = BACKCOLORUNACTIVE;
    screen.FKaraokeSize = static_cast<qint32>(KARAOKE_SIZE_MAIN);
    screen.FKaraokeBold = KAR_BOLD;
    screen.FKaraokeShadow = KAR_SHADOWS;
    screen.FKaraokeCentered = CENTERED_KARAOKE;
    screen.FModeLines = static_cast<qint32>(KAR_MODE_LINES);
    screen.Resize();
    if (start)
        screen.StartScreen();
}
