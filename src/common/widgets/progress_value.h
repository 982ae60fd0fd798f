#pragma once
// Setting a progress bar's value without painting it at once.
// QProgressBar::setValue repaints the bar on the spot, and every such paint
// is flushed to the display by itself; the bars that move with the song
// (seek, beat, bar, melody) change several times a second, mostly on the
// same tick as the labels and the lyrics. SetProgressValue leaves the paint
// to the window's next one, so one tick makes one flush, and asks for it
// only when the filled part's length changes.
// Thread: UI thread.

class QProgressBar;

// Pixels of `bar`'s length that `value` fills (0 for an empty range).
int ProgressFilledLength(const QProgressBar &bar, int value);

void SetProgressValue(QProgressBar &bar, int value);

// For a bar whose value is only shown, never read back (the seek bar): a
// value that fills the length the bar shows now is not set at all, so
// value() may lag the last one given by less than a pixel's worth.
// QProgressBar::setValue asks the style for the bar's sizes at every new
// value (through the style sheet, when the bar has one), and a long song's
// bar moves by less than a pixel at most ticks. A hidden bar takes every
// value, so it shows the right one when it appears.
void ShowProgressValue(QProgressBar &bar, int value);
