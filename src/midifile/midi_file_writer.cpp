// Writing a Standard MIDI File: format 0 from an event array, or the
// tracks of a file as they were read.

#include "midifile/midi_file.h"

#include "common/atomic_write.h"

#include <algorithm>

namespace {

// Splits the value into 7-bit groups, lowest first, then writes them highest first with bit 7 set
// on all but the last. For example, 480 gives the groups 0x60 and 0x03 and is written as 83 60.
void appendVarLen(QByteArray &out, quint32 value)
{
    // 32 bits need at most five groups of 7.
    char groups[5];
    int n = 0;
    // The body runs at least once, so 0 is still written as one zero byte.
    do {
        groups[n++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.append(static_cast<char>(groups[--n] | 0x80));
    out.append(groups[0]);
}

// Writes the low `bytes` bytes, highest first: 480 in 2 bytes becomes 01 E0.
void appendBe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The data of one track chunk: the events with their deltas, then the
// End-of-Track event at endTick (or at the last event when that lies later).
// Running status is never used.
QByteArray trackData(const MFile2EventTable &events, int last, quint32 endTick)
{
    QByteArray track;
    quint32 previous = 0;
    // With last = -1 the loop is skipped and the track holds only its End-of-Track event.
    for (int i = 0; i <= last; ++i) {
        const MFile2Events &e = events[static_cast<size_t>(i)];
        // An array out of order gets delta 0 rather than a wrapped delta.
        appendVarLen(track, e.Position >= previous ? e.Position - previous : 0);
        // Keeps the highest position so far, which is the time a reader will have reached:
        // positions 100, 50, 120 give deltas 100, 0, 20.
        previous = std::max(previous, e.Position);
        const quint8 s = e.Event;
        track.append(static_cast<char>(s));
        if (s == 0xFF) {
            track.append(static_cast<char>(e.Data1));
            appendVarLen(track, static_cast<quint32>(e.Msg.size()));
            track.append(e.Msg);
        } else if (s == 0xF0 || s == 0xF7) {
            // The length covers Msg alone, without the status byte; a closing 0xF7 is part of Msg
            // and so is counted.
            appendVarLen(track, static_cast<quint32>(e.Msg.size()));
            track.append(e.Msg);
        } else if ((s >= 0x80 && s <= 0xBF) || (s >= 0xE0 && s <= 0xEF) || s == 0xF2) {
            track.append(static_cast<char>(e.Data1));
            track.append(static_cast<char>(e.Data2));
        } else if ((s >= 0xC0 && s <= 0xDF) || s == 0xF1 || s == 0xF3) {
            // These messages carry one data byte; a second one would be read as the start of the
            // next delta.
            track.append(static_cast<char>(e.Data1));
        }
    }
    appendVarLen(track, endTick > previous ? endTick - previous : 0);
    // The explicit count is needed because the last byte is zero, where a plain C string would
    // end.
    track.append("\xFF\x2F\x00", 3);
    return track;
}

} // namespace

bool TMidiFile2::SaveToFile(const QString &fileName, const MFile2EventTable &events, int highIndex,
                            QString *error) const
{
    // The index is inclusive and is clamped to the table; an empty table gives -1.
    const int last = std::min(highIndex, static_cast<int>(events.size()) - 1);
    // An endTick of 0 never lies after the last event, so End-of-Track follows it with delta 0.
    return writeTracks(fileName, 0, {trackData(events, last, 0)}, error);
}

bool TMidiFile2::SaveTracksToFile(const QString &fileName, quint16 format,
                                  const std::vector<TMidiTrackOut> &tracks, QString *error) const
{
    // The header stores the track count in 16 bits, hence the limit of 65535.
    if (tracks.empty() || tracks.size() > 65535 || (format == 0 && tracks.size() != 1)) {
        if (error)
            *error = QStringLiteral("No track layout to write");
        return false;
    }
    std::vector<QByteArray> chunks;
    chunks.reserve(tracks.size());
    for (const TMidiTrackOut &t : tracks)
        chunks.push_back(trackData(t.events, static_cast<int>(t.events.size()) - 1, t.endTick));
    return writeTracks(fileName, format, chunks, error);
}

bool TMidiFile2::writeTracks(const QString &fileName, quint16 format, const std::vector<QByteArray> &chunks,
                             QString *error) const
{
    // readHeader refuses a division by the same test, so such a file could not be read back.
    if (TMidiTempoMap::ticksOfDivision(FDivision) == 0) {
        if (error)
            *error = QStringLiteral("No valid division to write");
        return false;
    }
    // 14 bytes are the header chunk: 4 for the name, 4 for the length and 6 of data. Each track
    // adds 8 for its own name and length.
    qsizetype size = 14;
    for (const QByteArray &c : chunks)
        size += 8 + c.size();
    QByteArray file;
    file.reserve(size);
    file.append("MThd");
    appendBe(file, 6, 4);
    appendBe(file, format, 2);
    appendBe(file, static_cast<quint32>(chunks.size()), 2);
    appendBe(file, FDivision, 2);
    for (const QByteArray &c : chunks) {
        file.append("MTrk");
        appendBe(file, static_cast<quint32>(c.size()), 4);
        file.append(c);
    }
    // The file is complete in memory before this single call, so the checks above fail before the
    // target is touched.
    return WriteFileAtomic(fileName, file, error);
}
