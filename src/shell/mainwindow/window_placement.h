#pragma once
// Where the program's windows go on the screens, as plain functions of the
// screens' free areas and the windows' sizes: a window is never larger than
// its screen nor off it, a tool window opens beside the main window's
// transport bar rather than over it, the karaoke monitor prefers a screen of
// its own, and a window shown again goes back to the place it had.
// Rectangles are window frames in the desktop's coordinates.
//
// Thread: any (plain values).

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// `r` moved and, when it is larger, shrunk so that it lies inside `screen`
// (not below `minimum`, which wins only where the screen is smaller still).
QRect FitRectInScreen(const QRect &r, const QRect &screen, const QSize &minimum = QSize());

// The screen (index into `screens`) that holds most of `r`; `fallback` when
// none holds any of it.
int ScreenHolding(const std::vector<QRect> &screens, const QRect &r, int fallback);

struct ToolWindowRequest {
    std::vector<QRect> screens;      // free areas of the screens (without panels)
    int mainScreen = 0;              // the screen of the main window
    QRect transport;                 // the main window's transport bar; empty when not shown
    QSize size;                      // the frame's size the window asks for
    QSize minimum;                   // its smallest frame
    std::optional<QRect> remembered; // where it was when it last hid, in this run
    bool ownScreen = false;          // prefers a screen other than the main window's
};

// The frame of a tool window being shown.
QRect PlaceToolWindow(const ToolWindowRequest &request);
