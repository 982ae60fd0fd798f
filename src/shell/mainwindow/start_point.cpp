/*
 * Works without keeping the current start point: the object holds only the limit and the step
 * sizes, and each method takes the caller's value and returns the new one. The moves all end in
 * clamp(), so the result stays between 0 and limit_. StartPointEditKey is separate from the class
 * and only names the action for a key press.
 */
#include "shell/mainwindow/start_point.h"

#include <Qt>

#include <algorithm>
#include <limits>

StartPointRules::StartPointRules(qint64 lengthMs, bool onlineVideo)
    : step_(onlineVideo ? 1000 : 50), wheelStep_(onlineVideo ? 1000 : 10)
{
    // A length of 200000 ms gives 199000, and one of 800 ms gives -200, which is raised to 0. The
    // upper bound keeps the cast to 32 bits from overflowing.
    limit_ = static_cast<qint32>(std::clamp<qint64>(lengthMs - 1000, 0, std::numeric_limits<qint32>::max()));
}

qint32 StartPointRules::clamp(qint64 ms) const
{
    return static_cast<qint32>(std::clamp<qint64>(ms, 0, limit_));
}

qint32 StartPointRules::forward(qint32 startPoint) const
{
    // The sum is formed in 64 bits, so a start point near the 32-bit maximum cannot overflow
    // before it is cut.
    return clamp(static_cast<qint64>(startPoint) + step_);
}

qint32 StartPointRules::back(qint32 startPoint) const
{
    return clamp(static_cast<qint64>(startPoint) - step_);
}

qint32 StartPointRules::wheel(qint32 startPoint, int stepsDown) const
{
    return clamp(static_cast<qint64>(startPoint) + static_cast<qint64>(stepsDown) * wheelStep_);
}

qint32 StartPointRules::parse(const QString &text)
{
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString StartPointRules::typed(const QString &text) const
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0)
        return QStringLiteral("0");
    if (v > limit_)
        return QString::number(limit_);
    // Blanks around the number and leading zeros stay as typed.
    return text;
}

StartPointKey StartPointEditKey(int key, const QString &text)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return StartPointKey::Set;
    case Qt::Key_Escape:
        return StartPointKey::Restore;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return StartPointKey::Pass;
    default:
        break;
    }
    if (text.size() != 1)
        return StartPointKey::Swallow;
    const QChar c = text.at(0).toUpper();
    // isDigit() also accepts digits of other scripts, so the bound of 128 narrows it to 0 to 9.
    if (c.isDigit() && c.unicode() < 128)
        return StartPointKey::Pass;
    switch (c.unicode()) {
    case ' ':
        return StartPointKey::Record;
    case 'F':
        return StartPointKey::Forward;
    case 'R':
        return StartPointKey::Back;
    case 'O':
    case 'T':
        return StartPointKey::Test;
    default:
        return StartPointKey::Swallow;
    }
}
