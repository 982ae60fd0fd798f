#pragma once
// KaraokeScreenWidget: the lyrics screen on a window. It owns a TKaraokeScreen
// laid out on its own size and paints the screen's rows of text with
// QPainter: each line is laid out once and drawn twice, the second copy in the
// sung colour clipped at the x of the sung part's end, so the split never
// cuts a character. A frame timer advances the scroll while it runs. The
// widget lets mouse events through to the panel beneath it.
//
// Thread: UI thread only.

#include "karaoke/screen/karaoke_screen.h"

#include <QFont>
#include <QHash>
#include <QTimer>
#include <QWidget>

#include <vector>

class QPainter;

// Text measured with the font the widget paints in.
class FontMetricsKaraokeMeasure : public KaraokeTextMeasure {
public:
    explicit FontMetricsKaraokeMeasure(QString family);
    QFont font(int pixelSize, bool bold) const;
    double textWidth(const QString &text, int pixelSize, bool bold) const override;
    double rowHeight(int pixelSize, bool bold) const override;

private:
    // The screen measures the same words at every paint while a line is
    // sung; shaping them anew each time was most of a paint's work.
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
    mutable QHash<WidthKey, double> widths_;
};

// Draws the runs in the fonts of `measure`: each run's whole text in its
// colour (unless fully transparent), then the same layout in its sung colour
// up to its sung characters.
void PaintKaraokeTextRuns(QPainter &painter, const std::vector<KaraokeTextRun> &runs,
                          const FontMetricsKaraokeMeasure &measure);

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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onScreenChanged();
    void advanceScroll();

    FontMetricsKaraokeMeasure measure_;
    TKaraokeScreen screen_;
    QTimer frameTimer_;
};

// The main window's lyrics screen: a widget inside `parent` whose screen
// becomes KaraokeScreen (cleared again when the widget goes), laid out with
// the lyric display options.
KaraokeScreenWidget *CreateMainKaraokeScreen(QWidget *parent);
// The same with the scroll on `clock` (tests move it by hand).
KaraokeScreenWidget *CreateMainKaraokeScreenOnClock(QWidget *parent, KaraokeClock clock);
