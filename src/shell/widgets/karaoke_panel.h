#pragma once
// The main window's karaoke panel PanelKaraoke: its style (the monitor's
// gradients, chosen by BACK_STYLE), the background picture (ImageBackground,
// placed and faded by PIC_STRETCHMODE and PIC_OPACITY) painted under the
// lyrics screen, and the overlays that
// float above it (the function-key panel, the waiting countdown, the CD+G
// picture, the text panel, the logo, the row of small images, the text
// tools and the full-screen labels), kept in place when it resizes or an
// overlay's size changes.
//
// Thread: UI thread.

#include "karaoke/monitor/karaoke_monitor_logic.h"

#include <QPixmap>
#include <QWidget>

class KaraokePanel : public QWidget {
public:
    enum class Place { Fill, Centre, Bottom, Top, TopLeft, TopRight, BottomLeft, BottomRight };
    explicit KaraokePanel(QWidget *parent = nullptr);

    // An empty path or a file that is not a picture gives no picture; the
    // opacity is kept in either case.
    void setBackgroundPicture(const QString &fileName, double opacity);
    bool hasBackgroundPicture() const { return !background_.isNull(); }
    double backgroundOpacity() const { return opacity_; }
    // The panel's look from the options: BACK_STYLE, PIC_STRETCHMODE and
    // PIC_OPACITY; a style or placement value out of range keeps the one the
    // panel has.
    void applyLookOptions();
    int styleIndex() const { return style_; }
    PicturePlacement placement() const { return placement_; }
    // Keeps `overlay` at `place` above the panel's laid-out content.
    void addOverlay(QWidget *overlay, Place place);
    // Places the overlays again (after their contents changed).
    void placeOverlays();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QPixmap background_;
    double opacity_ = 1.0;
    int style_ = kMonitorPanelStyleCount - 1; // black
    PicturePlacement placement_ = PicturePlacement::Fit;
    QList<QPair<QWidget *, Place>> overlays_;
};
