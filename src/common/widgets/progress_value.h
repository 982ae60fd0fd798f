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
