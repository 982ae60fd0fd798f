#pragma once
// The MIDI file model: reads a Standard MIDI File (formats 0, 1 and 2, also
// inside a RIFF wrapper) into one flat event table with absolute ticks, in
// file order (track after track), builds its tempo map and its length, and
// writes a format-0 file from an event array.
//
// Each TMidiFile2 owns its own event table. SongMidiFile is the shared
// instance that the editor, the importer and the protected-lyrics loader use
// (MidiFileEvents() is its table); a player parses into an instance of its
// own, so reading another file never touches the song that plays.
//
// Thread: an instance is used by one thread at a time; SongMidiFile belongs
// to the UI thread.

#include "midifile/midi_event.h"
#include "midifile/midi_tempo_map.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The largest file read as a MIDI file (64 MiB). Real MIDI and KAR songs are
// under a few MB; a larger file is no song, and is refused before it is read.
inline constexpr qint64 kMaxMidiFileBytes = 64 * 1024 * 1024;

// One track chunk of a read file. The events themselves go to the owner's
// table, so a track's own list stays empty after a read.
class TMidiTrack {
public:
    TMidiTrack(MFile2EventTable *table, quint16 index) : FTable(table), FIndex(index) {}

    quint16 index() const { return FIndex; }
    // Appends the event to the owner's event table, marked with this track.
    void AddEvent(MFile2Events event);
    // The event at that index of the track's own list; null outside it.
    const MFile2Events *GetEvent(int index) const;

    std::vector<MFile2Events> FEventList;
    bool FFoundKaraokeId = false;
    bool FFoundKaraokeId2 = false;
    TRawLyrics FRawLyrics;
    bool FActive = true;
    bool FEndOfTrack = false;
    QString FTrackName;
    QString FTrackKeyword;
    QString FCopyright;
    QString FInstrument;
    qint32 FPlayPos = 0;
    quint16 FKvaneTrack = 0;

private:
    MFile2EventTable *FTable;
    quint16 FIndex;
};

// One track for TMidiFile2::SaveTracksToFile.
struct TMidiTrackOut {
    MFile2EventTable events;
    quint32 endTick = 0;
};

class TMidiFile2 {
public:
    TMidiFile2() = default;
    ~TMidiFile2() { ClearList(); }
    TMidiFile2(const TMidiFile2 &) = delete;
    TMidiFile2 &operator=(const TMidiFile2 &) = delete;

    // Frees the tracks and the tempo map.
    void ClearList();

    // Reads a file. True when its header was sound and, unless a track was
    // read before, its first chunk identifier too; then isValid() tells
    // whether it has tracks and a length, and isDamaged() whether the read
    // stopped at a fault after the tracks it kept. On failure the model is
    // empty and invalid and lastError() says why. A file over
    // kMaxMidiFileBytes fails unread.
    bool ReadFromFile(const QString &fileName);
    // The same from bytes in memory; `name` only goes into the error text.
    bool ReadFromData(const QByteArray &data, const QString &name = QString());

    // The tempo record at that index, null outside 0..tempoCount()-1.
    const TTempoData *GetTempo(int index) const;

    // Milliseconds <-> ticks over the tempo map; 0 for 0 or for an invalid model.
    quint32 Time2TickPos(quint32 timeMs) const;
    quint32 Tick2TimePos(quint32 tick) const;

    // Writes events[0..highIndex] (sorted by position) as a format-0 file with
    // this file's own division word, through a temporary file renamed over
    // the target. False (with the reason in *error) when nothing was written.
    bool SaveToFile(const QString &fileName, const MFile2EventTable &events, int highIndex,
                    QString *error = nullptr) const;
    // Writes tracks as a file of that format (format 0 takes exactly one
    // track) with this file's division word: each track's events (sorted by
    // position) and its End-of-Track event at endTick, or at its last event
    // when that lies later. False (with the reason) when nothing was written.
    bool SaveTracksToFile(const QString &fileName, quint16 format, const std::vector<TMidiTrackOut> &tracks,
                          QString *error = nullptr) const;

    bool isValid() const { return FIsValid; }
    // True when the file holds less than it promises or bytes the reader could
    // not use: fewer tracks than the header says, a chunk that runs past the
    // end of the data, a chunk identifier that is no name after the first
    // track, a track whose data stop inside an event. What came before the
    // fault is in the model; an editor that writes the file back loses the rest.
    bool isDamaged() const { return FIsDamaged; }
    quint16 format() const { return FFormat; }
    bool isSoftKaraoke() const { return FIsSoftKaraoke; }
    quint16 tickUnit() const { return FTickUnit; } // 0 ticks per quarter, 1 SMPTE
    quint16 ticksPerQuarter() const { return FTicksPerQuarter; }
    quint16 division() const { return FDivision; }
    void setDivision(quint16 division);
    quint16 trackCount() const { return FTrackCount; } // as the header says
    quint16 tempoCount() const { return FTempoCount; }
    quint32 duration() const { return FDuration; }   // milliseconds
    quint32 playTicks() const { return FPlayTicks; } // ticks
    const std::vector<std::unique_ptr<TMidiTrack>> &tracks() const { return FTrackList; }
    const TMidiTempoMap &tempoMap() const { return FTempoMap; }
    const QString &lastError() const { return FLastError; }

    // The event table, in file order until someone sorts it.
    MFile2EventTable &events() { return FEvents; }
    const MFile2EventTable &events() const { return FEvents; }

private:
    bool parse(const QByteArray &data, const QString &name);
    bool writeTracks(const QString &fileName, quint16 format, const std::vector<QByteArray> &chunks,
                     QString *error) const;
    void fail(const QString &message);

    bool FIsValid = false;
    bool FIsDamaged = false;
    quint16 FFormat = 0;
    bool FIsSoftKaraoke = false;
    quint16 FTickUnit = 0;
    quint16 FTicksPerQuarter = 0;
    quint16 FDivision = 0;
    std::vector<std::unique_ptr<TMidiTrack>> FTrackList;
    quint16 FTrackCount = 0;
    quint16 FTempoCount = 0;
    quint32 FDuration = 0;
    quint32 FPlayTicks = 0;
    TMidiTempoMap FTempoMap;
    MFile2EventTable FEvents;
    QString FLastError;
};

// The shared instance; created at start-up, freed when the main window closes.
extern TMidiFile2 *SongMidiFile;
void CreateSongMidiFile();
void FreeSongMidiFile();

// SongMidiFile's event table (an empty table while SongMidiFile does not exist).
MFile2EventTable &MidiFileEvents();
int MidiFileEventCount();

// Stable sorts by position of entries first..last (clamped to the table).
void SortMidiEventArray(int first, int last);
void SortMidiEventList(MFile2EventTable &list, int first, int last);

// The notes of one MIDI channel (1-16) of a file, in the order of their ends.
// Reads the file into a model of its own.
void ExtractChannelNoteMarks(const QString &fileName, int channel, std::vector<TMidiNoteMark> &marks);
