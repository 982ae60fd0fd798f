/*
 * Cleans, recognises and transposes chord names kept as text, in letter or solfege notation.
 * NormalizeChordMarks() belongs before any transposing: it cleans the loaded names and sets the
 * notation, -1 for letters or 1 for solfege, which selects the step table. Transposing looks up
 * the note at the start of the name, and the one after a slash, and moves each one semitone per
 * pass, keeping the rest as written. IsChordName() reads notes with the same tables but accepts a
 * text only when all of it parses.
 */
#include "chords/chord_marks.h"

#include "common/options.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

int ShownChordIndex = -1;

namespace {

// Empty until SetChordsRefreshHandler() is called, so it is tested before each call.
ChordsRefreshHandler g_refresh;

struct NoteStep {
    const char *from; // lower case
    const char *up;
    const char *down;
};

// Tested in this order; the first row the name starts with is used.
constexpr NoteStep kLetterSteps[] = {
    {"bb", "B", "A"}, {"eb", "E", "D"},  {"ab", "A", "G"},  {"gb", "G", "F"},  {"db", "D", "C"},
    {"a#", "B", "A"}, {"d#", "E", "D"},  {"g#", "A", "G"},  {"f#", "G", "F"},  {"c#", "D", "C"},
    {"e", "F", "Eb"}, {"a", "Bb", "Ab"}, {"d", "Eb", "C#"}, {"g", "Ab", "F#"}, {"f", "Gb", "E"},
    {"b", "C", "Bb"}, {"c", "Db", "B"},
};

// As with the letters, a name with a flat or sharp stands before its plain note: "sol" tested
// before "solb" would leave the "b" behind in the suffix.
constexpr NoteStep kSolfegeSteps[] = {
    {"sib", "SI", "LA"},  {"mib", "MI", "RE"},   {"lab", "LA", "SOL"}, {"solb", "SOL", "FA"},
    {"reb", "RE", "DO"},  {"la#", "SI", "LA"},   {"re#", "MI", "RE"},  {"sol#", "LA", "SOL"},
    {"fa#", "SOL", "FA"}, {"do#", "RE", "DO"},   {"mi", "FA", "MIb"},  {"la", "SIb", "LAb"},
    {"re", "MIb", "DO#"}, {"sol", "LAb", "FA#"}, {"fa", "SOLb", "MI"}, {"si", "DO", "SIb"},
    {"do", "REb", "SI"},
};

struct StepTable {
    const NoteStep *rows;
    int count;
};

// Only the modes -1 and 1 have a table. For another mode `table` is left as it was, and the
// callers change no names.
bool stepTable(int notationMode, StepTable &table)
{
    if (notationMode == -1) {
        table = {kLetterSteps, static_cast<int>(std::size(kLetterSteps))};
        return true;
    }
    if (notationMode == 1) {
        table = {kSolfegeSteps, static_cast<int>(std::size(kSolfegeSteps))};
        return true;
    }
    return false;
}

QString stepText(const NoteStep &row, int direction)
{
    return QString::fromLatin1(direction > 0 ? row.up : row.down);
}

// Moves the root by one semitone. "Am7" going up meets the row "a" and becomes "Bb" + "m7"; a bass
// note after a slash is left to transposeBass(). A name that no row fits comes back unchanged.
QString transposeRoot(const QString &name, int direction, const StepTable &table)
{
    const QString lower = name.toLower();
    for (int i = 0; i < table.count; ++i) {
        const QString from = QString::fromLatin1(table.rows[i].from);
        if (lower.startsWith(from))
            return stepText(table.rows[i], direction) + name.mid(from.size());
    }
    return name;
}

// Finds the bass by looking for a slash followed by each row's note, so "D/F#" going up becomes
// "D/G", while the slash of "C6/9" fits no row. The search starts at 1 because a slash at the very
// start has no root before it.
QString transposeBass(const QString &name, int direction, const StepTable &table)
{
    const QString lower = name.toLower();
    for (int i = 0; i < table.count; ++i) {
        const QString from = QLatin1Char('/') + QString::fromLatin1(table.rows[i].from);
        const qsizetype at = lower.indexOf(from, 1);
        if (at >= 1) {
            QString out = name;
            out.replace(at, from.size(), QLatin1Char('/') + stepText(table.rows[i], direction));
            return out;
        }
    }
    return name;
}

// Replaces the root of the first row the lower-case name starts with.
QString replaceRoot(const QString &name, const char *const from[], const char *const to[], int count)
{
    // Both lists are paired by index. Only the plain note is replaced, so a sharp or flat stays in
    // the part that is kept.
    const QString lower = name.toLower();
    for (int i = 0; i < count; ++i) {
        const QString f = QString::fromLatin1(from[i]);
        if (lower.startsWith(f))
            return QString::fromLatin1(to[i]) + name.mid(f.size());
    }
    return name;
}

// Cuts control characters as well as spaces from both ends, which is everything up to 0x20.
QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

void removeFirst(QString &text, QChar c)
{
    const qsizetype at = text.indexOf(c);
    if (at >= 0)
        text.remove(at, 1);
}

// The name as the chord table keeps it after a load.
QString cleanName(const QString &text)
{
    // Only the first "%" and the first space inside the name go, but line breaks go wherever they
    // stand. "% Am\G" thus becomes "Am/G". The backslash must turn into a slash here, since the
    // bass is looked up by "/" alone.
    QString t = trimBlanks(text);
    removeFirst(t, QLatin1Char('%'));
    removeFirst(t, QLatin1Char(' '));
    t.remove(QLatin1Char('\n'));
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    t.replace(QLatin1Char('?'), QLatin1Char('-'));
    return t;
}

// The length of the note name at `at`, read with the rows the transposition
// reads roots with (the first row the lower-case text starts with), or 0.
// The first letter must be upper case and a flat is a lower-case "b": lyrics
// are full of lower-case "a", "do", "la" and "mi".
qsizetype readNote(const QString &name, qsizetype at, const StepTable &table)
{
    if (at >= name.size() || !name.at(at).isUpper())
        return 0;
    for (int i = 0; i < table.count; ++i) {
        const QString from = QString::fromLatin1(table.rows[i].from);
        if (name.mid(at, from.size()).toLower() != from)
            continue;
        // "BB" is not taken for B flat: its second letter is upper case, so the row "bb" is passed
        // over and the row "b" gives a length of 1.
        const bool flat = from.size() > 1 && from.endsWith(QLatin1Char('b'));
        if (flat && name.at(at + from.size() - 1) != QLatin1Char('b'))
            continue;
        return from.size();
    }
    return 0;
}

// A chord degree at `at`: 11 or 13, or one digit of 2, 4, 5, 6, 7 and 9.
bool readDegree(const QString &name, qsizetype &at)
{
    const auto digit = [&](qsizetype i) {
        return i < name.size() && name.at(i).isDigit() ? name.at(i).digitValue() : -1;
    };
    // `at` moves only on success. A lone 1, a 3 or an 8 is refused, and "69" is read as two
    // degrees by two calls.
    const int d = digit(at);
    if (d == 1 && (digit(at + 1) == 1 || digit(at + 1) == 3)) {
        at += 2;
        return true;
    }
    if (d == 2 || d == 4 || d == 5 || d == 6 || d == 7 || d == 9) {
        ++at;
        return true;
    }
    return false;
}

// The suffix after the root: qualities, degrees, alterations and brackets,
// then an optional bass note after "/" that ends the name.
bool readChordSuffix(const QString &name, qsizetype at, const StepTable &table)
{
    // Longest first, so "maj" is not read as "m" and "aj".
    static const char16_t *const kWords[] = {u"maj", u"Maj", u"MAJ", u"min", u"dim", u"aug", u"sus",
                                             u"add", u"M",   u"m",   u"°",   u"ø",   u"Δ",   u"△"};
    // Counts open brackets. In "C7(b9)" the 7 is a degree, the bracket raises the depth to 1, "b9"
    // is an altered degree and the closing bracket brings it back to 0, so the name is accepted. A
    // turn of the loop either moves `at` on or returns, so it ends.
    int depth = 0;
    while (at < name.size()) {
        const QChar c = name.at(at);
        if (c == QLatin1Char('/')) {
            if (at + 1 < name.size() && name.at(at + 1).isDigit()) { // 6/9
                ++at;
                if (!readDegree(name, at))
                    return false;
                continue;
            }
            // The bass must reach exactly to the end of the name with no bracket open: "G/B"
            // passes, "G/Bm" does not.
            const qsizetype bass = readNote(name, at + 1, table);
            return bass > 0 && at + 1 + bass == name.size() && depth == 0;
        }
        if (c.isDigit()) {
            if (!readDegree(name, at))
                return false;
        } else if (c == QLatin1Char('b') || c == QLatin1Char('#')) {
            ++at; // an altered degree: b5, #9
            if (!readDegree(name, at))
                return false;
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            ++at; // augmented or minor, or an altered degree
            if (at < name.size() && name.at(at).isDigit() && !readDegree(name, at))
                return false;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++at;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(',')) {
            if (depth == 0)
                return false;
            if (c == QLatin1Char(')'))
                --depth;
            ++at;
        } else {
            qsizetype len = 0;
            for (const char16_t *word : kWords) {
                const QString w = QString::fromUtf16(word);
                if (QStringView(name).mid(at).startsWith(w)) {
                    len = w.size();
                    break;
                }
            }
            if (len == 0)
                return false;
            const QStringView word = QStringView(name).mid(at, len);
            at += len;
            // "add" needs its degree; "sus" may have one.
            if (word == u"add" && !readDegree(name, at))
                return false;
            if (word == u"sus" && at < name.size() && name.at(at).isDigit() && !readDegree(name, at))
                return false;
        }
    }
    return depth == 0;
}

} // namespace

void SetChordsRefreshHandler(ChordsRefreshHandler handler)
{
    g_refresh = std::move(handler);
}

// Empties the names only; the counts and the notation stay until ResetChordTrack() sets them back.
void ClearChordMarks(ChordTrack &track)
{
    track.ChordMarks.clear();
}

void ResetChordTrack(ChordTrack &track)
{
    ClearChordMarks(track);
    track.ChordMarkCount = 0;
    track.ChordCount = 0;
    track.ChordNotationMode = -1;
}

// Limits the count to the table, cleans that many entries and then decides the notation. Cleaning
// has to come first: the "%" of "%do" would hide the syllable from the test.
void NormalizeChordMarks(ChordTrack &track, int count)
{
    track.ChordCount = std::clamp(count, 0, kChordTableSize);
    for (int i = 0; i < track.ChordCount; ++i) {
        track.ChordMarks.update(i, [](AUDIO_MARK &m) { m.text = cleanName(m.text); });
    }
    track.ChordNotationMode = -1;
    static const char *const kSyllables[] = {"do", "re", "mi", "fa", "sol", "la", "si"};
    // One name among the first eleven entries that starts with a syllable is enough to set solfege
    // for the whole track.
    for (int i = 0; i <= 10; ++i) {
        const QString lower = track.ChordMarks[i].text.toLower();
        for (const char *s : kSyllables) {
            if (lower.startsWith(QLatin1String(s)))
                track.ChordNotationMode = 1;
        }
    }
}

// Moves only the bass note of one entry, by a single semitone whatever the size of `direction`;
// its sign alone counts. The root is moved by TransposeChordMarks(), which calls this for each
// entry in each pass.
void TransposeChordMark(ChordTrack &track, int direction, int index)
{
    StepTable table{};
    if (direction == 0 || !stepTable(track.ChordNotationMode, table))
        return;
    track.ChordMarks.update(index, [&](AUDIO_MARK &m) { m.text = transposeBass(m.text, direction, table); });
}

void TransposeChordMarks(ChordTrack &track, int semitones)
{
    StepTable table{};
    if (stepTable(track.ChordNotationMode, table) && semitones != 0) {
        const int direction = semitones > 0 ? 1 : -1;
        // Twelve passes come back to the same names, so a long shift is bounded.
        const int magnitude = std::abs(semitones);
        // Above twelve, one full round is still made, since it can change the spelling: C# raised
        // twelve times ends as Db. A shift of 25 makes 12 + 1 = 13 passes, and 24 makes 12.
        const int passes = magnitude > 12 ? 12 + magnitude % 12 : magnitude;
        const int count = std::clamp(track.ChordCount, 0, kChordTableSize);
        for (int pass = 0; pass < passes; ++pass) {
            for (int i = 0; i < count; ++i) {
                track.ChordMarks.update(
                    i, [&](AUDIO_MARK &m) { m.text = transposeRoot(m.text, direction, table); });
                TransposeChordMark(track, direction, i);
            }
        }
    }
    // Reached also when no name was changed, for a shift of 0 or a notation without a table.
    if (SONGBOOKMODE_MAINSCREEN && g_refresh)
        g_refresh(track.ChordMarks, track.ChordCount);
}

// Expects letter names: "F#m" becomes "FA#m", but a name already in solfege may be changed again,
// as "DO" starts with "d" and would give "REO".
QString ChordToSolfege(const QString &name)
{
    static const char *const from[] = {"e", "a", "d", "g", "f", "b", "c"};
    static const char *const to[] = {"MI", "LA", "RE", "SOL", "FA", "SI", "DO"};
    return replaceRoot(name, from, to, 7);
}

// The way back for solfege names: "SIb" gives "Bb" and "SOL7" gives "G7".
QString ChordToLetters(const QString &name)
{
    static const char *const from[] = {"mi", "la", "re", "sol", "fa", "si", "do"};
    static const char *const to[] = {"E", "A", "D", "G", "F", "B", "C"};
    return replaceRoot(name, from, to, 7);
}

// Sets `notation`, unless null, to -1 for letters, 1 for solfege or 0. "N.C." returns true with 0,
// so a true result alone does not tell the notation. Letters are tried first: "Fadd9" is read as F
// with "add9", while "Fa" fails there on its "a" and is then found as solfege.
bool IsChordName(const QString &text, int *notation)
{
    const QString name = cleanName(text);
    int found = 0;
    // A trailing hyphen is a lyric syllable that goes on ("A-" "men"), not a
    // minor chord.
    if (!trimBlanks(text).endsWith(QLatin1Char('-'))) {
        const StepTable tables[] = {
            {kLetterSteps, static_cast<int>(std::size(kLetterSteps))},
            {kSolfegeSteps, static_cast<int>(std::size(kSolfegeSteps))},
        };
        // "Do" is no letter D with a suffix "o": each notation reads the whole name.
        for (int t = 0; t < 2 && found == 0; ++t) {
            const qsizetype root = readNote(name, 0, tables[t]);
            if (root > 0 && readChordSuffix(name, root, tables[t]))
                found = t == 0 ? -1 : 1;
        }
    }
    const bool noChord =
        name == QLatin1String("N.C.") || name == QLatin1String("N.C") || name == QLatin1String("NC");
    if (notation)
        *notation = found;
    return found != 0 || noChord;
}
