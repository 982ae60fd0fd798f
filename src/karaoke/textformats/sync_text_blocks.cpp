/*
 * Turns a model's lyric and chord marks into tagged text blocks and reads them back. Building
 * joins times and texts with bars; loading finds the block, splits it into fields and takes even
 * fields as times, odd ones as texts. Both loaders share the search and split steps, so a change
 * there affects lyrics and chords alike. Loaded lyrics also pass through the line rule, which
 * fills the model's line texts.
 */
#include "karaoke/textformats/sync_text_blocks.h"

#include "common/atomic_write.h"
#include "common/fileblocks/file_blocks.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "karaoke/lyric_model.h"

#include <QFileInfo>

namespace {

constexpr int kTailWindowKb = 256;
constexpr int kMinimumBlockChars = 20;
constexpr int kPresentChars = 10;

QString fieldText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('|'), QLatin1Char('/'));
    return t;
}

void appendPair(QString &out, quint32 pos, const QString &text)
{
    out += QString::number(pos);
    out += QLatin1Char('|');
    out += fieldText(text);
    out += QLatin1Char('|');
}

// The multitrack working folder's member, without the engine's package code.
QString packageMember(const QString &packageFolder)
{
    if (packageFolder.isEmpty())
        return QString();
    return FindFileInFolder(packageFolder, QString::fromLatin1(kVmkSyncTextMember));
}

} // namespace

QString BuildSyncTextBlocks(const std::vector<AUDIO_MARK> &marks, const ChordMarkTable &chords,
                            int chordCount, bool bothAlways)
{
    QString out;
    // A mark at 1500 with the text la becomes 1500|la|, and a closing 0|| follows the last lyric
    // pair. In the chord block the 0|| comes first, before the pairs.
    if (bothAlways || !marks.empty()) {
        out += QLatin1String(kSyncTextOpenTag);
        for (const AUDIO_MARK &m : marks)
            appendPair(out, m.pos, m.text);
        out += QLatin1String("0||");
        out += QLatin1String(kSyncTextCloseTag);
    }
    if (bothAlways || chordCount > 0) {
        out += QLatin1String(kSyncChordOpenTag);
        out += QLatin1String("0||");
        // The count is capped so that it cannot index past the table; a negative count makes the
        // loop run zero times.
        const int n = std::min(chordCount, kChordTableSize);
        for (int i = 0; i < n; ++i)
            appendPair(out, chords[i].pos, chords[i].text);
        out += QLatin1String(kSyncChordCloseTag);
    }
    return out;
}

void BuildSyncTextBlock(const LyricModel &model, QString &text)
{
    text = BuildSyncTextBlocks(model.AudioMarks, model.ChordMarks, model.ChordMarkCount, false);
}

QString SyncTextSideFileName(const QString &songFile)
{
    // The extension stays in the name, so song.wav gets song.wav.vtx and does not share a side
    // file with song.mp3.
    return StoreFolder + QLatin1Char('/') + QFileInfo(songFile).fileName() + QStringLiteral(".vtx");
}

QString FindSyncTextSideFile(const QString &songFile)
{
    if (StoreFolder.isEmpty() || songFile.isEmpty())
        return QString();
    return FindFileInFolder(StoreFolder, QFileInfo(songFile).fileName() + QStringLiteral(".vtx"));
}

bool WriteSyncTextFile(const QString &path, const QString &text, QString *error)
{
    return WriteFileAtomic(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), error);
}

QString FindSyncTextBlock(const SongTextFiles &song, const QString &openTag, const QString &closeTag)
{
    QString text;
    if (song.isWav) {
        const QString side = FindSyncTextSideFile(song.songFile);
        if (!side.isEmpty())
            ReadTextBetweenMarkers(side, openTag, closeTag, text, 0, kMinimumBlockChars, 0);
    }
    // A side file that yields too little does not end the search: its remnant is dropped and the
    // song itself is tried. With 10 characters or more the side file wins and the audio is not
    // searched.
    if (text.size() < kPresentChars) {
        text.clear();
        if (song.isPackage) {
            const QString member = packageMember(song.packageFolder);
            if (!member.isEmpty())
                ReadTextBetweenMarkers(member, openTag, closeTag, text, 0, kMinimumBlockChars, 0);
            if (text.size() < kPresentChars && !song.playFile.isEmpty())
                ReadTextBetweenMarkers(song.playFile, openTag, closeTag, text, 0, kMinimumBlockChars,
                                       kTailWindowKb);
        } else if (!song.songFile.isEmpty()) {
            ReadTextBetweenMarkers(song.songFile, openTag, closeTag, text, 0, kMinimumBlockChars,
                                   kTailWindowKb);
        }
    }
    return text;
}

QStringList SplitSyncTextFields(const QString &blockText)
{
    QString t = blockText;
    t.replace(QLatin1Char('"'), QStringLiteral("''"));
    QStringList fields;
    SplitString(QLatin1Char('|'), t, fields);
    return fields;
}

quint32 SyncTextTime(const QString &field)
{
    if (field.isEmpty())
        return 0;
    // toUInt alone would accept surrounding spaces and a plus sign, so the characters are checked
    // first. A digit string above 4294967295 passes this check but fails the conversion, which
    // also gives 0.
    for (QChar c : field)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const quint32 v = field.toUInt(&ok, 10);
    return ok ? v : 0;
}

void AddMarkToLines(LyricModel &model, int &line, QString &text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The search starts at index 1, so a single line feed in front is left alone. A carriage
    // return and line feed between ab and cd become two line feeds; both are removed and one is
    // put in front of abcd, so the line number rises by one, not two.
    if (text.indexOf(QLatin1Char('\n'), 1) >= 0) {
        text.remove(QLatin1Char('\n'));
        text.prepend(QLatin1Char('\n'));
    }
    if (text.contains(QLatin1Char('\n')))
        ++line;
    QString plain = text;
    plain.remove(QLatin1Char('\n'));
    model.LineTexts.update(line, [&](QString &lineText) { lineText += plain; });
}

int LoadSyncTextBlock(LyricModel &model, const SongTextFiles &song)
{
    std::vector<AUDIO_MARK> &AudioMarks = model.AudioMarks;
    const QString text = FindSyncTextBlock(song, QString::fromLatin1(kSyncTextOpenTag),
                                           QString::fromLatin1(kSyncTextCloseTag));
    // Returning here leaves the marks already in the model as they were; the chord loader clears
    // its marks before searching.
    if (text.isEmpty())
        return 0;
    const QStringList fields = SplitSyncTextFields(text);
    AudioMarks.assign(size_t(fields.size()), AUDIO_MARK());
    size_t entry = 0;
    for (qsizetype f = 0; f < fields.size(); ++f) {
        if (f % 2 == 0) {
            AudioMarks[entry].pos = SyncTextTime(fields[f]);
        } else {
            AudioMarks[entry].text = fields[f];
            ++entry;
        }
    }
    int line = 0;
    for (AUDIO_MARK &m : AudioMarks)
        AddMarkToLines(model, line, m.text);
    return 1;
}

int LoadSyncChordBlock(ChordTrack &chords, const SongTextFiles &song)
{
    ClearChordMarks(chords);
    const QString text = FindSyncTextBlock(song, QString::fromLatin1(kSyncChordOpenTag),
                                           QString::fromLatin1(kSyncChordCloseTag));
    if (text.isEmpty())
        return 0;
    const QStringList fields = SplitSyncTextFields(text);
    constexpr int kLastEntry = kChordTableSize - 1;
    int i = 0;
    for (qsizetype f = 0; f < fields.size(); ++f) {
        if (f % 2 == 0) {
            const quint32 pos = SyncTextTime(fields[f]);
            chords.ChordMarks.update(i, [pos](AUDIO_MARK &m) { m.pos = pos; });
        } else {
            chords.ChordMarks.update(i, [&](AUDIO_MARK &m) { m.text = fields[f]; });
            // The index stops at the last entry, so surplus pairs overwrite that entry instead of
            // running past the table.
            if (i < kLastEntry)
                ++i;
        }
    }
    chords.ChordMarkCount = i;
    NormalizeChordMarks(chords, i);
    return 1;
}
