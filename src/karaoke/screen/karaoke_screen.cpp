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

const QString &lineText(int index)
{
    return LineTexts[index]; // empty outside the table, before line 0 too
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
    StretchLabels(FModeLines);
    NotifyIfChanged(before, layoutYBefore);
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
    const int h = static_cast<int>(std::floor(parentHeight_));
    const int f = FKaraokeLines[0].LabelBack.FontSize;
    const int s = h / 10;
    for (int i = 0; i < kKaraokeRowCount; ++i) {
        TKaraokeLine &line = FKaraokeLines[static_cast<size_t>(i)];
        const double y = static_cast<double>(static_cast<qint64>(h) * (i + 1) / 5 - s);
        line.LabelFore.Height = f + 8;
        line.LabelShadow.Height = f + 8;
        line.LabelBack.Height = 2 * f + 8; // room for two rows of text
        line.LabelFore.WordWrap = FMultiLine;
        line.LabelBack.WordWrap = FMultiLine;
        line.LabelShadow.WordWrap = FMultiLine;
        line.LabelFore.Y = y;
        line.LabelBack.Y = y;
        line.LabelShadow.Y = y + 2;
    }
    FAnimation.StartValue = 0.0;
    FAnimation.StopValue = -2.0 * s; // one row spacing upwards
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
    if (CurrentLine < kKaraokeLastDrawableLine)
        width = measure_.textWidth(lineText(line), target.LabelBack.FontSize, target.LabelBack.Bold) + 10.0;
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
    const double w = parentWidth_;
    double width = w; // used while no line is measured
    const int cl = CurrentLine;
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
        for (TKaraokeLine &line : FKaraokeLines) {
            for (TKaraokeLabel *label : {&line.LabelFore, &line.LabelBack, &line.LabelShadow}) {
                label->X = 0.0;
                label->Width = w;
                label->ScaleX = 1.0;
            }
            line.LabelBack.Centered = CENTERED_KARAOKE; // the rows are wrapped and centred when painted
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
            line.LabelShadow.X = line.LabelBack.X + 2.0;
            line.LabelShadow.Width = line.LabelBack.Width;
        }
    }
    NotifyIfChanged(before, LayoutY());
}

void TKaraokeScreen::DrawKaraoke()
{
    const int cl = CurrentLine;
    if (cl >= kKaraokeLastDrawableLine)
        return;
    const TKaraokeLines before = FKaraokeLines;
    auto row = [this](int i) -> TKaraokeLine & { return FKaraokeLines[static_cast<size_t>(i)]; };
    auto copyShadows = [&](int count) {
        if (!FKaraokeShadow)
            return;
        for (int i = 0; i < count; ++i)
            row(i).LabelShadow.Text = row(i).LabelBack.Text;
    };

    if (FModeLines == 1) {
        SetLineColors(0);
        row(1).LabelFore.Text = SungText;
        row(1).LabelBack.Text = lineText(cl);
        row(2).LabelBack.Text = lineText(cl + 1);
        if (FKaraokeShadow) {
            row(1).LabelShadow.Text = row(1).LabelBack.Text;
            row(2).LabelShadow.Text = row(2).LabelBack.Text;
        }
    } else if (FModeLines == 2) {
        const int f = cl % 4;
        const int b = cl - f;
        for (int i = 0; i < 4; ++i)
            row(i).LabelFore.Text.clear();
        if (f <= 1) {
            SetLineColors(1);
            for (int i = 0; i < 4; ++i)
                row(i).LabelBack.Text = lineText(b + i);
            if (f == 0) {
                row(0).LabelFore.Text = SungText;
            } else {
                row(0).LabelFore.Text = lineText(b);
                row(1).LabelFore.Text = SungText;
            }
        } else {
            SetLineColors(2);
            // The upper pair already shows the next two lines.
            row(0).LabelBack.Text = lineText(b + 4);
            row(1).LabelBack.Text = lineText(b + 5);
            row(2).LabelBack.Text = lineText(b + 2);
            row(3).LabelBack.Text = lineText(b + 3);
            if (f == 2) {
                row(2).LabelFore.Text = SungText;
            } else {
                row(2).LabelFore.Text = lineText(b + 2);
                row(3).LabelFore.Text = SungText;
            }
        }
        copyShadows(4);
    } else if (FModeLines == 3) {
        SetLineColors(3);
        // Lines before line 0 are empty (the table gives "" for them), so a
        // seek back to the first lines leaves no earlier text above them.
        for (int i = 0; i < kKaraokeRowCount; ++i)
            row(i).LabelBack.Text = lineText(cl - 2 + i);
        if (FMultiLine) {
            row(0).LabelBack.Tag = static_cast<int>(row(0).LabelBack.Text.size());
            row(1).LabelBack.Tag = static_cast<int>(row(1).LabelBack.Text.size());
            row(2).LabelBack.Tag = SungCharCount(row(2).LabelBack.Text, SungText);
            for (int i = 3; i < kKaraokeRowCount; ++i)
                row(i).LabelBack.Tag = 0;
        } else {
            row(0).LabelFore.Text = row(0).LabelBack.Text;
            row(1).LabelFore.Text = row(1).LabelBack.Text;
            row(2).LabelFore.Text = SungText;
            copyShadows(kKaraokeRowCount);
        }
    }
    NotifyIfChanged(before, LayoutY());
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
        runs.push_back({rowText, x + 2.0, y + 2.0, 1.0, kKaraokeShadowColor, 0, 0, 0, false});
    runs.push_back({rowText, x, y, 1.0, FBackColor, FForeColor, d, 0, false});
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
    const QStringList rows = WrapTextToWidth(label.Text, label.Width, label);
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

void ApplyKaraokeScreenOptions(TKaraokeScreen &screen)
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
    screen.StartScreen();
}
