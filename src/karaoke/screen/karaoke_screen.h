#pragma once
// TKaraokeScreen: lays the lyric model out on six rows of text, each row a
// fore label (the sung part), a back label (the whole line) and a shadow label
// (the line 2 pixels lower and to the right). Modes: 0 no lyrics, 1 two lines,
// 2 pages of four lines turned two at a time, 3 scrolling, where the rows move
// up by one row spacing at every line change. The screen keeps no lyric state
// of its own: it reads LineTexts of the model and CurrentLine and SungText of
// the cursor that the last DrawKaraoke was given, as they are.
//
// Each row owns one row spacing of the height (a fifth of it). A line is
// fitted into its row: in the two- and four-line modes it is stretched
// horizontally by 0.5 to 2 to the width; in the scrolling mode it is wrapped
// into at most two rows centred in its spacing. A line that does not fit so
// (wider than twice the width, rows taller than the spacing) takes a smaller
// font, down to kKaraokeMinFontSize; only below that is it cut at the edge.
// So at rest every line lies inside the panel, and the line that scrolled
// away lies wholly above it.
//
// The labels are plain records; TextRuns() turns them into the rows of text a
// painter draws. The scroll animation is state advanced by the injected clock,
// and text is measured through an injected KaraokeTextMeasure, so the whole
// layout runs without fonts or a window.
//
// Thread: UI thread only.

#include "karaoke/lyric_model.h"
#include "karaoke/screen/karaoke_scroll_animation.h"
#include "karaoke/screen/karaoke_text_measure.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// Milliseconds of a steady clock.
using KaraokeClock = std::function<qint64()>;
KaraokeClock SteadyKaraokeClock();

// Colour of the shadow text.
inline constexpr quint32 kKaraokeShadowColor = 0xFFA9A9A9;
// Lines from this index on are never drawn.
inline constexpr int kKaraokeLastDrawableLine = 8000;
// Width of a label fitted to one line.
inline constexpr double kKaraokeLabelWidth = 2048.0;
// How far the shadow lies to the right of and below its text.
inline constexpr double kKaraokeShadowOffset = 2.0;
// The smallest pixel size a line shrinks to; smaller text could not be read.
inline constexpr int kKaraokeMinFontSize = 8;

// One text label: what a label of a form holds.
struct TKaraokeLabel {
    bool Visible = false;
    QString Text;
    quint32 Color = 0xFFFFFFFF; // font colour, ARGB; alpha 0 is not drawn
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    double ScaleX = 1.0;   // horizontal stretch about X
    bool Centered = false; // text alignment: centred, else leading
    bool WordWrap = false;
    int Tag = 0;       // scrolling mode: the count of sung characters of the back label
    int FontSize = 12; // pixels; the screen's size, or smaller for a line that needs it
    bool Bold = false;

    bool operator==(const TKaraokeLabel &) const = default;
};

struct TKaraokeLine {
    TKaraokeLabel LabelFore;
    TKaraokeLabel LabelBack;
    TKaraokeLabel LabelShadow;

    bool operator==(const TKaraokeLine &) const = default;
};

inline constexpr int kKaraokeRowCount = 6;
using TKaraokeLines = std::array<TKaraokeLine, kKaraokeRowCount>;

// One row of text to draw, in the screen's coordinates (the layout's scroll
// offset included): the whole text in `Color`, then the same layout again in
// `SungColor`, clipped at the x of character `SungChars` (a grapheme
// boundary). (X, Y) is the top left of the text; the row is stretched by
// ScaleX about X and drawn in the label's font.
struct KaraokeTextRun {
    QString Text;
    double X = 0.0;
    double Y = 0.0;
    double ScaleX = 1.0;
    quint32 Color = 0;
    quint32 SungColor = 0;
    int SungChars = 0;
    int FontSize = 12; // pixels
    bool Bold = false;

    bool operator==(const KaraokeTextRun &) const = default;
};

class TKaraokeScreen {
public:
    // The owner writes these, then calls Resize and StartScreen.
    quint32 FForeColor = 0xFFFFFF00;     // sung text
    quint32 FBackColor = 0xFFFFFFFF;     // unsung text of the active lines
    quint32 FInactiveColor = 0xFF808080; // lines shown but not being sung
    qint32 FKaraokeSize = 2;             // font size = FKaraokeSize x 8 + 12
    bool FKaraokeBold = false;
    bool FKaraokeShadow = false;
    // Centring wanted; the layout itself follows the option CENTERED_KARAOKE.
    bool FKaraokeCentered = false;
    qint32 FModeLines = 1; // 0 none, 1 two lines, 2 four lines, 3 scrolling

    TKaraokeLines FKaraokeLines;
    KaraokeScrollAnimation FAnimation;
    bool FInited = false;
    bool FMultiLine = false; // scrolling mode: the back labels paint wrapped rows

    // `measure` must outlive the screen; an empty clock means a steady one.
    explicit TKaraokeScreen(const KaraokeTextMeasure &measure, KaraokeClock clock = {});

    // Size of the area the rows lie in (the labels' parent).
    void SetParentSize(double width, double height);
    double ParentWidth() const { return parentWidth_; }
    double ParentHeight() const { return parentHeight_; }

    // Called after every operation that changed what is drawn.
    void SetChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // Hides all 18 labels and empties them.
    void ClearScreen();
    // Shows the rows of the mode and lays them out for it; the texts are
    // filled by the next DrawKaraoke.
    void StartScreen();
    // ApplyFont, LayoutLines, then StretchLabels(FModeLines).
    void Resize();
    // Fits each shown line to the parent's width and its row's height.
    void StretchLabels(int mode);
    // The lyrics the screen shows: the lines of `model` at `cursor`. Both
    // must outlive the screen or the next call; a screen without them lays
    // out empty lines.
    void SetLyrics(const LyricModel &model, const LyricCursor &cursor);
    // SetLyrics, then puts the texts and the colours into the labels.
    // Nothing happens while CurrentLine is 8,000 or more.
    void DrawKaraoke(const LyricModel &model, const LyricCursor &cursor);
    // Scrolling mode only: runs the scroll over `durationSec` seconds.
    void ScrollLines(double durationSec);
    // Moves the scroll to the clock's time; true while it is still running.
    bool AdvanceAnimation();

    // Vertical position of the rows' layout (the scroll offset).
    double LayoutY() const { return FAnimation.Value(); }
    // Pixel size of the labels' font (a line that does not fit takes less).
    int FontSize() const { return FKaraokeSize * 8 + 12; }
    // Distance between two rows: a fifth of the height, rounded down to even.
    int RowSpacing() const;

    // Everything to draw, bottom to top: per row the shadow, then the line
    // with its sung part.
    std::vector<KaraokeTextRun> TextRuns() const;

    // The rows a back label of the scrolling mode paints (at most two),
    // centred in the label.
    std::vector<KaraokeTextRun> PaintScrollingLine(int row) const;
    // Splits `text` at blanks into at most two rows for `width` in the font of
    // `label`; the second row takes every word left whatever its width.
    QStringList WrapTextToWidth(const QString &text, double width, const TKaraokeLabel &label) const;

private:
    void ApplyFont();
    void LayoutLines();
    void FitLabels(int mode);
    void SetLineColors(int kind);
    TKaraokeLine &Row(int row) { return FKaraokeLines[static_cast<size_t>(row)]; }
    // DrawKaraoke's texts per mode, for line `cl` sung as far as `SungText`;
    // `before` is what the rows showed until now.
    void DrawTwoLines(int cl, const QString &SungText);
    void DrawFourLines(int cl, const QString &SungText);
    void DrawScrollingLines(int cl, const QString &SungText, const TKaraokeLines &before);
    // The shadows of rows `first` to `end` - 1, when shown, take their back texts.
    void CopyShadowTexts(int first, int end);
    void DrawSungText(std::vector<KaraokeTextRun> &runs, const QString &rowText, int sungCount, int offset,
                      double y, double x) const;
    // Fits row `row` to line `line`; `width` carries the last measured width.
    void FitRow(int row, int line, double &width);
    // Scrolling mode: the font at which row `row`'s text fits its label.
    void FitScrollingRow(int row);
    // Width the wrapped rows of `label` may take: the label's, less room
    // for the shadow on either side of a centred row.
    double ScrollingRowWidth(const TKaraokeLabel &label) const;
    bool ScrollingTextFits(const TKaraokeLabel &label, int fontSize) const;
    double ShadowRoom() const { return FKaraokeShadow ? 2.0 * kKaraokeShadowOffset : 0.0; }
    double RowHeight(const TKaraokeLabel &label) const;
    void NotifyIfChanged(const TKaraokeLines &before, double layoutYBefore);

    const QString &lineText(int index) const;
    const LyricCursor &cursor() const;
    // Scrolling mode: the rows a back label's text wraps into at `width`,
    // kept per row until its text, width or font changes (every change and
    // paint of the screen asks for them while the text stays the same).
    const QStringList &WrappedRows(int row, double width) const;

    struct WrapMemo {
        QString Text;
        double Width = -1.0;
        int FontSize = 0;
        bool Bold = false;
        QStringList Rows;
    };
    mutable std::array<WrapMemo, kKaraokeRowCount> wraps_;

    const KaraokeTextMeasure &measure_;
    KaraokeClock clock_;
    // What the last DrawKaraoke showed; none before the first.
    const LyricModel *model_ = nullptr;
    const LyricCursor *cursor_ = nullptr;
    std::function<void()> changed_;
    double parentWidth_ = 0.0;
    double parentHeight_ = 0.0;
};

// The main window's lyrics screen, set when the main window creates it.
extern TKaraokeScreen *KaraokeScreen;

// Copies the lyric display options into `screen` (colours, size, bold,
// shadows, mode), then lays it out again and, with `start`, starts it anew.
void ApplyKaraokeScreenOptions(TKaraokeScreen &screen, bool start = true);
