/*
 * Turns the input of an event editor (a type, a position, typed text, a picked path) into changes
 * of the shared table `SongEvents`, and its events back into display text. Input is checked or
 * clamped before it reaches the table, and refusals come back as text for the user, so an empty
 * string or nullopt means success in the add and edit functions. An edit changes memory alone; the
 * events file is written by SaveSongEvents.
 */
#include "library/song_events_form.h"

#include "common/player_state.h"
#include "common/texts.h"

#include <QFile>

#include <algorithm>
#include <cmath>

EventTypeControls ControlsForEventType(qint32 mType)
{
    EventTypeControls c;
    switch (static_cast<SongEventType>(mType)) {
    case SongEventType::KeyChange:
        // The limits are written out here, not taken from EventPar1Range, so both must change
        // together; otherwise the clamp on adding would alter numbers the control had allowed.
        c = {QStringLiteral("-12/+12"), true, -12, 12, 0, false};
        break;
    case SongEventType::ShowFile:
        c = {LngText("LngEventChooseHint", "Choose[..]"), false, 0, 0, 0, true};
        break;
    case SongEventType::PdfPage:
        c = {QStringLiteral("1-999"), true, 1, 999, 1, false};
        break;
    case SongEventType::RemoveDocument:
        c = {QString(), false, 0, 0, 0, false};
        break;
    case SongEventType::SongVolume:
        c = {QStringLiteral("0-100"), true, 0, 100, 100, false};
        break;
    }
    return c;
}

EventGridRow EventGridRowOf(const TVonliraEvent &e)
{
    EventGridRow row;
    row.time = QString::number(e.time);
    row.name = EventTypeName(e.mType);
    int lo = 0;
    int hi = 0;
    // Types without a number report 0..0, so hi > lo leaves their cell empty instead of showing 0.
    // The clamp affects the display alone: a stored key of 40 shows as 12.
    if (EventPar1Range(e.mType, lo, hi) && hi > lo)
        row.number = QString::number(ClampEventPar1(e.mType, e.par1));
    row.text = e.par5;
    return row;
}

QString CheckEventFilePath(const QString &path)
{
    // The limit counts encoded bytes, not characters: 200 characters taking two UTF-8 bytes each
    // make 400 and are refused. Adding would otherwise cut the path, which would then name another
    // file.
    if (EncodeEventPath(path).size() > kEventPathBytes)
        return LngText("LngEventPathTooLong",
                       "The path of this file is too long for an event (255 bytes at most):") +
               QStringLiteral("\n") + path;
    return QString();
}

QString AddEventAtPosition(qint32 mType, qint64 positionMs, double number, const QString &file)
{
    if (mType < 0 || mType >= kSongEventTypeCount)
        return QStringLiteral("?");
    if (static_cast<SongEventType>(mType) == SongEventType::ShowFile) {
        if (file.isEmpty())
            return LngText("LngEventChooseFile", "Choose a valid file before!");
        const QString refused = CheckEventFilePath(file);
        if (!refused.isEmpty())
            return refused;
    }
    // Time 0 never fires, so position 0 gives 1 and 12000 gives 12001. The upper bound keeps the
    // cast to quint32 from wrapping.
    const qint64 time = std::clamp<qint64>(positionMs + 1, 1, 0xFFFFFFFFLL);
    // Halves round away from zero before the clamp: 2.5 becomes 3, and a key of 12.6 becomes 13,
    // then 12.
    const qint32 par1 = ClampEventPar1(mType, std::llround(number));
    AddEvent(mType, static_cast<quint32>(time), par1, 0, 0, 0,
             static_cast<SongEventType>(mType) == SongEventType::ShowFile ? file : QString());
    return QString();
}

namespace {

std::optional<qint64> integerOf(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QString notAnInteger(const QString &text)
{
    return LngText("LngEventNotInteger", "Not a whole number:") + QStringLiteral(" ") + text;
}

} // namespace

std::optional<QString> EditEventTime(int index, const QString &text, qint64 lengthMs)
{
    if (index < 0 || index >= SongEvents.count())
        return QStringLiteral("?");
    const std::optional<qint64> n = integerOf(text);
    if (!n)
        return notAnInteger(text);
    // std::clamp needs its low bound at or below its high one, so a length of 0 counts as 1. With
    // a length of 180000, a typed 200000 becomes 180000.
    const qint64 hi = std::clamp<qint64>(lengthMs, 1, 0xFFFFFFFFLL);
    SetEventTime(index, static_cast<quint32>(std::clamp<qint64>(*n, 1, hi)));
    return std::nullopt;
}

std::optional<QString> EditEventNumber(int index, const QString &text)
{
    if (index < 0 || index >= SongEvents.count())
        return QStringLiteral("?");
    const std::optional<qint64> n = integerOf(text);
    if (!n)
        return notAnInteger(text);
    SetEventPar1(index, ClampEventPar1(SongEvents.events().at(index).mType, *n));
    return std::nullopt;
}

QString CurrentEventsFilePath()
{
    if (CurrentMedia.filename.isEmpty())
        return QString();
    return CurrentMedia.filename + QStringLiteral(".vgev");
}

bool SaveSongEvents(const QString &path, QString &message)
{
    QString error;
    if (!path.isEmpty() && SongEvents.write(path, &error)) {
        message = LngText("LngEventsSaved", "Events correctly saved");
        return true;
    }
    message = LngText("LngEventsNotSaved", "Error while saving events") + QStringLiteral("\n") + path +
              (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    return false;
}

bool DeleteAllSongEvents(const QString &path, QString *error)
{
    // The file goes first, so a failed removal leaves the table matching it. An empty path or a
    // missing file still empties the table.
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path)) {
        if (error)
            *error = path;
        return false;
    }
    ClearEvents();
    return true;
}

bool SongEventsSupported(TMediaFileType kind)
{
    return kind == mftMidi || kind == mftAudio || kind == mftVMK;
}
