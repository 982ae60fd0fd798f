#pragma once
// TSongBook: the song's lyrics laid out as the lines of a printed song book,
// each line a row of chord names over a row of syllables. Syllables already
// sung take the "over" colour, and the view scrolls smoothly so that the line
// being sung stays ScrollAfterLine lines below the top.
//
// The book has no window: it keeps the layout, the viewport (a scroll box's
// visible area over the content) and the scroll animation, and gives the
// texts of the visible lines as boxes to draw. Like a scroll box's, the
// viewport never passes the content's bottom. Text is measured through an
// injected KaraokeTextMeasure (sizes are passed as pixel sizes), the scroll
// runs on an injected clock, and the owner steps the animation every
// kSongBookScrollTickMs while ScrollTimerEnabled() is true. The owner is told
// through the changed handler whenever what is drawn, the viewport or the
// timer's state may have changed.
//
// Line i lies at y = MarginTop + i x (ChordHeight + LineHeight + BlockSpacing):
// its chord row, then its lyric row, then the block spacing.
//
// Chords struck after the last syllable of the song stand after the last
// line's text; where they would pass the viewport's right edge (a song whose
// lyrics end early, as after a partial tap synchronisation in the editor),
// they continue on rows of chords below the lyrics, each row one line of
// the book without syllables, so no chord is drawn out of sight. A viewport
// of width 0 wraps nothing.
//
// Thread: UI thread only.

#include "chords/audio_mark.h"
#include "chords/chord_marks.h"
#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/screen/karaoke_text_measure.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// Interval of the scroll animation's steps.
inline constexpr int kSongBookScrollTickMs = 40;

struct TSyllableInfo {
    QString Text;
    quint32 Pos = 0; // ms
    double X = 0.0;
    double W = 0.0;
};

struct TLineInfo {
    std::vector<TSyllableInfo> Syllables;
    double TotalWidth = 0.0;
    quint32 StartPos = 0; // Pos of the first syllable
    quint32 EndPos = 0;   // Pos of the last syllable
};

struct TChordPlace {
    QString Text;
    quint32 Pos = 0;
    double X = 0.0;
    qint32 LineIdx = 0; // the line the chord is drawn over
};

// One text to draw, in content coordinates (the viewport's top not taken off):
// left and top aligned in the box, no wrap.
struct SongBookTextBox {
    QString Text;
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    quint32 Color = 0;
    bool Chord = false; // chords font (bold, chord size), else lyrics font

    bool operator==(const SongBookTextBox &) const = default;
};

using TOnSyllableClick = std::function<void(quint32 APos)>;
using TOnSyllableDblClick = std::function<void(quint32 APos)>;

class TSongBook {
public:
    // `measure` must outlive the book; an empty clock means a steady one.
    explicit TSongBook(const KaraokeTextMeasure &measure, KaraokeClock clock = {});

    // Called whenever what is drawn, the viewport top or the scroll timer's
    // state may have changed.
    void SetChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // The lyric marks and the chord marks: builds the lines and places the
    // chords; the viewport stays where it is and the measurement waits for
    // the next paint.
    void LoadData(std::span<const TLyricMark> karData, std::span<const TLyricMark> chordData);
    // The chords again (after a transposition); measured again at the next paint.
    void ChordsRefresh(std::span<const TLyricMark> chordData);
    // Back to empty, scroll timer stopped, viewport at the top.
    void Clear();
    // The song time shown: scrolls to the current line when it changed and
    // repaints when the last sung syllable changed.
    void SetCurrentPos(quint32 APos);

    // The viewport (the scroll box's visible area).
    void SetViewportSize(double width, double height);
    double ViewportWidth() const { return viewportWidth_; }
    double ViewportHeight() const { return viewportHeight_; }
    double ViewportTop() const { return viewportTop_; }

    // The boxes of the visible lines (measuring first when needed): per line
    // its chords, then its syllables, sung ones in FontColorOver.
    std::vector<SongBookTextBox> Paint();
    // Widths, positions and row heights from the measure.
    void Measure();
    bool Measured() const { return FMeasured; }
    // Height of all lines with the top and bottom margins.
    double ContentHeight() const;

    // The line the view should show as current at the current position.
    qint32 LineForScroll() const;
    // Index, counting every syllable of every line from 0, of the last one
    // sung at the current position; -1 when none is.
    qint32 HighlightIndex() const;
    // Time of the syllable whose box holds (x, y) in content coordinates;
    // none on a chord row, between syllables or before the first measurement.
    std::optional<quint32> SyllableAtPoint(double x, double y) const;

    // The scroll animation: while enabled, the owner calls ScrollTimerTick
    // every kSongBookScrollTickMs.
    bool ScrollTimerEnabled() const { return scrollTimerEnabled_; }
    void ScrollTimerTick();

    // Mouse on the content (content coordinates); ignored while not Clickable.
    void MousePress(double x, double y);
    void DoubleClick();

    // Properties.
    qint32 ScrollAfterLine() const { return FScrollAfterLine; }
    void SetScrollAfterLine(qint32 lines) { FScrollAfterLine = lines; }
    qint32 ScrollDuration() const { return FScrollDuration; }
    void SetScrollDuration(qint32 ms) { FScrollDuration = ms; }
    qint32 ScrollingMode() const { return FScrollingMode; }
    void SetScrollingMode(qint32 mode) { FScrollingMode = mode; }
    bool OptimizeChords() const { return FOptimizeChords; }
    void SetOptimizeChords(bool on) { FOptimizeChords = on; }
    double FontSize() const { return FFontSize; }
    void SetFontSize(double size);
    double FontSizeChords() const { return FFontSizeChords; }
    void SetFontSizeChords(double size);
    // The pixel sizes the texts are measured and drawn at.
    int LyricsPixelSize() const;
    int ChordsPixelSize() const;
    // Colours take effect at the next paint.
    quint32 FontColor() const { return FFontColor; }
    void SetFontColor(quint32 argb) { FFontColor = argb; }
    quint32 FontColorOver() const { return FFontColorOver; }
    void SetFontColorOver(quint32 argb) { FFontColorOver = argb; }
    quint32 FontColorChords() const { return FFontColorChords; }
    void SetFontColorChords(quint32 argb) { FFontColorChords = argb; }
    quint32 BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(quint32 argb);
    const TOnSyllableClick &OnSyllableClick() const { return FOnSyllableClick; }
    void SetOnSyllableClick(TOnSyllableClick handler) { FOnSyllableClick = std::move(handler); }
    const TOnSyllableDblClick &OnSyllableDblClick() const { return FOnSyllableDblClick; }
    void SetOnSyllableDblClick(TOnSyllableDblClick handler) { FOnSyllableDblClick = std::move(handler); }
    bool Clickable() const { return FClickable; }
    void SetClickable(bool clickable);

    // The layout, for the owner and the tests: the lines of lyrics, then the
    // rows of chords that follow the lyrics (lines without syllables).
    const std::vector<TLineInfo> &Lines() const { return FLines; }
    size_t LyricLineCount() const { return lyricLines_; }
    const std::vector<TChordPlace> &Chords() const { return FChords; }
    const std::vector<quint32> &NewLinePositions() const { return FNewLinePositions; }
    const std::vector<bool> &NewLineIsSingle() const { return FNewLineIsSingle; }
    quint32 CurrentPos() const { return FCurrentPos; }
    qint32 CurrentLine() const { return FCurrentLine; }
    double LineHeight() const { return FLineHeight; }
    double ChordHeight() const { return FChordHeight; }
    double BlockSpacing() const { return FBlockSpacing; }
    double MarginLeft() const { return FMarginLeft; }
    double MarginTop() const { return FMarginTop; }
    // Top of line i's block (its chord row).
    double LineTop(qint32 line) const { return FMarginTop + line * LinePitch(); }
    double LinePitch() const { return FChordHeight + FLineHeight + FBlockSpacing; }

    // Family of both fonts; a monospace font stands in when it is missing.
    static constexpr char kFontFamily[] = "Consolas";

private:
    void BuildLines(std::span<const TLyricMark> marks);
    void FlushLine(quint32 pos);
    void AddSyllable(const QString &text, quint32 pos);
    void PlaceChords(std::span<const TLyricMark> chords);
    void MoveChordsToNextLines();
    void WrapTrailingChords();
    qint32 LineAtTime(quint32 t) const;
    double LeadingSpaceWidth(const TSyllableInfo &syllable) const;
    double LyricsWidth(const QString &text) const;
    double ChordWidth(const QString &text) const;
    void ScrollToCurrentLine();
    double MaxViewportTop() const;
    void SetViewportTop(double top);
    void StopScrollTimer();
    void Repaint();

    const KaraokeTextMeasure &measure_;
    KaraokeClock clock_;
    std::function<void()> changed_;

    std::vector<TLineInfo> FLines;
    std::vector<TChordPlace> FChords;
    std::vector<TSyllableInfo> building_; // the line being built
    size_t lyricLines_ = 0;               // FLines of syllables; rows of chords follow
    bool hasTrailingChords_ = false;      // chords on the last line after its last syllable
    bool FMeasured = false;
    bool FOptimizeChords = true;
    double FLineHeight = 0.0;
    double FChordHeight = 0.0;
    double FBlockSpacing = 10.0;
    double FMarginLeft = 16.0;
    double FMarginTop = 12.0;
    quint32 FCurrentPos = 0;
    qint32 FScrollAfterLine = 3;
    qint32 FCurrentLine = -1;
    double FScrollStartY = 0.0;
    double FScrollEndY = 0.0;
    qint64 scrollStartMs_ = 0;
    qint32 FScrollDuration = 250;
    bool scrollTimerEnabled_ = false;
    qint32 FLastHighlightIdx = -1;
    double FFontSize = 18.0;
    double FFontSizeChords = 14.0;
    quint32 FFontColor = 0xFFFFFFFF;
    quint32 FFontColorOver = 0xFFFFFF00;
    quint32 FFontColorChords = 0xFFFF7F50;
    quint32 FBackgroundColor = 0x00010101;
    TOnSyllableClick FOnSyllableClick;
    TOnSyllableDblClick FOnSyllableDblClick;
    bool FClickable = false;
    double FLastClickX = 0.0;
    double FLastClickY = 0.0;
    std::vector<quint32> FNewLinePositions;
    std::vector<bool> FNewLineIsSingle;
    qint32 FScrollingMode = 0;

    double viewportWidth_ = 0.0;
    double viewportHeight_ = 0.0;
    double viewportTop_ = 0.0;
};

// The main window's song book, set when the main window creates it.
extern TSongBook *SongBookView;

// Copies the song-book options into `book`: lyric and chord sizes
// (SONGBOOK_LYRSIZE, SONGBOOK_CHORDSIZE; 0 gives 18 and 14), unsung text
// BACKCOLORACTIVE, sung text FORESYNCCOLOR, chords CHORD_BAR_FORECOLOR.
void ApplySongBookOptions(TSongBook &book);
// Loads the lyric model's marks (AudioMarks) and its ChordMarkCount chord
// marks (ChordMarks) into `book`.
void LoadSongBookFromLyricModel(TSongBook &book, const LyricModel &model);
// A handler for SetChordsRefreshHandler that hands the transposed chords to
// SongBookView while it exists.
ChordsRefreshHandler SongBookChordsRefreshHandler();
