#pragma once
// How the lyrics screen measures its text: the width of a text and the height
// of one row in the screen's font at a pixel size, bold or not. The widget
// gives font metrics; layout tests give a fixed-pitch fake.
//
// Thread: UI thread (the screen's).

#include <QString>

class KaraokeTextMeasure {
public:
    virtual ~KaraokeTextMeasure() = default;
    // Advance width of `text`, in pixels.
    virtual double textWidth(const QString &text, int pixelSize, bool bold) const = 0;
    // Height of one row of text (of "Ag"), in pixels.
    virtual double rowHeight(int pixelSize, bool bold) const = 0;
};
