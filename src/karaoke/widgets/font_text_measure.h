#pragma once
// FontTextMeasure: text measured with the font a window paints in, a family
// at a pixel size, bold or not, with the style fontconfig falls back on where
// the family is missing. The lyrics screen and the song book measure with it.
//
// Thread: UI thread only.

#include "karaoke/screen/karaoke_text_measure.h"

#include <QFont>
#include <QHash>

class FontTextMeasure : public KaraokeTextMeasure {
public:
    FontTextMeasure(QString family, QFont::StyleHint fallback);
    QFont font(int pixelSize, bool bold) const;
    double textWidth(const QString &text, int pixelSize, bool bold) const override;
    double rowHeight(int pixelSize, bool bold) const override;

private:
    // A screen measures the same words at every paint while a line is sung;
    // shaping them anew each time was most of a paint's work.
    struct WidthKey {
        QString text;
        int pixelSize = 0;
        bool bold = false;
        bool operator==(const WidthKey &o) const
        {
            return pixelSize == o.pixelSize && bold == o.bold && text == o.text;
        }
    };
    friend size_t qHash(const WidthKey &k, size_t seed)
    {
        return qHashMulti(seed, k.text, k.pixelSize, k.bold);
    }
    static constexpr qsizetype kMaxCachedWidths = 4096;

    QString family_;
    QFont::StyleHint fallback_;
    mutable QHash<WidthKey, double> widths_;
    // Row heights by pixel size and weight: every paint and change of a
    // scrolling screen asks for them, and a font's metrics took a lookup in
    // the font database each time.
    mutable QHash<int, double> rowHeights_;
};
