#include "karaoke/screen/karaoke_repaint_area.h"

#include <cmath>

KaraokeBand KaraokeRunBand(const KaraokeTextRun &run, const KaraokeTextMeasure &measure)
{
    const double height = measure.rowHeight(run.FontSize, run.Bold);
    // Stacked accents and deep descenders can reach half a row beyond it.
    const double room = height / 2.0 + 2.0;
    return {run.Y - room, run.Y + height + room};
}

std::optional<std::vector<KaraokeBand>> KaraokeRepaintBands(const std::vector<KaraokeTextRun> &before,
                                                            const std::vector<KaraokeTextRun> &after,
                                                            const KaraokeTextMeasure &measure)
{
    if (before.size() != after.size())
        return std::nullopt;
    std::vector<KaraokeBand> bands;
    for (size_t i = 0; i < after.size(); ++i) {
        if (before[i] == after[i])
            continue;
        const KaraokeBand was = KaraokeRunBand(before[i], measure);
        const KaraokeBand is = KaraokeRunBand(after[i], measure);
        bands.push_back(was);
        if (is != was)
            bands.push_back(is);
    }
    return bands;
}

QRect KaraokeRunInkRect(const KaraokeTextRun &run, const KaraokeTextMeasure &measure)
{
    // As for a sung step: a kerning pair or an italic glyph reaches at most
    // half the pixel size beyond the measured text.
    const double reach = run.FontSize / 2.0 + 1.0;
    const double width = run.ScaleX * measure.textWidth(run.Text, run.FontSize, run.Bold);
    const KaraokeBand band = KaraokeRunBand(run, measure);
    const int x0 = static_cast<int>(std::floor(run.X - reach));
    const int x1 = static_cast<int>(std::ceil(run.X + width + reach));
    const int y0 = static_cast<int>(std::floor(band.Top));
    const int y1 = static_cast<int>(std::ceil(band.Bottom));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

std::vector<QRect> KaraokeScrollRepaintRects(const std::vector<KaraokeTextRun> &before,
                                             const std::vector<KaraokeTextRun> &after,
                                             const KaraokeTextMeasure &measure)
{
    std::vector<QRect> rects;
    rects.reserve(before.size() + after.size());
    for (const std::vector<KaraokeTextRun> *runs : {&before, &after})
        for (const KaraokeTextRun &run : *runs)
            if (!run.Text.isEmpty())
                rects.push_back(KaraokeRunInkRect(run, measure));
    return rects;
}
