#pragma once
// KaraokeScreenWidget: the lyrics screen on a window. It owns a TKaraokeScreen
// laid out on its own size and paints the screen's rows of text with
// QPainter: each line is laid out once and drawn twice, the second copy in the
// sung colour clipped at the x of the sung part's end, so the split never
// cuts a character. A frame timer advances the scroll while it runs. A change
// repaints only what changed: the sung part moving on repaints the strip of
// the syllable just sung, a scroll's step the text of the rows where it was
// and is, other changes the bands of their rows; a paint draws only the runs
// inside what it paints.
// The widget lets mouse events through to the panel beneath it.
//
// Thread: UI thread only.

#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/widgets/font_text_measure.h"
#include "karaoke/widgets/karaoke_text_layouts.h"

#include <QFont>
#include <QHash>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

// Draws the runs in the fonts of `measure`: each run's whole text in its
// colour (unless fully transparent), then the same layout in its sung colour
// up to its sung characters. The lines are laid out through `layouts`.
void PaintKaraokeTextRuns(QPainter &painter, const std::vector<KaraokeTextRun> &runs,
                          const FontTextMeasure &measure, KaraokeTextLayouts &layouts);

// What changed on the screen when only a run's sung part moved on: the strip
// between the old and the new end of the sung part, over the run's band, with
// room for glyphs that reach beyond their advance. None when the run changed
// in anything else, or is read right to left (its band is painted then).
std::optional<QRect> KaraokeSungStepRect(const KaraokeTextRun &before, const KaraokeTextRun &after,
                                         const KaraokeTextMeasure &measure);

class KaraokeScreenWidget : public QWidget {
    Q_OBJECT
public:
    // The family the lyrics are drawn in; fontconfig picks a sans font when
    // it is missing.
    static constexpr char kFontFamily[] = "Calibri";
    // Frame interval of the scroll.
    static constexpr int kFrameMs = 16;

    explicit KaraokeScreenWidget(QWidget *parent = nullptr, KaraokeClock clock = {});

    TKaraokeScreen &screen() { return screen_; }
    const TKaraokeScreen &screen() const { return screen_; }
    const FontTextMeasure &measure() const { return measure_; }
    const KaraokeTextLayouts &layouts() const { return layouts_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onScreenChanged();
    // Asks for the paint of what differs between the shown runs and `runs`;
    // false when that is everything.
    bool updateChangedParts(const std::vector<KaraokeTextRun> &runs);
    void advanceScroll();

    FontTextMeasure measure_;
    TKaraokeScreen screen_;
    QTimer frameTimer_;
    // The runs as the last change left them: the next change repaints where
    // they differ.
    std::vector<KaraokeTextRun> shownRuns_;
    KaraokeTextLayouts layouts_;
};

// The main window's lyrics screen: a widget inside `parent` whose screen
// becomes KaraokeScreen (cleared again when the widget goes), laid out with
// the lyric display options.
KaraokeScreenWidget *CreateMainKaraokeScreen(QWidget *parent);
// The same with the scroll on `clock` (tests move it by hand).
KaraokeScreenWidget *CreateMainKaraokeScreenOnClock(QWidget *parent, KaraokeClock clock);
