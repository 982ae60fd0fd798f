#pragma once
// Chord detection from note starts. TChordDetector takes plain lists of
// note-on and time-signature records (in any order), walks them in tick
// order and names one chord per bar, or one per half bar in even metres of
// four beats or more: a root ("C" ... "B") and a type suffix ("min", "7",
// "min7", "Maj7", "dim"), "?" where nothing matches. It knows nothing of
// files or streams; the engine reads a song's records and fills the chord
// table from the result.
//
// Every walk ends: a bar is at least one tick long, a numerator or
// denominator of 0 counts as 4, long gaps without notes are crossed in one
// step when they add nothing, and the result holds at most
// kMaxDetectedChords chords.
//
// Thread: any; an instance belongs to one thread at a time.

#include <QString>

#include <QtGlobal>

#include <vector>

// A MIDI channel 0 to 15, and a set of them (bit n = channel n).
using TMidiChannel = quint8;
using TMidiChannelSet = quint16;

struct TMidiNoteOn {
    quint32 TimeTicks = 0;
    quint32 TimeMs = 0;
    TMidiChannel Channel = 0;
    quint8 Note = 0; // key 0 to 127
};

struct TMidiTactChange {
    quint32 TimeTicks = 0;
    quint32 TimeMs = 0;
    quint8 Nominator = 4;   // beats per bar
    quint8 Denominator = 4; // the beat's note value (4 quarter, 8 eighth)
};

struct TChordEvent {
    quint32 TimeMs = 0;
    quint32 TimeTicks = 0;
    quint32 Measure = 0;      // bar number, from 1
    bool HalfMeasure = false; // the chord starts the second half of its bar
    QString ChordName;

    bool operator==(const TChordEvent &) const = default;
};

struct TChordDetectorOptions {
    // Split bars whose numerator is even and at least 4 into two halves.
    bool GuessHalfTact = true;
    // Drop a chord equal to the one before; an unnamed segment continues it.
    bool Optimize = true;
    // Names without "min7" and "Maj7".
    bool Simplified = false;
    // Notes on these channels do not name the chord (they still count for
    // the all-channel fallback); channels 3 and 9 by default.
    TMidiChannelSet ExcludedChannels = (1u << 3) | (1u << 9);
    // A four-note chord may miss one note, at 70 per cent of its score.
    bool AllowMissingNote = false;
    // Notes outside the chord lower its score.
    bool PenalizeOffChord = false;
    // On equal scores a triad replaces a four-note chord found earlier.
    bool PreferTriads = false;
    // Without a chord, a root and its fifth making up 70 per cent of the notes.
    bool DetectPowerChords = false;
    // A chord whose root is the lowest note gains a third of its score.
    bool BassRootBonus = false;
    // Without a chord, try again with the notes of every channel.
    bool FallbackIncludeAllChannels = false;
};

TChordDetectorOptions DefaultChordDetectorOptions();

// The most chords one detection gives (the size of the song's chord table).
inline constexpr int kMaxDetectedChords = 4097;

// The name of a segment that matches no chord.
inline constexpr char kUnknownChordName[] = "?";

class TChordDetector {
public:
    // unitsPerBeat: the song's ticks per quarter note.
    TChordDetector(int unitsPerBeat, const TChordDetectorOptions &options);

    void AddNoteOn(const TMidiNoteOn &note);
    void AddTactChange(const TMidiTactChange &tact);

    // The chords in time order. With emitLastMeasure the segment still open
    // after the last record is named and added too.
    std::vector<TChordEvent> Detect(bool emitLastMeasure);

private:
    void reset();
    bool maySplit() const;
    qint64 halfTactLength() const;
    qint64 nextBoundary() const;
    bool full() const;
    void closeSegmentsUpTo(quint32 ticks, quint32 ms);
    void closeSegment(quint32 ticks, quint32 ms);
    void skipEmptyBars(quint32 ticks);
    void applyTactChange(const TMidiTactChange &tact);
    void countNote(const TMidiNoteOn &note);
    QString segmentName() const;
    void addChord(QString name);

    int FUnitsPerBeat;
    TChordDetectorOptions FOptions;
    std::vector<TMidiNoteOn> FNotes;
    std::vector<TMidiTactChange> FTacts;
    std::vector<TChordEvent> FResult;
    QString FLastChord;
    int FNoteCount[12] = {};
    int FNoteCountAll[12] = {};
    int FLowestNote = -1;
    int FLowestNoteAll = -1;
    qint64 FTactPos = 0;
    qint64 FNextTactPos = 0;
    qint64 FUnitsPerTact = 0;
    int FTactNom = 4;
    int FTactDenom = 4;
    qint64 FTactNr = 1;
    bool FHalfTact = false;
    quint32 FCurrMs = 0;
    quint32 FCurrTicks = 0;
};

// Reads a time-signature text as "N/D" followed by anything ("6/8 24 8"):
// false when it holds no "/". A part that is not a number from 1 to 255,
// and 0, give 4.
bool ParseTimeSignatureMark(const QString &text, quint8 &nominator, quint8 &denominator);
