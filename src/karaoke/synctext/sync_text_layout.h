#pragma once
// Layout of the synchronised-text view: the pieces a user taps in time with
// the song (syllables, words, lines or chords) flow as text, line by line;
// pieces before the current one are drawn in the done colour, the current
// one in its own colour, and the pieces still to come in the pending colour
// with their first letter accented, so the eye finds where each one starts.
//
// The layout knows no window: text is measured through SyncTextMeasure (font
// metrics in the widget, a fixed-pitch fake in tests), it lays the pieces out
// into tokens, says what to draw in which colour (PaintRuns) and where the
// view's top goes to keep the current piece in sight (ScrollTopForCurrent).
// Tokens are measured again, lazily, whenever the pieces or a setting that
// moves them changed.
//
// Thread: UI thread.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// One piece to tap, or a line break between pieces (never tapped itself).
struct TSyncBlock {
    QString Text;
    bool IsNewLine = false;
};

// One laid-out piece: the text of block BlockIdx, its box in the view.
struct TVisualToken {
    QString Text;
    qint32 BlockIdx = 0;
    float X = 0;
    float Y = 0;
    float W = 0;
    float H = 0;
    bool IsNewLine = false; // always false: line breaks make no token
};

// How the view measures text in its font.
class SyncTextMeasure {
public:
    virtual ~SyncTextMeasure() = default;
    // Advance width of `text`, in pixels.
    virtual double textWidth(const QString &text) const = 0;
    // Height of one line holding `text`, in pixels.
    virtual double textHeight(const QString &text) const = 0;
};

// A text to draw aligned left and top, without wrapping, clipped to its box.
struct SyncTextRun {
    QString Text;
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    quint32 Color = 0; // ARGB
};

class TSyncTextLayout {
public:
    // `measure` must outlive the layout.
    explicit TSyncTextLayout(const SyncTextMeasure &measure);

    // Takes the pieces; no piece is current.
    void LoadBlocks(std::vector<TSyncBlock> blocks);
    // No pieces; the current index becomes 0.
    void Clear();
    // The piece shown as current (a line break's index recolours only).
    void SetCurrent(qint32 index) { FCurrentIndex = index; }
    qint32 CurrentIndex() const { return FCurrentIndex; }
    const std::vector<TSyncBlock> &Blocks() const { return FBlocks; }

    // Every piece on a line of its own (chords).
    void SetOnePerLine(bool on);
    bool OnePerLine() const { return FOnePerLine; }
    // Characters after which a line of flowing pieces wraps.
    void SetMaxLineChars(qint32 chars);
    qint32 MaxLineChars() const { return FMaxLineChars; }
    // The measure's font changed: lay the pieces out again.
    void Invalidate() { FMeasured = false; }
    bool Measured() const { return FMeasured; }

    // The laid-out pieces, measured first when out of date.
    const std::vector<TVisualToken> &Tokens();
    // Height of one visual line (measured).
    double LineHeight();
    // Height the painted text needs: margin, last line, margin.
    double ContentHeight();

    // What to draw, in order; nothing without pieces.
    std::vector<SyncTextRun> PaintRuns();
    // The view's new top to keep FScrollAfterLine visual lines above the
    // current piece once it has moved that far down; nothing when the view
    // stays where it is (no current piece, a line break, an upper line).
    std::optional<double> ScrollTopForCurrent();

    static constexpr float FMarginLeft = 12;
    static constexpr float FMarginTop = 10;

    quint32 FColorDone = 0xFFFFFFFF;
    quint32 FColorCurrent = 0xFFFF0000;
    quint32 FColorPending = 0xFFDDDDDD;
    quint32 FColorAccent = 0xFFFFD700;
    quint32 FBackgroundColor = 0x00010101; // fully transparent
    qint32 FScrollAfterLine = 3;

private:
    void Measure();

    const SyncTextMeasure &measure_;
    std::vector<TSyncBlock> FBlocks;
    std::vector<TVisualToken> FTokens;
    qint32 FCurrentIndex = -1;
    float FLineHeight = 0;
    qint32 FMaxLineChars = 999;
    bool FOnePerLine = false;
    bool FMeasured = false;
};
