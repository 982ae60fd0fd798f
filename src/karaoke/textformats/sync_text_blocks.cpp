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
QString workingFolderMember()
{
    if (TempFolder.isEmpty())
        return QString();
    return FindFileInFolder(VmkWorkFolder(), QString::fromLatin1(kVmkSyncTextMember));
}

} // namespace

QString BuildSyncTextBlocks(const std::vector<AUDIO_MARK> &marks, const ChordMarkTable &chords,
                            int chordCount, bool bothAlways)
{
    QString out;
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
        const int n = std::min(chordCount, kChordTableSize);
        for (int i = 0; i < n; ++i)
            appendPair(out, chords[i].pos, chords[i].text);
        out += QLatin1String(kSyncChordCloseTag);
    }
    return out;
}

void BuildSyncTextBlock(QString &text)
{
    text = BuildSyncTextBlocks(AudioMarks, ChordMarks, ChordMarkCount, false);
}

QString SyncTextSideFileName(const QString &songFile)
{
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

QString FindSyncTextBlock(const QString &openTag, const QString &closeTag, bool isWav)
{
    QString text;
    if (isWav) {
        const QString side = FindSyncTextSideFile(CurrentMedia.filename);
        if (!side.isEmpty())
            ReadTextBetweenMarkers(side, openTag, closeTag, text, 0, kMinimumBlockChars, 0);
    }
    if (text.size() < kPresentChars) {
        text.clear();
        if (CurrentMedia.tipo == mftVMK) {
            const QString member = workingFolderMember();
            if (!member.isEmpty())
                ReadTextBetweenMarkers(member, openTag, closeTag, text, 0, kMinimumBlockChars, 0);
            if (text.size() < kPresentChars && !VmkTrackPaths[0].isEmpty())
                ReadTextBetweenMarkers(VmkTrackPaths[0], openTag, closeTag, text, 0, kMinimumBlockChars,
                                       kTailWindowKb);
        } else if (!CurrentMedia.filename.isEmpty()) {
            ReadTextBetweenMarkers(CurrentMedia.filename, openTag, closeTag, text, 0, kMinimumBlockChars,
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
    for (QChar c : field)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const quint32 v = field.toUInt(&ok, 10);
    return ok ? v : 0;
}

void AddMarkToLines(QString &text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.indexOf(QLatin1Char('\n'), 1) >= 0) {
        text.remove(QLatin1Char('\n'));
        text.prepend(QLatin1Char('\n'));
    }
    if (text.contains(QLatin1Char('\n')))
        ++CurrentLine;
    QString plain = text;
    plain.remove(QLatin1Char('\n'));
    LineTexts.update(CurrentLine, [&](QString &line) { line += plain; });
}

int LoadSyncTextBlock(bool isWav)
{
    const QString text = FindSyncTextBlock(QString::fromLatin1(kSyncTextOpenTag),
                                           QString::fromLatin1(kSyncTextCloseTag), isWav);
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
    CurrentLine = 0;
    for (AUDIO_MARK &m : AudioMarks)
        AddMarkToLines(m.text);
    return 1;
}

int LoadSyncChordBlock(bool isWav)
{
    ClearChordMarks();
    const QString text = FindSyncTextBlock(QString::fromLatin1(kSyncChordOpenTag),
                                           QString::fromLatin1(kSyncChordCloseTag), isWav);
    if (text.isEmpty())
        return 0;
    const QStringList fields = SplitSyncTextFields(text);
    constexpr int kLastEntry = kChordTableSize - 1;
    int i = 0;
    for (qsizetype f = 0; f < fields.size(); ++f) {
        if (f % 2 == 0) {
            const quint32 pos = SyncTextTime(fields[f]);
            ChordMarks.update(i, [pos](AUDIO_MARK &m) { m.pos = pos; });
        } else {
            ChordMarks.update(i, [&](AUDIO_MARK &m) { m.text = fields[f]; });
            if (i < kLastEntry)
                ++i;
        }
    }
    ChordMarkCount = i;
    NormalizeChordMarks(i);
    return 1;
}
