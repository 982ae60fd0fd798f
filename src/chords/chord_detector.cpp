/*
 * Names the chords of a song from its note starts, one per bar or half bar. Detect() walks the
 * sorted notes and time-signature changes together in tick order; a record first closes the
 * segments that end at or before its tick, and only then changes the bar length or joins the
 * pitch-class counts. Closing a segment scores its counts against the chord types on twelve roots,
 * stores the name and clears the counts. The bar position, counts and last name are shared
 * members, so these steps must keep their order.
 */
#include "chords/chord_detector.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

const std::array<const char *, 12> kPitchNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                  "F#", "G",  "G#", "A",  "Bb", "B"};

// Intervals are semitones above the root. Only the first `size` of them count: the last 0 of a
// three-note row is padding and would add the root twice.
struct ChordType {
    std::array<int, 4> intervals;
    int size;
    const char *suffix;
    const char *simplified;
};

// Tried in this order: on equal scores the earlier type wins.
const std::array<ChordType, 8> kChordTypes = {{
    {{0, 3, 7, 10}, 4, "min7", "min"},
    {{0, 4, 7, 11}, 4, "Maj7", ""},
    {{0, 3, 7, 0}, 3, "min", "min"},
    {{0, 4, 7, 0}, 3, "", ""},
    {{0, 4, 7, 10}, 4, "7", "7"},
    {{0, 7, 10, 0}, 3, "7", "7"},
    {{0, 4, 10, 0}, 3, "7", "7"},
    {{0, 3, 6, 0}, 3, "dim", "dim"},
}};

struct Match {
    int root = -1;
    int type = -1; // -1: a power chord
};

// The best chord type and root for the counts per pitch class, or root -1.
Match matchChord(const int (&counts)[12], int bass, const TChordDetectorOptions &o)
{
    Match best;
    int bestScore = 0;
    int bestSize = 0;
    for (int t = 0; t < static_cast<int>(kChordTypes.size()); ++t) {
        const ChordType &type = kChordTypes[static_cast<size_t>(t)];
        for (int root = 0; root < 12; ++root) {
            bool member[12] = {};
            int present = 0;
            int score = 0;
            for (int i = 0; i < type.size; ++i) {
                const int pc = (root + type.intervals[static_cast<size_t>(i)]) % 12;
                member[pc] = true;
                if (counts[pc] > 0) {
                    ++present;
                    score += counts[pc];
                }
            }
            // A chord needs each of its notes. With AllowMissingNote, C, E and G counted 4, 3 and
            // 3 also pass as A min7 without its A, but at 10 * 7 / 10 = 7, so the C triad still
            // wins with 10.
            if (present < type.size) {
                if (!(o.AllowMissingNote && type.size == 4 && present == 3))
                    continue;
                score = score * 7 / 10;
            }
            // Kept before the penalty, so that the bass bonus is a third of the chord's own notes
            // only.
            const int chordScore = score;
            if (o.PenalizeOffChord)
                for (int pc = 0; pc < 12; ++pc)
                    if (!member[pc])
                        score -= counts[pc];
            if (o.BassRootBonus && bass >= 0 && bass == root)
                score += chordScore / 3;
            // The first candidate is taken at any score, since the penalty can push it to zero or
            // below. Later ones must score higher, so among equals of one type the lowest root
            // stays.
            const bool better = best.root < 0 || score > bestScore ||
                                (o.PreferTriads && score == bestScore && type.size == 3 && bestSize == 4);
            if (better) {
                best = {root, t};
                bestScore = score;
                bestSize = type.size;
            }
        }
    }
    return best;
}

// A root plus its fifth making up at least 70 per cent of the notes.
Match matchPowerChord(const int (&counts)[12], int bass, const TChordDetectorOptions &o)
{
    int total = 0;
    for (int c : counts)
        total += c;
    Match best;
    if (total == 0)
        return best;
    int bestScore = 0;
    for (int root = 0; root < 12; ++root) {
        const int fifth = (root + 7) % 12;
        if (counts[root] <= 0 || counts[fifth] <= 0)
            continue;
        int score = counts[root] + counts[fifth];
        // In whole numbers, 7 notes of 10 give 70 against 70 and pass, 6 give 60 and fail. The
        // bass bonus comes later, so it cannot lift a root over this limit.
        if (score * 10 < total * 7)
            continue;
        if (o.BassRootBonus && bass == root)
            score += score / 3;
        if (best.root < 0 || score > bestScore) {
            best = {root, -1};
            bestScore = score;
        }
    }
    return best;
}

// The leading number of a trimmed text part; 0 when there is none.
int leadingNumber(const QString &part)
{
    const QString t = part.trimmed();
    qsizetype n = 0;
    // Four digits at most, so the conversion cannot overflow; a fifth digit or a letter right
    // behind makes the part count as no number.
    while (n < t.size() && n < 4 && t.at(n).isDigit())
        ++n;
    if (n == 0 || (n < t.size() && !t.at(n).isSpace()))
        return 0;
    return t.left(n).toInt();
}

quint8 signatureValue(const QString &part)
{
    const int v = leadingNumber(part);
    return static_cast<quint8>(v >= 1 && v <= 255 ? v : 4);
}

} // namespace

TChordDetectorOptions DefaultChordDetectorOptions()
{
    return TChordDetectorOptions();
}

bool ParseTimeSignatureMark(const QString &text, quint8 &nominator, quint8 &denominator)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return false;
    nominator = signatureValue(parts.at(0));
    denominator = signatureValue(parts.at(1));
    return true;
}

TChordDetector::TChordDetector(int unitsPerBeat, const TChordDetectorOptions &options)
    : FUnitsPerBeat(unitsPerBeat), FOptions(options)
{
    reset();
}

void TChordDetector::AddNoteOn(const TMidiNoteOn &note)
{
    FNotes.push_back(note);
}

void TChordDetector::AddTactChange(const TMidiTactChange &tact)
{
    FTacts.push_back(tact);
}

// Puts the walk back to tick 0, bar 1 in 4/4. The added notes and changes stay, so Detect() can
// run again on the same records.
void TChordDetector::reset()
{
    std::fill(std::begin(FNoteCount), std::end(FNoteCount), 0);
    std::fill(std::begin(FNoteCountAll), std::end(FNoteCountAll), 0);
    FLowestNote = -1;
    FLowestNoteAll = -1;
    FLastChord.clear();
    FCurrMs = 0;
    FCurrTicks = 0;
    FResult.clear();
    FTactNom = 4;
    FTactDenom = 4;
    FUnitsPerTact = std::max<qint64>(1, static_cast<qint64>(FUnitsPerBeat) * 4);
    FTactPos = 0;
    FNextTactPos = FUnitsPerTact;
    FTactNr = 1;
    FHalfTact = false;
}

bool TChordDetector::maySplit() const
{
    return FOptions.GuessHalfTact && FTactNom % 2 == 0 && FTactNom >= 4;
}

// Half of a one-tick bar would be 0 ticks; the minimum keeps the boundary ahead of the bar's
// start.
qint64 TChordDetector::halfTactLength() const
{
    return std::max<qint64>(1, FUnitsPerTact / 2);
}

qint64 TChordDetector::nextBoundary() const
{
    if (maySplit() && !FHalfTact)
        return FTactPos + halfTactLength();
    return FNextTactPos;
}

bool TChordDetector::full() const
{
    return FResult.size() >= static_cast<size_t>(kMaxDetectedChords);
}

std::vector<TChordEvent> TChordDetector::Detect(bool emitLastMeasure)
{
    reset();
    std::sort(FNotes.begin(), FNotes.end(),
              [](const TMidiNoteOn &a, const TMidiNoteOn &b) { return a.TimeTicks < b.TimeTicks; });
    std::sort(FTacts.begin(), FTacts.end(),
              [](const TMidiTactChange &a, const TMidiTactChange &b) { return a.TimeTicks < b.TimeTicks; });

    size_t n = 0;
    size_t t = 0;
    while ((n < FNotes.size() || t < FTacts.size()) && !full()) {
        // A change takes effect before a note of the same tick is counted.
        const bool change =
            t < FTacts.size() && (n >= FNotes.size() || FTacts[t].TimeTicks <= FNotes[n].TimeTicks);
        const quint32 ticks = change ? FTacts[t].TimeTicks : FNotes[n].TimeTicks;
        const quint32 ms = change ? FTacts[t].TimeMs : FNotes[n].TimeMs;
        closeSegmentsUpTo(ticks, ms);
        if (full())
            break;
        if (change)
            applyTactChange(FTacts[t++]);
        else
            countNote(FNotes[n++]);
    }
    if (emitLastMeasure && !full())
        addChord(segmentName());
    return FResult;
}

// A record right on a boundary belongs to the segment that starts there, hence the >=. Each
// closing moves the boundary on, so the loop ends.
void TChordDetector::closeSegmentsUpTo(quint32 ticks, quint32 ms)
{
    while (static_cast<qint64>(ticks) >= nextBoundary() && !full()) {
        closeSegment(ticks, ms);
        // The segments that follow up to `ticks` hold no notes. With
        // Optimize and a chord already named, closing them adds nothing:
        // only the bar moves, so whole bars are crossed at once.
        if (FOptions.Optimize && !FLastChord.isEmpty())
            skipEmptyBars(ticks);
    }
}

void TChordDetector::closeSegment(quint32 ticks, quint32 ms)
{
    // This must come first: addChord() stores the start time, bar number and half flag of the
    // closing segment, which the lines below overwrite.
    addChord(segmentName());
    // The next segment starts at the item that closed this one.
    FCurrMs = ms;
    FCurrTicks = ticks;
    std::fill(std::begin(FNoteCount), std::end(FNoteCount), 0);
    std::fill(std::begin(FNoteCountAll), std::end(FNoteCountAll), 0);
    FLowestNote = -1;
    FLowestNoteAll = -1;
    if (!maySplit() || FHalfTact) {
        FTactPos = FNextTactPos;
        FNextTactPos += FUnitsPerTact;
        ++FTactNr;
        FHalfTact = false;
    } else {
        FHalfTact = true;
    }
}

void TChordDetector::skipEmptyBars(quint32 ticks)
{
    const qint64 at = static_cast<qint64>(ticks);
    if (at < FNextTactPos + FUnitsPerTact)
        return;
    // m whole bars end at or before `ticks` after the current one: move to
    // the start of the last of them; the loop closes what remains.
    const qint64 m = (at - FNextTactPos) / FUnitsPerTact;
    // With 1920-tick bars, the current one at 0 and a record at 10000, m is (10000 - 1920) / 1920
    // = 4. The position becomes 1920 + 3 * 1920 = 7680 and the number goes from 1 to 5. The loop
    // then closes the bar from 7680 to 9600 and stops in the one after it.
    FTactPos = FNextTactPos + (m - 1) * FUnitsPerTact;
    FNextTactPos = FTactPos + FUnitsPerTact;
    FTactNr += m;
    FHalfTact = false;
}

// At 480 ticks per quarter, 6/8 makes a bar of 6 * 1920 / 8 = 1440 ticks. Multiplying before
// dividing keeps short beats from being rounded away.
void TChordDetector::applyTactChange(const TMidiTactChange &tact)
{
    FTactNom = tact.Nominator != 0 ? tact.Nominator : 4;
    FTactDenom = tact.Denominator != 0 ? tact.Denominator : 4;
    // The current bar keeps its start; only its length changes.
    FUnitsPerTact = std::max<qint64>(1, static_cast<qint64>(FTactNom) *
                                            (static_cast<qint64>(FUnitsPerBeat) * 4) / FTactDenom);
    // A change late in a bar can put this end before its own tick; the next record then closes the
    // bar.
    FNextTactPos = FTactPos + FUnitsPerTact;
    FHalfTact = false;
}

void TChordDetector::countNote(const TMidiNoteOn &note)
{
    const int key = note.Note & 0x7F;
    const int pc = key % 12;
    // Counted ahead of the channel test, because the all-channel fallback needs the excluded
    // channels too.
    ++FNoteCountAll[pc];
    if (FLowestNoteAll < 0 || key < FLowestNoteAll)
        FLowestNoteAll = key;
    if ((FOptions.ExcludedChannels >> (note.Channel & 0x0F)) & 1u)
        return;
    ++FNoteCount[pc];
    if (FLowestNote < 0 || key < FLowestNote)
        FLowestNote = key;
}

// The fallbacks run only while no chord is found, all channels first, then the power chord, which
// again uses the selected channels alone. A power chord is named by its bare root, like a major
// triad.
QString TChordDetector::segmentName() const
{
    const int bass = FLowestNote >= 0 ? FLowestNote % 12 : -1;
    Match m = matchChord(FNoteCount, bass, FOptions);
    if (m.root < 0 && FOptions.FallbackIncludeAllChannels)
        m = matchChord(FNoteCountAll, FLowestNoteAll >= 0 ? FLowestNoteAll % 12 : -1, FOptions);
    if (m.root < 0 && FOptions.DetectPowerChords)
        m = matchPowerChord(FNoteCount, bass, FOptions);
    if (m.root < 0)
        return QString::fromLatin1(kUnknownChordName);
    const QString root = QString::fromLatin1(kPitchNames[static_cast<size_t>(m.root)]);
    if (m.type < 0)
        return root;
    const ChordType &type = kChordTypes[static_cast<size_t>(m.type)];
    return root + QString::fromLatin1(FOptions.Simplified ? type.simplified : type.suffix);
}

void TChordDetector::addChord(QString name)
{
    if (full())
        return;
    // The segments C, ?, C, G give C and G: the unnamed one takes the name C and is dropped as a
    // repeat, as is the third. A "?" at the very start has nothing to continue and is stored.
    if (FOptions.Optimize) {
        if (name == QLatin1String(kUnknownChordName) && !FLastChord.isEmpty())
            name = FLastChord;
        if (name == FLastChord)
            return;
    }
    FResult.push_back({FCurrMs, FCurrTicks, static_cast<quint32>(FTactNr), FHalfTact, name});
    FLastChord = name;
}
