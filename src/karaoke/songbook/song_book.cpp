/*
 * Turns timed lyric and chord marks into lines, measures them, and gives the boxes to draw for the
 * visible part. LoadData splits the marks into lines and assigns the chords to them by time; x
 * positions and row heights come later, when Paint finds FMeasured false and calls Measure.
 * SetCurrentPos then picks the current line and starts a scroll that ScrollTimerTick carries on.
 * FLines holds the lyricLines_ lines of lyrics first, then the chord rows Measure may add, so
 * PlaceChords and Measure cut it back to that count before they start.
 */
#include "karaoke/songbook/song_book.h"

#include "common/options.h"
#include "karaoke/lyric_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

TSongBook *SongBookView = nullptr;

namespace {

// Room added to a text's height for its row.
constexpr double kRowPadding = 4.0;
// A chord this near to a syllable sits over the syllable's first letter.
constexpr qint64 kChordSnapMs = 50;
// Gap after the last syllable of a line for a chord struck after it.
constexpr double kAfterLastSyllableGap = 4.0;
// How far left of a line's first syllable a chord struck before it starts.
constexpr double kBeforeFirstSyllableShift = 10.0;
// Least gap between two chord names over one line.
constexpr double kChordGap = 6.0;
// Extra width of the boxes the texts are drawn in.
constexpr double kChordBoxExtra = 4.0;
constexpr double kSyllableBoxExtra = 2.0;
// A line with one syllable: the time the last line's syllable is taken to last.
constexpr qint64 kLastLineSpanMs = 3000;
// How far before a new line a chord at a line's end may be struck to move
// over the new line: a line of several syllables, a line of one.
constexpr qint64 kMoveLimitMs = 1000;
constexpr qint64 kMoveLimitSingleMs = 150;

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Drops a leading CR LF pair, else the single leading character.
void DropLineBreak(QString &text)
{
    // CR LF goes as one break; two breaks in a row do no harm either, since FlushLine ignores an
    // empty line.
    text.remove(0, text.startsWith(QLatin1String("\r\n")) ? 2 : 1);
}

int PixelSize(double size)
{
    // Rounds to the nearest whole pixel, 13.5 to 14, and never asks the measure for a size below
    // 1.
    return std::max(1, static_cast<int>(std::lround(size)));
}

} // namespace

TSongBook::TSongBook(const KaraokeTextMeasure &measure, KaraokeClock clock)
    : measure_(measure), clock_(clock ? std::move(clock) : SteadyKaraokeClock())
{
}

void TSongBook::LoadData(std::span<const TLyricMark> karData, std::span<const TLyricMark> chordData)
{
    FMeasured = false;
    FCurrentPos = 0;
    FCurrentLine = -1;
    BuildLines(karData);
    // Needs the finished lines: a chord finds its line by the lines' start times.
    PlaceChords(chordData);
    Repaint();
}

void TSongBook::ChordsRefresh(std::span<const TLyricMark> chordData)
{
    PlaceChords(chordData);
    FMeasured = false;
    Repaint();
}

// Drops the song and its scroll state only; sizes, colours, handlers, the viewport's size and the
// scroll settings stay for the next song.
void TSongBook::Clear()
{
    scrollTimerEnabled_ = false;
    FLines.clear();
    lyricLines_ = 0;
    hasTrailingChords_ = false;
    FChords.clear();
    building_.clear();
    FNewLinePositions.clear();
    FNewLineIsSingle.clear();
    FMeasured = false;
    FCurrentPos = 0;
    FCurrentLine = -1;
    FLastHighlightIdx = -1;
    viewportTop_ = 0.0;
    Repaint();
}

void TSongBook::SetCurrentPos(quint32 APos)
{
    // Set first, because both the scroll and the highlight below read it.
    FCurrentPos = APos;
    ScrollToCurrentLine();
    const qint32 index = HighlightIndex();
    // Position updates that pass no syllable cause no repaint here; a scroll asks for its own.
    if (index != FLastHighlightIdx) {
        FLastHighlightIdx = index;
        Repaint();
    }
}

void TSongBook::SetViewportSize(double width, double height)
{
    width = std::max(0.0, width);
    // The chords after the lyrics wrap at the viewport's right edge.
    if (width != viewportWidth_ && hasTrailingChords_)
        FMeasured = false;
    // Stored only after the comparison above, which needs the old width.
    viewportWidth_ = width;
    viewportHeight_ = std::max(0.0, height);
    // A scroll box keeps its viewport inside the content.
    if (FMeasured && !scrollTimerEnabled_)
        SetViewportTop(std::min(viewportTop_, MaxViewportTop()));
}

// --- building the lines -----------------------------------------------------

void TSongBook::BuildLines(std::span<const TLyricMark> marks)
{
    FLines.clear();
    FNewLinePositions.clear();
    FNewLineIsSingle.clear();
    building_.clear();
    // Marks at time 0 before the first timed mark still count as lyrics; only a 0 after a timed
    // mark ends the song.
    bool timeSeen = false;
    for (const TLyricMark &mark : marks) {
        // The unused entries after a song's marks are all at time 0.
        if (mark.pos != 0)
            timeSeen = true;
        else if (timeSeen)
            break;
        QString text = mark.text;
        // Breaks at the front of a mark end the line built so far, before the mark's own text
        // starts a new one.
        while (!text.isEmpty() && IsLineBreak(text.front())) {
            FlushLine(mark.pos);
            DropLineBreak(text);
        }
        // A mark may span several lines: each piece up to a break is a syllable with the mark's
        // time, and the break after it ends the line.
        while (!text.isEmpty()) {
            qsizetype end = 0;
            while (end < text.size() && !IsLineBreak(text.at(end)))
                ++end;
            AddSyllable(text.left(end), mark.pos);
            text.remove(0, end);
            if (!text.isEmpty()) {
                FlushLine(mark.pos);
                DropLineBreak(text);
            }
        }
    }
    // The last line may have no break of its own. It is closed with time 0, which LineForScroll
    // takes as no break time.
    FlushLine(0);
    lyricLines_ = FLines.size();
}

void TSongBook::AddSyllable(const QString &text, quint32 pos)
{
    if (text.isEmpty())
        return;
    // A break at the time of the line's first syllable belongs to it.
    if (building_.empty() && !FNewLinePositions.empty() && FNewLinePositions.back() == pos)
        FNewLineIsSingle.back() = false;
    building_.push_back(TSyllableInfo{text, pos, 0.0, 0.0});
}

// Closes the line being built; an empty one is dropped, so blank lines never reach FLines.
// FNewLinePositions and FNewLineIsSingle grow together with FLines, and entry i describes the
// break that ended line i.
void TSongBook::FlushLine(quint32 pos)
{
    if (building_.empty())
        return;
    TLineInfo line;
    line.Syllables = std::move(building_);
    line.StartPos = line.Syllables.front().Pos;
    line.EndPos = line.Syllables.back().Pos;
    FNewLinePositions.push_back(pos);
    // True when the break has a time of its own. After a last syllable at 1200, a break inside
    // that same mark gives false, while a separate break mark at 1500 gives true, until
    // AddSyllable finds the next line also starting at 1500 and clears it.
    FNewLineIsSingle.push_back(pos == 0 || pos != line.EndPos);
    FLines.push_back(std::move(line));
    building_.clear();
}

qint32 TSongBook::LineAtTime(quint32 t) const
{
    qint32 found = 0;
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].StartPos <= t)
            found = static_cast<qint32>(i);
    }
    return found;
}

void TSongBook::PlaceChords(std::span<const TLyricMark> chords)
{
    FLines.resize(lyricLines_); // the chord rows of an earlier measurement
    FChords.clear();
    hasTrailingChords_ = false;
    for (const TLyricMark &mark : chords) {
        const QString name = mark.text.trimmed();
        // A name of blanks only would draw nothing and still push its neighbours.
        if (name.isEmpty())
            continue;
        FChords.push_back(TChordPlace{name, mark.pos, 0.0, LineAtTime(mark.pos)});
    }
    // Moving comes before the check for trailing chords, since it can change the line a chord
    // belongs to.
    if (FOptimizeChords)
        MoveChordsToNextLines();
    if (!FLines.empty()) {
        const qint32 last = static_cast<qint32>(lyricLines_) - 1;
        // Only noted here; whether these chords need rows of their own depends on widths and is
        // settled in WrapTrailingChords.
        for (const TChordPlace &chord : FChords)
            if (chord.LineIdx == last && chord.Pos > FLines.back().EndPos)
                hasTrailingChords_ = true;
    }
}

void TSongBook::MoveChordsToNextLines()
{
    const qint32 lastLine = static_cast<qint32>(FLines.size()) - 1;
    // Goes backwards so that moves can chain: once a line's last chord has moved on, the chord
    // before it becomes the last and may follow.
    for (qint32 i = static_cast<qint32>(FChords.size()) - 1; i >= 0; --i) {
        TChordPlace &chord = FChords[static_cast<size_t>(i)];
        if (chord.LineIdx < 0 || chord.LineIdx >= lastLine)
            continue;
        bool lastOfLine = true;
        for (size_t j = static_cast<size_t>(i) + 1; j < FChords.size(); ++j) {
            if (FChords[j].LineIdx == chord.LineIdx)
                lastOfLine = false;
        }
        if (!lastOfLine)
            continue;
        const TLineInfo &line = FLines[static_cast<size_t>(chord.LineIdx)];
        const TLineInfo &next = FLines[static_cast<size_t>(chord.LineIdx) + 1];
        const qint64 dNext = static_cast<qint64>(next.StartPos) - chord.Pos;
        const qint64 dEnd = static_cast<qint64>(chord.Pos) - line.EndPos;
        const qint64 limit = line.Syllables.size() > 1 ? kMoveLimitMs : kMoveLimitSingleMs;
        // The chord must be within the limit and nearer to the new line than to the last syllable.
        // With a last syllable at 4000, a next line at 5000 and a chord at 4700, 300 < 700 moves
        // it if the line has several syllables; after a single syllable 300 exceeds the limit of
        // 150 and it stays.
        if (dNext >= 0 && dNext <= limit && dNext < dEnd)
            ++chord.LineIdx;
    }
}

// --- measuring ---------------------------------------------------------------

int TSongBook::LyricsPixelSize() const
{
    return PixelSize(FFontSize);
}

int TSongBook::ChordsPixelSize() const
{
    return PixelSize(FFontSizeChords);
}

double TSongBook::LyricsWidth(const QString &text) const
{
    return measure_.textWidth(text, LyricsPixelSize(), false);
}

double TSongBook::ChordWidth(const QString &text) const
{
    return measure_.textWidth(text, ChordsPixelSize(), true);
}

// Width of the blanks before a syllable's first letter, added to its X so that a chord stands over
// the letter and not over the gap.
double TSongBook::LeadingSpaceWidth(const TSyllableInfo &syllable) const
{
    qsizetype n = 0;
    while (n < syllable.Text.size() && syllable.Text.at(n).isSpace())
        ++n;
    return n == 0 ? 0.0 : LyricsWidth(syllable.Text.left(n));
}

// Recomputes the whole layout from the marks' times. The order matters: old chord rows go first,
// because the last line's chords are placed by whether a line follows; syllables need their X
// before chords are placed; and wrapping needs the final chord positions.
void TSongBook::Measure()
{
    // The chord rows of an earlier measurement go back to the last line.
    if (FLines.size() > lyricLines_) {
        FLines.resize(lyricLines_);
        const qint32 lastLyricLine = static_cast<qint32>(lyricLines_) - 1;
        for (TChordPlace &chord : FChords)
            chord.LineIdx = std::min(chord.LineIdx, lastLyricLine);
    }

    // Each row is one row of text of its font (ascent and descent) high, and a little more.
    FLineHeight = measure_.rowHeight(LyricsPixelSize(), false) + kRowPadding;
    FChordHeight = measure_.rowHeight(ChordsPixelSize(), true) + kRowPadding;

    // Syllables are set side by side from the left margin, each starting where the one before it
    // ends.
    for (TLineInfo &line : FLines) {
        double x = FMarginLeft;
        for (TSyllableInfo &s : line.Syllables) {
            s.W = LyricsWidth(s.Text);
            s.X = x;
            x += s.W;
        }
        line.TotalWidth = x - FMarginLeft;
    }

    for (TChordPlace &chord : FChords) {
        // Chords that belong to no existing line, as in a song without lyrics, keep this place.
        chord.X = FMarginLeft;
        if (chord.LineIdx < 0 || chord.LineIdx >= static_cast<qint32>(FLines.size()))
            continue;
        const size_t lineIdx = static_cast<size_t>(chord.LineIdx);
        const std::vector<TSyllableInfo> &s = FLines[lineIdx].Syllables;
        if (s.empty())
            continue;
        // d: the first syllable after the chord; e: the one before d.
        size_t d = 0;
        // Syllables at the chord's own time count as before it, so e is the last one started by
        // then.
        while (d < s.size() && s[d].Pos <= chord.Pos)
            ++d;
        const bool hasD = d < s.size();
        const bool hasE = d > 0;
        const size_t e = hasE ? d - 1 : 0;
        const qint64 pos = chord.Pos;
        // The syllable already begun is tried first, so it wins when both neighbours are within
        // the snap range.
        if (hasE && std::llabs(pos - static_cast<qint64>(s[e].Pos)) <= kChordSnapMs) {
            chord.X = s[e].X + LeadingSpaceWidth(s[e]);
        } else if (hasD && std::llabs(static_cast<qint64>(s[d].Pos) - pos) <= kChordSnapMs) {
            chord.X = s[d].X + LeadingSpaceWidth(s[d]);
        } else if (hasE && hasD) {
            // Between two syllables the chord is placed by time, with the snap ranges taken off
            // both ends. For syllables at 1000 (X 16) and 2000 (X 66), a chord at 1275 gives (1275
            // - 1050) / 900 = 0.25 and X 28.5.
            const double lo = static_cast<double>(s[e].Pos) + kChordSnapMs;
            const double hi = static_cast<double>(s[d].Pos) - kChordSnapMs;
            double m = hi > lo ? (static_cast<double>(pos) - lo) / (hi - lo) : 0.5;
            m = std::clamp(m, 0.0, 1.0);
            chord.X = s[e].X + m * (s[d].X - s[e].X);
        } else if (!hasE) {
            // Struck before the line's first syllable: a little to the left of it, but never left
            // of the margin.
            chord.X = std::max(s[d].X - kBeforeFirstSyllableShift, FMarginLeft) + LeadingSpaceWidth(s[d]);
        } else if (s.size() == 1) {
            const qint64 t0 = s[e].Pos;
            // A lone syllable is taken to last until the next line starts, and the chord stands at
            // its share of the width: syllable at 1000, next line at 3000 and chord at 1500 give a
            // quarter.
            const qint64 t1 = lineIdx + 1 < FLines.size() ? static_cast<qint64>(FLines[lineIdx + 1].StartPos)
                                                          : t0 + kLastLineSpanMs;
            double v = t0 < t1 ? static_cast<double>(pos - t0) / static_cast<double>(t1 - t0) : 0.0;
            v = std::clamp(v, 0.0, 1.0);
            chord.X = s[e].X + v * s[e].W;
        } else {
            // Every chord after the last syllable gets this same X here; the pass below spreads
            // them out.
            chord.X = s[e].X + s[e].W + kAfterLastSyllableGap;
        }
    }

    // Chord names over one line never overlap.
    for (size_t j = 1; j < FChords.size(); ++j) {
        for (size_t k = 0; k < j; ++k) {
            if (FChords[k].LineIdx != FChords[j].LineIdx)
                continue;
            // The earlier chord keeps its place and the later one moves right: a name at 20 that
            // is 30 wide pushes one at 40 to 56.
            const double after = FChords[k].X + ChordWidth(FChords[k].Text) + kChordGap;
            if (FChords[j].X < after)
                FChords[j].X = after;
        }
    }
    WrapTrailingChords();
    FMeasured = true;
}

// Relies on X from Measure. Chords that fit beside the last line stay there; from the first that
// does not, the rest go to added rows, even a short name that would still have fitted.
void TSongBook::WrapTrailingChords()
{
    if (!hasTrailingChords_ || viewportWidth_ <= 0.0)
        return;
    const qint32 last = static_cast<qint32>(lyricLines_) - 1;
    // Copied before the loop, which appends to FLines and may move its storage.
    const quint32 lyricsEnd = FLines[lyricLines_ - 1].EndPos;
    const double right = viewportWidth_ - FMarginLeft;
    bool wrapping = false;
    double x = 0.0;
    for (TChordPlace &chord : FChords) {
        if (chord.LineIdx != last || chord.Pos <= lyricsEnd)
            continue;
        const double width = ChordWidth(chord.Text);
        if (!wrapping && chord.X + width <= right)
            continue;
        // This chord and every later one go on rows of chords below the
        // lyrics, left to right, a new row where a name would pass the edge.
        if (!wrapping || (x + width > right && x > FMarginLeft)) {
            wrapping = true;
            FLines.push_back(TLineInfo{{}, 0.0, chord.Pos, chord.Pos});
            x = FMarginLeft;
        }
        chord.LineIdx = static_cast<qint32>(FLines.size()) - 1;
        chord.X = x;
        // The row's EndPos follows its newest chord, while StartPos keeps the first one's time,
        // which LineForScroll reads.
        FLines.back().EndPos = chord.Pos;
        x += width + kChordGap;
    }
}

double TSongBook::ContentHeight() const
{
    // Uses the row heights of the last measurement. Three lines at a pitch of 60 with margins of
    // 12 give 204.
    return static_cast<double>(FLines.size()) * LinePitch() + 2.0 * FMarginTop;
}

// --- painting ----------------------------------------------------------------

std::vector<SongBookTextBox> TSongBook::Paint()
{
    std::vector<SongBookTextBox> boxes;
    if (FLines.empty())
        return boxes;
    if (!FMeasured)
        Measure();
    const double bandTop = viewportTop_;
    const double bandBottom = viewportTop_ + viewportHeight_;
    for (size_t i = 0; i < FLines.size(); ++i) {
        const qint32 lineIdx = static_cast<qint32>(i);
        const double top = LineTop(lineIdx);
        // Line tops only grow, so nothing further down can be visible either.
        if (top >= bandBottom)
            break;
        const double lyricTop = top + FChordHeight;
        // The line is skipped once its lyric row has left the top; a partly visible line is still
        // drawn whole.
        if (lyricTop + FLineHeight <= bandTop)
            continue;
        for (const TChordPlace &chord : FChords) {
            if (chord.LineIdx != lineIdx)
                continue;
            boxes.push_back(SongBookTextBox{chord.Text, chord.X, top, ChordWidth(chord.Text) + kChordBoxExtra,
                                            FChordHeight, FFontColorChords, true});
        }
        for (const TSyllableInfo &s : FLines[i].Syllables) {
            boxes.push_back(SongBookTextBox{s.Text, s.X, lyricTop, s.W + kSyllableBoxExtra, FLineHeight,
                                            s.Pos <= FCurrentPos ? FFontColorOver : FFontColor, false});
        }
    }
    return boxes;
}

// Must count syllables the same way on each call, as SetCurrentPos compares the result with the
// previous one to decide on a repaint.
qint32 TSongBook::HighlightIndex() const
{
    qint32 found = -1;
    qint32 index = 0;
    for (const TLineInfo &line : FLines) {
        for (const TSyllableInfo &s : line.Syllables) {
            if (s.Pos <= FCurrentPos)
                found = index;
            ++index;
        }
    }
    return found;
}

// --- scrolling ---------------------------------------------------------------

qint32 TSongBook::LineForScroll() const
{
    for (qint32 l = static_cast<qint32>(FLines.size()) - 1; l >= 1; --l) {
        const size_t before = static_cast<size_t>(l - 1);
        // A row of chords after the lyrics is current from its first chord.
        const bool byBreak = FScrollingMode == 1 && static_cast<size_t>(l) < lyricLines_ &&
                             FNewLineIsSingle[before] && FNewLinePositions[before] != 0;
        // In mode 1 a break with its own time makes the next line current early: break at 1500 and
        // first syllable at 2000 switch at 1500. Otherwise the line's start time decides.
        const quint32 from = byBreak ? FNewLinePositions[before] : FLines[static_cast<size_t>(l)].StartPos;
        if (FCurrentPos >= from)
            return l;
    }
    return 0;
}

double TSongBook::MaxViewportTop() const
{
    // Content shorter than the viewport gives 0, so it cannot be scrolled.
    return std::max(0.0, ContentHeight() - viewportHeight_);
}

void TSongBook::SetViewportTop(double top)
{
    if (top == viewportTop_)
        return;
    viewportTop_ = top;
    Repaint();
}

void TSongBook::StopScrollTimer()
{
    if (!scrollTimerEnabled_)
        return;
    scrollTimerEnabled_ = false;
    Repaint();
}

void TSongBook::ScrollToCurrentLine()
{
    // Leaves FCurrentLine alone before the first measurement or after a change of layout, so the
    // scroll is made up for at a later position update.
    if (!FMeasured || FLines.empty())
        return;
    const qint32 l = LineForScroll();
    if (l == FCurrentLine)
        return;
    FCurrentLine = l;
    double target = l < FScrollAfterLine ? 0.0 : (l - FScrollAfterLine) * LinePitch() + FMarginTop;
    target = std::min(target, MaxViewportTop());
    const double start = viewportTop_;
    if (std::abs(target - start) < 1.0) {
        // Already there: a scroll still running towards an older line ends here.
        StopScrollTimer();
        return;
    }
    // Starts from where the view is now, so a new target during a running scroll causes no jump.
    FScrollStartY = start;
    FScrollEndY = target;
    scrollStartMs_ = clock_();
    scrollTimerEnabled_ = true;
    Repaint();
}

void TSongBook::ScrollTimerTick()
{
    if (!scrollTimerEnabled_)
        return;
    const qint64 elapsed = clock_() - scrollStartMs_;
    // Linear in time: from 0 to 200 over 250 ms, 100 ms gives 80. A duration of 0 or a clock that
    // went back falls through to the end position, so there is no division by zero.
    if (elapsed >= 0 && elapsed < FScrollDuration) {
        SetViewportTop(FScrollStartY +
                       (FScrollEndY - FScrollStartY) * static_cast<double>(elapsed) / FScrollDuration);
        return;
    }
    // Cleared before the handler runs, so an owner that reads the timer state there sees it
    // stopped. Repaint is called directly because that state changed even if the top did not.
    scrollTimerEnabled_ = false;
    viewportTop_ = FScrollEndY;
    Repaint();
}

// --- mouse -------------------------------------------------------------------

std::optional<quint32> TSongBook::SyllableAtPoint(double x, double y) const
{
    if (!FMeasured)
        return std::nullopt;
    for (size_t i = 0; i < FLines.size(); ++i) {
        const double rowTop = LineTop(static_cast<qint32>(i)) + FChordHeight;
        if (y < rowTop || y > rowTop + FLineHeight)
            continue;
        for (const TSyllableInfo &s : FLines[i].Syllables) {
            // The boxes are 2 pixels wider than the text and so overlap the next syllable; in the
            // overlap the earlier one wins.
            if (s.X <= x && x <= s.X + s.W + kSyllableBoxExtra)
                return s.Pos;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void TSongBook::MousePress(double x, double y)
{
    if (!FClickable)
        return;
    // Kept even without a click handler, because DoubleClick gets no coordinates and looks up the
    // syllable at the last press.
    FLastClickX = x;
    FLastClickY = y;
    if (!FOnSyllableClick)
        return;
    if (const std::optional<quint32> pos = SyllableAtPoint(x, y))
        FOnSyllableClick(*pos);
}

void TSongBook::DoubleClick()
{
    if (!FClickable || !FOnSyllableDblClick)
        return;
    if (const std::optional<quint32> pos = SyllableAtPoint(FLastClickX, FLastClickY))
        FOnSyllableDblClick(*pos);
}

// --- properties --------------------------------------------------------------

void TSongBook::SetFontSize(double size)
{
    if (size == FFontSize)
        return;
    FFontSize = size;
    // Widths, chord positions and wrapping all depend on the size, so the next Paint must measure
    // again.
    FMeasured = false;
    Repaint();
}

void TSongBook::SetFontSizeChords(double size)
{
    if (size == FFontSizeChords)
        return;
    FFontSizeChords = size;
    FMeasured = false;
    Repaint();
}

void TSongBook::SetBackgroundColor(quint32 argb)
{
    if (argb == FBackgroundColor)
        return;
    FBackgroundColor = argb;
    Repaint();
}

void TSongBook::SetClickable(bool clickable)
{
    if (clickable == FClickable)
        return;
    FClickable = clickable;
    Repaint();
}

// Draws nothing itself: it tells the owner, which then calls Paint. Without a handler the change
// just waits.
void TSongBook::Repaint()
{
    if (changed_)
        changed_();
}

// --- the main window's book --------------------------------------------------

void ApplySongBookOptions(TSongBook &book)
{
    book.SetFontSize(SONGBOOK_LYRSIZE != 0 ? SONGBOOK_LYRSIZE : 18.0);
    book.SetFontSizeChords(SONGBOOK_CHORDSIZE != 0 ? SONGBOOK_CHORDSIZE : 14.0);
    book.SetFontColor(BACKCOLORACTIVE);
    book.SetFontColorOver(FORESYNCCOLOR);
    book.SetFontColorChords(CHORD_BAR_FORECOLOR);
}

void LoadSongBookFromLyricModel(TSongBook &book, const LyricModel &model)
{
    // The count is held to the table's size so that the span cannot reach past its end.
    const int chordCount = std::clamp(model.ChordMarkCount, 0, ChordMarkTable::kSize);
    book.LoadData(std::span<const TLyricMark>(model.AudioMarks.data(), model.AudioMarks.size()),
                  std::span<const TLyricMark>(model.ChordMarks.begin(), static_cast<size_t>(chordCount)));
}

ChordsRefreshHandler SongBookChordsRefreshHandler()
{
    return [](const ChordMarkTable &chords, int count) {
        // SongBookView is read at each call, so the handler can be installed before the book
        // exists and does nothing while the pointer is null.
        if (!SongBookView)
            return;
        const int n = std::clamp(count, 0, ChordMarkTable::kSize);
        SongBookView->ChordsRefresh(std::span<const TLyricMark>(chords.begin(), static_cast<size_t>(n)));
    };
}
