#pragma once
// A property animation for the beat and bar progress bars. A plain property
// animation sets the value on every animation frame (60 a second), and each
// change repaints the bar at once, which cost more than the rest of a window
// while a song plays. This one moves the value at most every kBarStepMs, the
// rate of the windows' tick and of the seek bar, and always reaches its end.

#include <QElapsedTimer>
#include <QPropertyAnimation>

class SteppedBarAnimation final : public QPropertyAnimation {
public:
    static constexpr qint64 kBarStepMs = 100;

    SteppedBarAnimation(QObject *target, const QByteArray &property, QObject *parent);

protected:
    void updateCurrentValue(const QVariant &value) override;
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    QElapsedTimer shown_;
};
