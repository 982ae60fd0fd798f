/*
 * Serves the parsed MIDI model: it loads a file into memory for ReadFromData, looks up tracks and
 * tempos by index, converts between ticks and milliseconds and sorts event tables by position. One
 * shared instance sits behind SongMidiFile, and the MidiFile... functions still work while it is
 * null. ExtractChannelNoteMarks runs the whole path on a private model: read, merge the tracks by
 * time, then pair note starts with note ends.
 */
#include "midifile/midi_file.h"

#include "common/bounded_read.h"

#include <algorithm>
#include <array>

TMidiFile2 *SongMidiFile = nullptr;

void TMidiTrack::AddEvent(MFile2Events event)
{
    event.Track = FIndex;
    FTable->push_back(std::move(event));
}

const MFile2Events *TMidiTrack::GetEvent(int index) const
{
    if (index < 0 || index >= static_cast<int>(FEventList.size()))
        return nullptr;
    return &FEventList[static_cast<size_t>(index)];
}

void TMidiFile2::ClearList()
{
    FTrackList.clear();
    FTempoMap = TMidiTempoMap();
}

void TMidiFile2::setDivision(quint16 division)
{
    // The tempo map is not rebuilt here, so time conversions keep the division the map was built
    // with.
    FDivision = division;
    FTickUnit = TMidiTempoMap::isSmpteDivision(division) ? 1 : 0;
    FTicksPerQuarter = TMidiTempoMap::ticksOfDivision(division);
}

bool TMidiFile2::ReadFromFile(const QString &fileName)
{
    QByteArray data;
    QString error;
    if (ReadWholeFileBounded(fileName, kMaxMidiFileBytes, data, &error) != BoundedRead::Ok) {
        // ReadFromData is not reached on this path, and fail() resets only the counters and flags,
        // so the old events and tracks must be dropped here.
        FEvents.clear();
        ClearList();
        fail(error + QStringLiteral("\r\n\r\n => ") + fileName);
        return false;
    }
    return ReadFromData(data, fileName);
}

const TTempoData *TMidiFile2::GetTempo(int index) const
{
    if (index < 0 || index >= FTempoCount)
        return nullptr;
    return &FTempoMap.entries()[static_cast<size_t>(index)];
}

quint32 TMidiFile2::Time2TickPos(quint32 timeMs) const
{
    if (timeMs == 0 || !FIsValid)
        return 0;
    return FTempoMap.msToTick(timeMs);
}

quint32 TMidiFile2::Tick2TimePos(quint32 tick) const
{
    if (tick == 0 || !FIsValid)
        return 0;
    return FTempoMap.tickToMs(tick);
}

void CreateSongMidiFile()
{
    if (!SongMidiFile)
        SongMidiFile = new TMidiFile2;
}

void FreeSongMidiFile()
{
    delete SongMidiFile;
    SongMidiFile = nullptr;
}

MFile2EventTable &MidiFileEvents()
{
    if (SongMidiFile)
        return SongMidiFile->events();
    static MFile2EventTable none;
    // Callers get a writable reference, so whatever one of them added to the stand-by table is
    // dropped at the next call.
    none.clear();
    return none;
}

int MidiFileEventCount()
{
    return SongMidiFile ? static_cast<int>(SongMidiFile->events().size()) : 0;
}

void SortMidiEventList(MFile2EventTable &list, int first, int last)
{
    first = std::max(first, 0);
    // An empty table gives last = -1 and returns below; in a table of 3, the range -1..10 becomes
    // 0..2.
    last = std::min(last, static_cast<int>(list.size()) - 1);
    if (first >= last)
        return;
    // Stability keeps events on the same tick in their earlier order, such as a note's end before
    // its next start.
    std::stable_sort(list.begin() + first, list.begin() + last + 1,
                     [](const MFile2Events &a, const MFile2Events &b) { return a.Position < b.Position; });
}

void SortMidiEventArray(int first, int last)
{
    SortMidiEventList(MidiFileEvents(), first, last);
}

void ExtractChannelNoteMarks(const QString &fileName, int channel, std::vector<TMidiNoteMark> &marks)
{
    marks.clear();
    if (channel < 1 || channel > 16)
        return;
    TMidiFile2 file;
    if (!file.ReadFromFile(fileName))
        return;
    MFile2EventTable &events = file.events();
    // Other formats lie track after track in the table, while the pairing below needs one time
    // order.
    if (file.format() != 0 && events.size() > 1)
        SortMidiEventList(events, 0, static_cast<int>(events.size()) - 1);

    std::array<quint32, 128> start{};
    // A separate flag is needed because 0 ms is a valid start.
    std::array<bool, 128> on{};
    const quint8 ch = static_cast<quint8>(channel - 1);
    for (const MFile2Events &e : events) {
        if (e.Event < 0x80 || e.Event > 0xEF || (e.Event & 0x0F) != ch)
            continue;
        const quint8 kind = e.Event & 0xF0;
        const quint8 note = e.Data1 & 0x7F;
        if (kind == 0x90 && e.Data2 > 0) {
            start[note] = file.Tick2TimePos(e.Position);
            on[note] = true;
        } else if (kind == 0x80 || kind == 0x90) {
            if (!on[note])
                continue;
            const quint32 end = file.Tick2TimePos(e.Position);
            // A note from 500 to 750 ms gives a duration of 250; the comparison keeps the unsigned
            // difference from wrapping.
            marks.push_back({start[note], end >= start[note] ? end - start[note] : 0, note});
            on[note] = false;
        }
    }
}
