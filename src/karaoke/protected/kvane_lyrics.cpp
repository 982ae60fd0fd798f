#include "karaoke/protected/kvane_lyrics.h"

#include "chords/chord_marks.h"
#include "common/ansi_codec.h"
#include "common/fileblocks/file_blocks.h"
#include "common/log.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "karaoke/textformats/lrc_reader.h"
#include "midifile/midi_file.h"

#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

const QByteArray kLongLyricOpen = "LYRICSBEGININD0000211LYR";
const QByteArray kShortLyricOpen = "LYRICSBEGIN";
const QByteArray kLyricClose = "LYRICS200";
const QByteArray kChordOpen = "CHORDSBEGIN";
const QByteArray kChordClose = "CHORDS200";

constexpr int kMinLyricBlock = 41;
constexpr int kShortBlockFallback = 39;
constexpr int kChordProtectWindow = 33;

// Kind codes of the Kvane system-exclusive messages (fifth data byte).
constexpr quint8 kKindChord = 1;
constexpr quint8 kKindLineFirst = 4;
constexpr quint8 kKindLineLast = 7;
constexpr quint8 kKindLineBreak = 8;
constexpr int kKindIndex = 4;
constexpr int kTextIndex = 5;
constexpr quint8 kSyllableController = 31;
constexpr quint8 kRestOfLine = 127;

// A protected block is logged once for each file, not at every check.
void logProtectedOnce(const QString &fileName, const char *what)
{
    // Songs are built on a worker as well as on the UI thread.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static QString lastFile;
    static QString lastWhat;
    const QString w = QString::fromLatin1(what);
    if (lastFile == fileName && lastWhat == w)
        return;
    lastFile = fileName;
    lastWhat = w;
    LogText(QStringLiteral("Protected karaoke"),
            w + QStringLiteral(" not decoded (no decoder): ") + fileName);
}

bool isDigits(const QByteArray &b, qsizetype from, qsizetype count)
{
    if (from + count > b.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i)
        if (b.at(i) < '0' || b.at(i) > '9')
            return false;
    return true;
}

// The block's text after its own field headers: a five-digit size right
// after the long marker, or "IND"/"LYR" fields (three letters and a
// five-digit size) after the short one.
QByteArray blockText(const QByteArray &block)
{
    if (isDigits(block, 0, 5))
        return block.mid(5);
    qsizetype pos = 0;
    while (pos + 8 <= block.size() && isDigits(block, pos + 3, 5)) {
        const QByteArray name = block.mid(pos, 3);
        const qsizetype size = block.mid(pos + 3, 5).toLongLong();
        if (name == "LYR")
            return block.mid(pos + 8, size);
        if (name != "IND" && name != "INF" && name != "AUT" && name != "EAL" && name != "EAR" &&
            name != "ETT")
            break;
        pos += 8 + size;
    }
    return block;
}

// The data bytes of a system-exclusive event without its closing F7.
QByteArray sysexData(const MFile2Events &e)
{
    QByteArray d = e.Msg;
    if (!d.isEmpty() && static_cast<quint8>(d.back()) == 0xF7)
        d.chop(1);
    return d;
}

// The kind code of a Kvane message, or nothing for any other event or a
// message too short for its kind.
std::optional<quint8> kvaneKind(const MFile2Events &e)
{
    if (e.Event != 0xF0)
        return std::nullopt;
    const QByteArray d = sysexData(e);
    if (d.size() <= kKindIndex || !d.contains(" $"))
        return std::nullopt;
    const quint8 kind = static_cast<quint8>(d.at(kKindIndex));
    if (kind >= kKindLineFirst && kind <= kKindLineLast)
        return d.size() > kTextIndex + 1 ? std::optional<quint8>(kind) : std::nullopt;
    if (kind == kKindChord || kind == kKindLineBreak)
        return kind;
    return std::nullopt;
}

QString sysexText(const MFile2Events &e)
{
    QString text = DecodeAnsi(sysexData(e).mid(kTextIndex));
    text.remove(QLatin1Char('\0'));
    return text;
}

// Cuts the next syllable from the line: `count` non-blank characters (the
// blanks inside and right after them travel with it), the rest for 127.
QString cutSyllable(const QString &line, qsizetype &cursor, int count)
{
    const qsizetype start = cursor;
    if (count >= kRestOfLine) {
        cursor = line.size();
    } else {
        int taken = 0;
        while (cursor < line.size() && taken < count) {
            if (line.at(cursor) != u' ')
                ++taken;
            ++cursor;
        }
        while (cursor < line.size() && line.at(cursor) == u' ')
            ++cursor;
    }
    return line.mid(start, cursor - start);
}

} // namespace

bool IsKvaneLyricEvent(const MFile2Events &event)
{
    return kvaneKind(event).has_value();
}

void CentreLineBreakMarks(std::vector<AUDIO_MARK> &marks)
{
    for (size_t i = 0; i + 1 < marks.size(); ++i) {
        if (marks[i].text != QLatin1String("\n"))
            continue;
        const quint32 next = marks[i + 1].pos;
        if (marks[i].pos < next)
            marks[i].pos += (next - marks[i].pos) / 2;
    }
}

QByteArray ReadKvaneLyricBlock(const QString &fileName)
{
    QByteArray block;
    ReadBytesBetweenMarkers(fileName, kLongLyricOpen, kLyricClose, block, 0);
    if (block.size() <= kShortBlockFallback) {
        block.clear();
        ReadBytesBetweenMarkers(fileName, kShortLyricOpen, kLyricClose, block, 0);
    }
    return block;
}

bool IsProtectedKvaneBlock(const QByteArray &block)
{
    return blockText(block).left(3).contains('(');
}

bool LoadKvaneMp3Lyrics(LyricModel &model, const QString &fileName)
{
    const QByteArray block = ReadKvaneLyricBlock(fileName);
    if (block.size() < kMinLyricBlock)
        return false;
    if (IsProtectedKvaneBlock(block)) {
        logProtectedOnce(fileName, "protected lyric block");
        return false;
    }
    QString text = DecodeUtf8OrAnsi(blockText(block));
    text.remove(QLatin1Char('\0'));
    return ParseTimedLyricLines(model, text, false);
}

bool LoadKvaneMp3Chords(const QString &fileName)
{
    QByteArray block;
    ReadBytesBetweenMarkers(fileName, kChordOpen, kChordClose, block, 0);
    const qsizetype paren = block.left(kChordProtectWindow).indexOf('(');
    if (paren > 0 && paren + 1 < block.size())
        logProtectedOnce(fileName, "protected chord block");
    return false;
}

bool ReadKvaneKarLyrics(const QString &fileName, TKvaneMidiLyrics &result)
{
    result = {};
    TMidiFile2 midi;
    if (!midi.ReadFromFile(fileName))
        return false;
    MFile2EventTable events = midi.events();
    if (midi.format() != 0)
        std::stable_sort(events.begin(), events.end(), [](const MFile2Events &a, const MFile2Events &b) {
            return a.Position < b.Position;
        });

    QStringList lines;
    QStringList chordNames;
    for (const MFile2Events &e : events) {
        const std::optional<quint8> kind = kvaneKind(e);
        if (!kind)
            continue;
        if (*kind >= kKindLineFirst && *kind <= kKindLineLast && lines.size() < kKvaneMaxLines) {
            QString line = sysexText(e);
            line.remove(QLatin1Char('\r'));
            line.remove(QLatin1Char('\n'));
            lines.append(line);
        } else if (*kind == kKindChord && chordNames.size() < kKvaneMaxChords) {
            chordNames.append(sysexText(e).trimmed());
        }
    }

    qsizetype line = 0;
    qsizetype cursor = 0;
    qsizetype chord = 0;
    for (const MFile2Events &e : events) {
        if (result.marks.size() >= size_t(kKvaneMaxMarks))
            break;
        if (e.Event == 0xB0 && e.Data1 == kSyllableController) {
            if (line >= lines.size())
                continue; // beyond the collected lines
            const QString piece = cutSyllable(lines.at(line), cursor, e.Data2);
            if (!piece.isEmpty())
                result.marks.push_back({midi.Tick2TimePos(e.Position), piece});
            continue;
        }
        const std::optional<quint8> kind = kvaneKind(e);
        if (!kind)
            continue;
        if (*kind == kKindLineBreak) {
            if (line >= lines.size())
                continue;
            result.marks.push_back({midi.Tick2TimePos(e.Position), QStringLiteral("\n")});
            ++line;
            cursor = 0;
        } else if (*kind == kKindChord) {
            if (chord < chordNames.size() && result.chords.size() < size_t(kKvaneMaxChords)) {
                if (!chordNames.at(chord).isEmpty())
                    result.chords.push_back({midi.Tick2TimePos(e.Position), chordNames.at(chord)});
            }
            ++chord;
        }
    }
    return true;
}

int LoadKvaneKarLyrics(const QString &fileName, LyricModel *model, bool *haveChords)
{
    TKvaneMidiLyrics lyrics;
    if (!ReadKvaneKarLyrics(fileName, lyrics))
        return 0;
    const int count = static_cast<int>(lyrics.marks.size());
    if (!model)
        return count;
    model->AudioMarks = std::move(lyrics.marks);
    model->AudioMarkCount = count;
    WrapLyricLines(*model);
    CentreLineBreakMarks(model->AudioMarks);
    BuildSyllableTimes(*model);
    if (!lyrics.chords.empty()) {
        ClearChordMarks(*model);
        const int chords = static_cast<int>(std::min<size_t>(lyrics.chords.size(), kChordTableSize));
        for (int i = 0; i < chords; ++i)
            model->ChordMarks.set(i, lyrics.chords[static_cast<size_t>(i)]);
        model->ChordMarkCount = chords;
        if (haveChords)
            *haveChords = true;
        NormalizeChordMarks(*model, chords);
    }
    return count;
}
