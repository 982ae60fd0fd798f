#pragma once
// Labels whose text changes several times a second (the song's time, the
// metronome's bar and beat) without laying their window out again.
// QLabel::setText asks the layout it sits in for a new geometry at every
// change, and that lays out the whole window; a widget whose size is fixed is
// spared that, so a steady label only repaints itself. A steady label keeps
// the size of its widest text so far: a wider text grows it (one layout), a
// narrower one never shrinks it, until it is released to its text's own size.
// Only for plain-text labels whose minimum and maximum size nothing else
// sets.
// Thread: UI thread.

class QLabel;
class QString;

// Sets the text and holds the label at a size that fits it and every text
// it held before.
void SetSteadyLabelText(QLabel &label, const QString &text);

// True while the label is held at a fixed size.
bool IsSteadyLabel(const QLabel &label);

// Lets the label take its text's own size again.
void ReleaseSteadyLabel(QLabel &label);
