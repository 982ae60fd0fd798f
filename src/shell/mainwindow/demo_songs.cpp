/*
 * Turns a short text description of a song into a timed list of MIDI events and saves it as a
 * karaoke file. ParseDemoSong checks the text and fills a DemoSong, and BuildDemoSongEvents relies
 * on those checks, above all on a tempo that is not zero and chord names that begin with a note
 * letter. Melody, chords and bass are added line by line with absolute ticks, the drums in a pass
 * of their own, and one sort at the end puts everything in time order. WriteDemoKar builds the
 * events itself, so a caller needs only a parsed song.
 */
#include "shell/mainwindow/demo_songs.h"

#include "midifile/midi_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <mutex>

// Stays outside the unnamed namespace below because Q_INIT_RESOURCE declares a function and must
// not be used inside a namespace. The once flag lets several threads ask for the source at the
// same time.
static void initDemoResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(demo_songs); });
}

namespace {

// Semitone of a note letter with an optional # or b; -1 when not a note.
int semitoneOf(const QString &name, int &used)
{
    // Indexed by letter minus 'A', so the table starts at A (9) and not at C (0).
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    used = 0;
    if (name.isEmpty())
        return -1;
    const QChar l = name.at(0).toUpper();
    if (l < QLatin1Char('A') || l > QLatin1Char('G'))
        return -1;
    int s = base[l.unicode() - 'A'];
    used = 1;
    // The letter is matched in either case but the flat sign only as a small b: "bb" is B flat,
    // with two characters used.
    if (name.size() > 1 && (name.at(1) == QLatin1Char('#') || name.at(1) == QLatin1Char('b'))) {
        s += name.at(1) == QLatin1Char('#') ? 1 : -1;
        used = 2;
    }
    // Adding 12 before the remainder keeps the result in 0 to 11 when a flat goes below C: Cb
    // gives -1, then 11.
    return (s + 12) % 12;
}

// Reads a note letter, an optional sign and an octave from 0 to 8; a missing octave fails in
// toInt. `pitch` is written only on success.
bool parsePitch(const QString &text, int &pitch)
{
    int used = 0;
    const int s = semitoneOf(text, used);
    if (s < 0)
        return false;
    bool ok = false;
    const int octave = text.mid(used).toInt(&ok);
    if (!ok || octave < 0 || octave > 8)
        return false;
    // C4 becomes (4 + 1) * 12 + 0 = 60. With the octave limit the result stays between 12 and 119,
    // inside MIDI's 0 to 127.
    pitch = (octave + 1) * 12 + s;
    return true;
}

MFile2Events meta(quint8 type, QByteArray data, quint32 tick)
{
    return MFile2Events{0xFF, type, 0, std::move(data), tick};
}

MFile2Events shortEvent(quint8 status, quint8 d1, quint8 d2, quint32 tick)
{
    return MFile2Events{status, d1, d2, QByteArray(), tick};
}

// Adds the note-on and note-off as a pair, so the table is out of time order until
// BuildDemoSongEvents sorts it. The channel is ORed into the status byte and must be 0 to 15.
void note(MFile2EventTable &events, int channel, int pitch, int velocity, quint32 on, quint32 off)
{
    events.push_back(shortEvent(static_cast<quint8>(0x90 | channel), static_cast<quint8>(pitch),
                                static_cast<quint8>(velocity), on));
    events.push_back(shortEvent(static_cast<quint8>(0x80 | channel), static_cast<quint8>(pitch), 0, off));
}

QByteArray lyricBytes(const QString &text)
{
    // Karaoke players expect single-byte text; the demo text is ASCII.
    return text.toLatin1();
}

} // namespace

QString DemoSongSource()
{
    initDemoResources();
    QFile f(QStringLiteral(":/demo/twinkle.txt"));
    // A resource that cannot be opened gives an empty string, which ParseDemoSong then rejects for
    // its missing title.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool ParseDemoSong(const QString &text, DemoSong &song, QString *error)
{
    // Clears what the caller passed in. After a failure `song` holds whatever was read before the
    // bad line, so use it only when the result is true.
    song = DemoSong();
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the carriage return of a Windows line end, which the split on the
        // line feed leaves behind.
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first colon separates key and value, so the colons in note lengths such as
        // "G4:2" stay in the value.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return fail(QStringLiteral("line %1: no key").arg(n + 1));
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("title")) {
            song.title = value;
        } else if (key == QLatin1String("author")) {
            song.author = value;
        } else if (key == QLatin1String("bpm")) {
            bool ok = false;
            song.bpm = value.toInt(&ok);
            // The lower limit protects the division in BuildDemoSongEvents and keeps the tempo
            // within its three bytes: 20 bpm is 3,000,000 microseconds per quarter, and three
            // bytes hold up to 16,777,215.
            if (!ok || song.bpm < 20 || song.bpm > 300)
                return fail(QStringLiteral("line %1: bad tempo").arg(n + 1));
        } else if (key == QLatin1String("line")) {
            const QStringList parts = value.split(QLatin1Char('|'));
            if (parts.size() != 3)
                return fail(QStringLiteral("line %1: notes | syllables | chords expected").arg(n + 1));
            DemoSongLine out;
            const QStringList notes = parts[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QStringList syllables;
            const QStringList words = parts[1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (int w = 0; w < words.size(); ++w) {
                // Hyphens split a word into syllables, and only the last syllable of a word gets
                // the blank, except at the end of the line: "Twin-kle star" gives "Twin", "kle "
                // and "star".
                const QStringList sy = words[w].split(QLatin1Char('-'), Qt::SkipEmptyParts);
                for (int k = 0; k < sy.size(); ++k) {
                    QString s = sy[k];
                    if (k == sy.size() - 1 && w < words.size() - 1)
                        s += QLatin1Char(' ');
                    syllables << s;
                }
            }
            // Notes and syllables are paired by index below, so their counts must match before the
            // loop reads syllables[i].
            if (notes.size() != syllables.size())
                return fail(QStringLiteral("line %1: %2 notes for %3 syllables")
                                .arg(n + 1)
                                .arg(notes.size())
                                .arg(syllables.size()));
            for (int i = 0; i < notes.size(); ++i) {
                const QStringList p = notes[i].split(QLatin1Char(':'));
                DemoSongNote dn;
                if (!parsePitch(p[0], dn.pitch))
                    return fail(QStringLiteral("line %1: bad note %2").arg(n + 1).arg(notes[i]));
                // The length is optional: "G4:2" lasts two beats, while a plain "G4" keeps the
                // default of one.
                if (p.size() > 1) {
                    bool ok = false;
                    dn.beats = p[1].toInt(&ok);
                    if (!ok || dn.beats < 1 || dn.beats > 16)
                        return fail(QStringLiteral("line %1: bad length %2").arg(n + 1).arg(notes[i]));
                }
                dn.syllable = syllables[i];
                out.notes << dn;
            }
            out.chords = parts[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &c : out.chords) {
                int used = 0;
                // Checks just the root. BuildDemoSongEvents uses it without testing for -1, so a
                // bad chord has to be stopped here.
                if (semitoneOf(c, used) < 0)
                    return fail(QStringLiteral("line %1: bad chord %2").arg(n + 1).arg(c));
            }
            song.lines << out;
        } else {
            return fail(QStringLiteral("line %1: unknown key %2").arg(n + 1).arg(key));
        }
    }
    if (song.title.isEmpty() || song.lines.isEmpty())
        return fail(QStringLiteral("a title and at least one line are needed"));
    return true;
}

MFile2EventTable BuildDemoSongEvents(const DemoSong &song)
{
    constexpr quint32 q = kDemoTicksPerQuarter;
    constexpr int chordChannel = 0, bassChannel = 1, drumChannel = 9;
    MFile2EventTable events;
    // Microseconds per quarter note, the unit of the MIDI tempo event. 100 bpm gives 600000,
    // stored below with the high byte first as 09 27 C0.
    const quint32 usPerQuarter = 60000000u / static_cast<quint32>(song.bpm);
    events.push_back(meta(0x03, song.title.toLatin1(), 0));
    if (!song.author.isEmpty())
        events.push_back(meta(0x01, QByteArray("@T") + song.author.toLatin1(), 0));
    QByteArray tempo(3, '\0');
    tempo[0] = static_cast<char>((usPerQuarter >> 16) & 0xFF);
    tempo[1] = static_cast<char>((usPerQuarter >> 8) & 0xFF);
    tempo[2] = static_cast<char>(usPerQuarter & 0xFF);
    events.push_back(meta(0x51, tempo, 0));
    events.push_back(meta(0x58, QByteArray("\x04\x02\x18\x08", 4), 0));
    events.push_back(shortEvent(0xC0 | kDemoMelodyChannel, 73, 0, 0)); // flute
    events.push_back(shortEvent(0xC0 | chordChannel, 0, 0, 0));        // piano
    events.push_back(shortEvent(0xC0 | bassChannel, 32, 0, 0));        // acoustic bass

    // The melody starts after the count-in, at tick 4 * 480 = 1920. From here `t` is the end of
    // everything sung so far.
    quint32 t = kDemoCountInBeats * q;
    for (int l = 0; l < song.lines.size(); ++l) {
        const DemoSongLine &line = song.lines[l];
        const quint32 lineStart = t;
        for (int i = 0; i < line.notes.size(); ++i) {
            const DemoSongNote &n = line.notes[i];
            const quint32 len = static_cast<quint32>(n.beats) * q;
            // "/" in front of a syllable starts a new line.
            const QString text = (l > 0 && i == 0 ? QStringLiteral("/") : QString()) + n.syllable;
            // Added before its note, so the stable sort keeps the syllable ahead of the note-on at
            // the same tick.
            events.push_back(meta(0x05, lyricBytes(text), t));
            // Ends an eighth of a beat (60 ticks) early, so a repeated pitch is released before it
            // is struck again: a one-beat note at 1920 stops at 2340 and the next begins at 2400.
            note(events, kDemoMelodyChannel, n.pitch, 100, t, t + len - q / 8);
            t += len;
        }
        for (int i = 0; i < line.chords.size(); ++i) {
            // Each chord lasts two beats, counted from the start of the line and not from the
            // notes. Chords that would begin at or after the end of the line are dropped.
            const quint32 at = lineStart + static_cast<quint32>(i) * 2 * q;
            if (at >= t)
                break;
            const QString &c = line.chords[i];
            int used = 0;
            const int root = semitoneOf(c, used);
            // An m right after the root picks the minor third: Am has root 9 and plays 57, 60 and
            // 64, while C plays 48, 52 and 55.
            const bool minor = c.mid(used).startsWith(QLatin1Char('m'));
            events.push_back(meta(0x05, lyricBytes(QLatin1Char('%') + c), at));
            for (int interval : {0, minor ? 3 : 4, 7})
                note(events, chordChannel, 48 + root + interval, 70, at, at + 2 * q - q / 8);
            // The bass plays the root on the chord's first beat and the fifth, seven semitones
            // higher, on the second.
            note(events, bassChannel, 36 + root, 90, at, at + q - q / 8);
            note(events, bassChannel, 43 + root, 80, at + q, at + 2 * q - q / 8);
        }
    }
    // Drums from the count-in to the end of the last line.
    for (quint32 beat = 0; beat * q < t; ++beat) {
        const quint32 at = beat * q;
        note(events, drumChannel, 42, 60, at, at + q / 4);
        // Only key 42 sounds during the count-in. Afterwards even beats add key 36 and odd beats
        // key 38, so beat 4, the first sung one, gets 36.
        if (beat >= kDemoCountInBeats)
            note(events, drumChannel, beat % 2 == 0 ? 36 : 38, 80, at, at + q / 4);
    }
    // Must be a stable sort: events on the same tick keep the order they were added in, which
    // leaves the tempo and program events at tick 0 ahead of the first drum note.
    std::stable_sort(events.begin(), events.end(),
                     [](const MFile2Events &a, const MFile2Events &b) { return a.Position < b.Position; });
    return events;
}

bool WriteDemoKar(const DemoSong &song, const QString &path, QString *error)
{
    const MFile2EventTable events = BuildDemoSongEvents(song);
    TMidiFile2 file;
    // Has to be the same constant the ticks were computed with, or the song would play at another
    // speed.
    file.setDivision(kDemoTicksPerQuarter);
    // The number passed is the index of the last event, not the event count.
    return file.SaveToFile(path, events, static_cast<int>(events.size()) - 1, error);
}

QString DemoSongBaseName(const DemoSong &song)
{
    QString name = song.title;
    // Removes everything but ASCII letters, digits and blanks; simplified() then closes the gaps,
    // so "Rock & Roll" becomes "Rock Roll". A title with none of those letters or digits gives an
    // empty name.
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ]")));
    return name.simplified();
}
