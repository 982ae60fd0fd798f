// Writing a format-0 Standard MIDI File from an event array.

#include "midifile/midi_file.h"

#include "common/atomic_write.h"

#include <algorithm>

namespace {

void appendVarLen(QByteArray &out, quint32 value)
{
    char groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.append(static_cast<char>(groups[--n] | 0x80));
    out.append(groups[0]);
}

void appendBe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

bool TMidiFile2::SaveToFile(const QString &fileName, const MFile2EventTable &events, int highIndex,
                            QString *error) const
{
    if (TMidiTempoMap::ticksOfDivision(FDivision) == 0) {
        if (error)
            *error = QStringLiteral("No valid division to write");
        return false;
    }
    const int last = std::min(highIndex, static_cast<int>(events.size()) - 1);

    QByteArray track;
    quint32 previous = 0;
    for (int i = 0; i <= last; ++i) {
        const MFile2Events &e = events[static_cast<size_t>(i)];
        // An array out of order gets delta 0 rather than a wrapped delta.
        appendVarLen(track, e.Position >= previous ? e.Position - previous : 0);
        previous = std::max(previous, e.Position);
        const quint8 s = e.Event;
        track.append(static_cast<char>(s));
        if (s == 0xFF) {
            track.append(static_cast<char>(e.Data1));
            appendVarLen(track, static_cast<quint32>(e.Msg.size()));
            track.append(e.Msg);
        } else if (s == 0xF0 || s == 0xF7) {
            appendVarLen(track, static_cast<quint32>(e.Msg.size()));
            track.append(e.Msg);
        } else if ((s >= 0x80 && s <= 0xBF) || (s >= 0xE0 && s <= 0xEF) || s == 0xF2) {
            track.append(static_cast<char>(e.Data1));
            track.append(static_cast<char>(e.Data2));
        } else if ((s >= 0xC0 && s <= 0xDF) || s == 0xF1 || s == 0xF3) {
            track.append(static_cast<char>(e.Data1));
        }
    }
    track.append("\x00\xFF\x2F\x00", 4);

    QByteArray file;
    file.reserve(track.size() + 22);
    file.append("MThd");
    appendBe(file, 6, 4);
    appendBe(file, 0, 2); // format 0
    appendBe(file, 1, 2); // one track
    appendBe(file, FDivision, 2);
    file.append("MTrk");
    appendBe(file, static_cast<quint32>(track.size()), 4);
    file.append(track);
    return WriteFileAtomic(fileName, file, error);
}
