#include "karaoke/screen/karaoke_repaint_area.h"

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
