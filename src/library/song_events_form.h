#pragma once
// The logic of the song events window: the controls of each event type,
// adding at the playing position, checked grid edits, saving, deleting and
// the row of the event passed last. The window only wires widgets to it.
//
// Thread: UI thread.

#include "common/player_state.h"
#include "library/song_events.h"

#include <QString>

#include <functional>
#include <optional>

// The editor controls for one event type.
struct EventTypeControls {
    QString hint;
    bool numberEnabled = false;
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    bool fileEnabled = false;
};
EventTypeControls ControlsForEventType(qint32 mType);

// One grid row as shown: time, type name, number (clamped to the type's
// range; empty for types without one) and path.
struct EventGridRow {
    QString time, name, number, text;
};
EventGridRow EventGridRowOf(const TVonliraEvent &e);

// The file a "[...]" pick may use: at most 255 bytes as stored. An empty
// result means accepted; otherwise the message for the user.
QString CheckEventFilePath(const QString &path);

// Adds an event of `mType` at positionMs + 1 with the number rounded and
// clamped to the type's range and `file` for a file event. An empty result
// means added; otherwise the message shown (nothing added).
QString AddEventAtPosition(qint32 mType, qint64 positionMs, double number, const QString &file);

// Grid edits of event `index`: a time clamped to 1 .. lengthMs, a number
// clamped to the event type's range. nullopt when accepted; otherwise the
// message (a text that is not an integer, an index outside the table).
std::optional<QString> EditEventTime(int index, const QString &text, qint64 lengthMs);
std::optional<QString> EditEventNumber(int index, const QString &text);

// The events file of the playing song ("<song>.vgev"; "" without a song).
QString CurrentEventsFilePath();
// Writes the events; the message for the user ("Events correctly saved" or
// the error). True when written.
bool SaveSongEvents(const QString &path, QString &message);
// Deletes the events file when it exists and empties the table. False when
// the file exists and cannot be removed (the table is then kept).
bool DeleteAllSongEvents(const QString &path, QString *error = nullptr);

// The song kinds the events window edits: MIDI, audio and multitrack.
bool SongEventsSupported(TMediaFileType kind);
