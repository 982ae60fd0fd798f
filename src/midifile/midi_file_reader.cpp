// Reading a Standard MIDI File into TMidiFile2. The whole file is in memory
// and every read is checked against the end of the data: a track ends at its
// End-of-Track event, at its chunk length or where the file's data run out,
// and keeps the events read so far. A bad header fails the read, and so does
// a chunk identifier that is no name before any track was read. Once a track
// is read, a damaged rest of the file (an identifier that is no name, a chunk
// that runs past the end of the data) ends the read: the tracks read are kept
// and the model says it is damaged, so the song plays as far as it goes. A
// track whose length runs past the end of the data but whose events end at
// their End-of-Track event had a wrong length only: the read goes on at the
// next "MTrk" after it (the file stays damaged).

#include "midifile/midi_file.h"

#include "common/log.h"

#include <algorithm>
#include <limits>

namespace {

// A bounded reader over [pos, end) of the file's bytes.
class ByteCursor {
public:
    ByteCursor(const QByteArray &data, qsizetype pos, qsizetype end)
        : d_(reinterpret_cast<const uchar *>(data.constData())), pos_(pos), end_(end)
    {
    }

    qsizetype pos() const { return pos_; }
    qsizetype left() const { return end_ - pos_; }
    bool atEnd() const { return pos_ >= end_; }

    bool byte(quint8 &out)
    {
        if (pos_ >= end_)
            return false;
        out = d_[pos_++];
        return true;
    }
    bool peek(quint8 &out) const
    {
        if (pos_ >= end_)
            return false;
        out = d_[pos_];
        return true;
    }
    void skip(qsizetype n) { pos_ = std::min(end_, pos_ + n); }

    // A variable-length quantity of at most 5 bytes; false when the data end
    // before its last byte.
    bool varLen(quint32 &out)
    {
        out = 0;
        for (int i = 0; i < 5; ++i) {
            quint8 c = 0;
            if (!byte(c))
                return false;
            out = (out << 7) | (c & 0x7F);
            if (!(c & 0x80))
                return true;
        }
        return true;
    }

    bool bytes(quint32 n, QByteArray &out)
    {
        if (static_cast<quint64>(n) > static_cast<quint64>(left()))
            return false;
        out = QByteArray(reinterpret_cast<const char *>(d_ + pos_), static_cast<qsizetype>(n));
        pos_ += n;
        return true;
    }

    quint32 be32(qsizetype at) const
    {
        return (quint32(d_[at]) << 24) | (quint32(d_[at + 1]) << 16) | (quint32(d_[at + 2]) << 8) |
               quint32(d_[at + 3]);
    }

private:
    const uchar *d_;
    qsizetype pos_;
    qsizetype end_;
};

bool isChunkTypeName(const QByteArray &id)
{
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// What one track chunk gave.
struct TrackResult {
    quint32 endTick = 0;
    bool cut = false; // the data stopped inside an event or at a byte that is no event
};

void logTrackEnd(const QString &what, qsizetype pos)
{
    LogText(QStringLiteral("MIDI file"), what + QStringLiteral(" at ") + QString::number(pos));
}

// The status of the event at the cursor: its own status byte (taken) or the
// running status. False when a data byte comes with no running status to use.
bool readStatus(ByteCursor &in, quint8 &running, quint8 &status)
{
    if (status & 0x80) {
        in.skip(1);
        if (status < 0xF0)
            running = status;
        else if (status <= 0xF7)
            running = 0;
        return true;
    }
    if (running == 0) {
        logTrackEnd(QStringLiteral("Status byte required for running status"), in.pos());
        return false;
    }
    status = running;
    return true;
}

enum class EventData {
    Keep,       // an event for the track
    Empty,      // a system exclusive packet without bytes: it takes time, nothing is stored
    EndOfTrack, // the End-of-Track event
    Cut,        // the data stopped inside the event
};

// The bytes after an event's status. A tempo event also goes to `tempos`;
// `sysexOpen` says whether a system exclusive message waits for its next packet.
EventData readEventData(ByteCursor &in, MFile2Events &ev, bool &sysexOpen, std::vector<TTempoData> &tempos)
{
    const quint8 status = ev.Event;
    if (status < 0xF0) {
        const quint8 kind = status & 0xF0;
        if (!in.byte(ev.Data1))
            return EventData::Cut;
        if (kind != 0xC0 && kind != 0xD0 && !in.byte(ev.Data2))
            return EventData::Cut;
    } else if (status == 0xFF) {
        quint32 length = 0;
        if (!in.byte(ev.Data1) || !in.varLen(length) || !in.bytes(length, ev.Msg))
            return EventData::Cut;
        if (ev.Data1 == 0x2F)
            return EventData::EndOfTrack;
        if (ev.Data1 == 0x51 && ev.Msg.size() >= 3) {
            const auto *m = reinterpret_cast<const uchar *>(ev.Msg.constData());
            tempos.push_back({ev.Position, 0, (quint32(m[0]) << 16) | (quint32(m[1]) << 8) | m[2]});
        }
    } else if (status == 0xF0 || status == 0xF7) {
        quint32 length = 0;
        if (!in.varLen(length) || !in.bytes(length, ev.Msg))
            return EventData::Cut;
        if (length == 0)
            return EventData::Empty;
        const bool endsPacket = static_cast<quint8>(ev.Msg.back()) == 0xF7;
        if (status == 0xF0)
            sysexOpen = !endsPacket;
        else if (endsPacket)
            sysexOpen = false;
    } else if (status == 0xF1 || status == 0xF3) {
        if (!in.byte(ev.Data1))
            return EventData::Cut;
    } else if (status == 0xF2) {
        if (!in.byte(ev.Data1) || !in.byte(ev.Data2))
            return EventData::Cut;
    }
    return EventData::Keep;
}

quint32 addTicks(quint32 tick, quint32 delta)
{
    return delta > std::numeric_limits<quint32>::max() - tick ? std::numeric_limits<quint32>::max()
                                                              : tick + delta;
}

TrackResult readTrack(ByteCursor &in, TMidiTrack &track, std::vector<TTempoData> &tempos)
{
    TrackResult result;
    quint32 tick = 0;
    quint8 running = 0;
    bool sysexOpen = false;
    for (;;) {
        if (in.atEnd())
            return result; // the chunk's data end between two events
        quint32 delta = 0;
        if (!in.varLen(delta))
            break;
        quint8 status = 0;
        if (!in.peek(status))
            break;
        if (sysexOpen && status != 0xF7) {
            logTrackEnd(QStringLiteral("system exclusive packet not continued"), in.pos());
            sysexOpen = false;
        }
        if (!readStatus(in, running, status)) {
            result.cut = true;
            return result;
        }
        MFile2Events ev;
        ev.Event = status;
        ev.Position = addTicks(tick, delta);
        const EventData got = readEventData(in, ev, sysexOpen, tempos);
        if (got == EventData::Cut)
            break;
        if (got == EventData::EndOfTrack) {
            track.FEndOfTrack = true;
            track.AddEvent(std::move(ev));
            result.endTick = tick; // the time before the End-of-Track event's delta
            return result;
        }
        tick = ev.Position;
        result.endTick = tick;
        if (got == EventData::Keep)
            track.AddEvent(std::move(ev));
    }
    logTrackEnd(QStringLiteral("track data end inside an event"), in.pos());
    result.cut = true;
    return result;
}

struct SmfHeader {
    quint16 format = 0;
    quint16 trackCount = 0;
    quint16 division = 0;
    qsizetype firstChunk = 0; // offset of the chunk after the header
};

// The header chunk, after a RIFF wrapper when there is one; the error text
// when it is not sound, else empty.
QString readHeader(const QByteArray &data, SmfHeader &head)
{
    const qsizetype size = data.size();
    qsizetype pos = 0;
    if (size >= 4 && data.startsWith("RIFF"))
        pos = 20;
    if (pos + 4 > size || data.mid(pos, 4) != "MThd")
        return QStringLiteral("File has invalid MIDI Header ID.");
    if (pos + 14 > size || ByteCursor(data, 0, size).be32(pos + 4) != 6)
        return QStringLiteral("File has invalid MIDI Header length.");
    const auto *h = reinterpret_cast<const uchar *>(data.constData()) + pos + 8;
    head.format = static_cast<quint16>((h[0] << 8) | h[1]);
    head.trackCount = static_cast<quint16>((h[2] << 8) | h[3]);
    head.division = static_cast<quint16>((h[4] << 8) | h[5]);
    if (TMidiTempoMap::ticksOfDivision(head.division) == 0)
        return QStringLiteral("File has invalid MIDI division.");
    head.firstChunk = pos + 14;
    return QString();
}

void logReadEnd(int tracksRead, bool isName, qsizetype pos)
{
    LogText(QStringLiteral("MIDI file"),
            QStringLiteral("read ends after %1 tracks: %2 at %3")
                .arg(tracksRead)
                .arg(isName ? QStringLiteral("chunk runs past the end of the file")
                            : QStringLiteral("invalid chunk identifier"))
                .arg(pos));
}

// Where the next track chunk starts at or after `from`; the end of the data
// when there is none.
qsizetype nextTrackChunk(const QByteArray &data, qsizetype from)
{
    const qsizetype next = data.indexOf("MTrk", from);
    LogText(QStringLiteral("MIDI file"),
            next < 0 ? QStringLiteral("no track chunk after the track ending at ") + QString::number(from)
                     : QStringLiteral("next track chunk at ") + QString::number(next));
    return next < 0 ? data.size() : next;
}

} // namespace

void TMidiFile2::fail(const QString &message)
{
    FLastError = message;
    FIsValid = false;
    FIsDamaged = false;
    FTrackCount = 0;
    FTempoCount = 0;
    FDuration = 0;
    FPlayTicks = 0;
    LogText(QStringLiteral("MIDI file"), message);
}

bool TMidiFile2::ReadFromData(const QByteArray &data, const QString &name)
{
    FEvents.clear();
    ClearList();
    FLastError.clear();
    FIsSoftKaraoke = false;
    FIsDamaged = false;
    if (parse(data, name))
        return true;
    FEvents.clear();
    ClearList();
    return false;
}

bool TMidiFile2::parse(const QByteArray &data, const QString &name)
{
    const QString suffix = QStringLiteral("\r\n\r\n => ") + name;
    SmfHeader head;
    const QString error = readHeader(data, head);
    if (!error.isEmpty()) {
        fail(error + suffix);
        return false;
    }
    const qsizetype size = data.size();
    const ByteCursor header(data, 0, size);
    qsizetype pos = head.firstChunk;
    std::vector<TTempoData> tempos;
    quint32 longestEnd = 0;
    quint32 lastEnd = 0;
    int tracksRead = 0;
    bool damaged = false;
    while (tracksRead < head.trackCount && size - pos >= 8) {
        const QByteArray id = data.mid(pos, 4);
        const quint32 length = header.be32(pos + 4);
        const bool isTrack = id == "MTrk";
        const bool isName = isTrack || isChunkTypeName(id);
        const bool pastEnd = quint64(pos) + 8 + length > quint64(size);
        if (tracksRead > 0 && (!isName || (pastEnd && !isTrack))) {
            // Stray bytes or text where the next chunk should start: the
            // tracks read so far are the song.
            logReadEnd(tracksRead, isName, pos);
            damaged = true;
            break;
        }
        if (!isName) {
            fail(QStringLiteral("File has invalid MIDI Track ID.") + suffix);
            return false;
        }
        pos += 8;
        const qsizetype chunkEnd =
            static_cast<qsizetype>(std::min<quint64>(quint64(pos) + length, quint64(size)));
        if (pastEnd) {
            LogText(QStringLiteral("MIDI file"),
                    QStringLiteral("chunk runs past the end of the file at ") + QString::number(pos - 8));
            damaged = true;
        }
        if (isTrack) {
            auto track = std::make_unique<TMidiTrack>(&FEvents, static_cast<quint16>(tracksRead));
            ByteCursor in(data, pos, chunkEnd);
            const TrackResult r = readTrack(in, *track, tempos);
            const bool endedCleanly = track->FEndOfTrack;
            FTrackList.push_back(std::move(track));
            lastEnd = r.endTick;
            longestEnd = std::max(longestEnd, r.endTick);
            damaged = damaged || r.cut;
            ++tracksRead;
            if (pastEnd && endedCleanly) {
                // Only the length was wrong: the tracks after this one
                // start at the next "MTrk".
                pos = nextTrackChunk(data, in.pos());
                continue;
            }
        }
        pos = chunkEnd;
    }
    if (tracksRead < head.trackCount) {
        LogText(QStringLiteral("MIDI file"),
                QStringLiteral("tracks missing: ") + QString::number(head.trackCount - tracksRead));
        damaged = true;
    }

    FFormat = head.format;
    FTrackCount = head.trackCount;
    setDivision(head.division);
    FPlayTicks = head.format == 0 ? lastEnd : longestEnd;
    FTempoMap = TMidiTempoMap::build(head.division, std::move(tempos), FPlayTicks);
    FTempoCount = static_cast<quint16>(std::min<size_t>(FTempoMap.entries().size(), 65535));
    FDuration = FTempoMap.lengthMs();
    FIsValid = FTrackCount > 0 && FDuration > 0;
    FIsDamaged = damaged;
    return true;
}
