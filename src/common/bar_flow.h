#pragma once
// Where the buttons of a window's bar go when the bar is narrower than
// their widths together: they wrap onto further rows instead of widening
// the window past its screen. Each row shares its spare width among its
// buttons (up to each one's largest width), so a wide bar looks like a
// single row of stretched buttons (the last of several rows only up to the
// widths the buttons ask for); a button wider than the whole bar gets the
// whole width.
//
// Thread: any (plain values).

#include <QRect>

#include <vector>

struct BarFlowItem {
    int width = 0;     // the narrowest it shows its whole text at
    int height = 0;    // the height it asks for
    int maxWidth = 0;  // the widest it may grow; 0 for no limit
    int preferred = 0; // the width it asks for; the last of several rows grows no wider
};

struct BarFlowResult {
    std::vector<QRect> rects; // one per item, in the bar's coordinates
    int height = 0;           // the rows' heights and the spacing between them
};

// Lays the items out from `left`, `top` within `width` pixels, `spacing`
// pixels apart on a row and between rows.
BarFlowResult LayOutBarFlow(const std::vector<BarFlowItem> &items, int left, int top, int width, int spacing);
