#pragma once
// The rules of the start-point editor: where a song starts, in whole
// milliseconds, between 0 and the song's length less one second (0 for a
// song shorter than a second); the steps of its buttons, keys and wheel
// (coarser for online videos, whose player seeks in whole seconds); what a
// typed text becomes; and which keys the edit acts on, keeps or swallows.
//
// Thread: UI thread.

#include <QString>

class StartPointRules {
public:
    // lengthMs: the song's length (an online video's: its player's).
    StartPointRules(qint64 lengthMs, bool onlineVideo);

    qint32 limit() const { return limit_; }
    qint32 clamp(qint64 ms) const;
    // The buttons "+ 50 ms" / "-50 ms" (F / R in the edit).
    qint32 forward(qint32 startPoint) const;
    qint32 back(qint32 startPoint) const;
    // The wheel: +10 ms per step down, -10 ms per step up (online videos 1 s).
    qint32 wheel(qint32 startPoint, int stepsDown) const;
    // The edit's number; 0 when the text is not a whole number.
    static qint32 parse(const QString &text);
    // What a typed text becomes: "0" for a text that is not a whole number
    // or is negative, the limit for a number above it; else the text as is.
    QString typed(const QString &text) const;

private:
    qint32 limit_ = 0;
    int step_ = 50;
    int wheelStep_ = 10;
};

enum class StartPointKey {
    Record,  // Space: the current position
    Forward, // F
    Back,    // R
    Test,    // O or T: start there now
    Set,     // Enter
    Restore, // Esc: the edit shows the start point again
    Pass,    // digits and the editing keys
    Swallow,
};
StartPointKey StartPointEditKey(int key, const QString &text);
