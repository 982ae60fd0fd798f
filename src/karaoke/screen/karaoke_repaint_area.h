#pragma once
// What of a lyrics screen to paint again when its rows of text change. While
// a line is sung only the sung part of one row moves on, so the screen paints
// the band of that row instead of the whole panel; a scroll moves every row,
// and repaints where their text was and is, not the panel's empty sides.
//
// Thread: any (pure functions).

#include "karaoke/screen/karaoke_screen.h"
#include "karaoke/screen/karaoke_text_measure.h"

#include <QRect>

#include <optional>
#include <vector>

// A horizontal band of the screen, from `Top` to `Bottom` (screen pixels).
struct KaraokeBand {
    double Top = 0.0;
    double Bottom = 0.0;

    bool Touches(double top, double bottom) const { return Top < bottom && top < Bottom; }
    bool operator==(const KaraokeBand &) const = default;
};

// The band a run's ink may reach: its row, with room above and below for
// accents and descenders that go beyond the row's height.
KaraokeBand KaraokeRunBand(const KaraokeTextRun &run, const KaraokeTextMeasure &measure);

// The bands to paint again when the screen's runs change from `before` to
// `after`: those of every run that differs, as it was and as it is. Empty
// when nothing changed; none when everything must be painted (the rows were
// not the same ones).
std::optional<std::vector<KaraokeBand>> KaraokeRepaintBands(const std::vector<KaraokeTextRun> &before,
                                                            const std::vector<KaraokeTextRun> &after,
                                                            const KaraokeTextMeasure &measure);

// Where a run's ink may reach: its band, across its stretched width with
// room on both sides for glyphs that reach beyond their advance.
QRect KaraokeRunInkRect(const KaraokeTextRun &run, const KaraokeTextMeasure &measure);

// What a step of a scroll changes: the ink of every run with text, as it
// was and as it is.
std::vector<QRect> KaraokeScrollRepaintRects(const std::vector<KaraokeTextRun> &before,
                                             const std::vector<KaraokeTextRun> &after,
                                             const KaraokeTextMeasure &measure);
