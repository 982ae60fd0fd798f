/*
 * Moves a song's playing settings between a SongSettingsValues in memory, a fixed-size binary .vls
 * record and a database row that holds comma-separated texts with one entry per channel.
 * ReadSongSettingsFile checks the size alone; SongSettingsFromRecord must follow it to check the
 * ranges, as ApplySongRowToValues does for a row. Both report bad values through `note` and carry
 * on with a default or the value already held. The database functions work through the shared
 * SongCache and give up when it is absent or the id is 0. The last part copies the whole settings
 * folder to or from an exchange folder, asking first when the target exists.
 */
#include "library/song_settings.h"

#include "common/atomic_write.h"
#include "common/bounded_read.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "library/db_window_hooks.h"
#include "library/song_cache.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Offsets of the record.
constexpr int kKey = 0;
constexpr int kTempo = 1;
constexpr int kVolume = 2;
// From here each table takes sixteen bytes, one per channel: levels at 3..18, programs at 19..34,
// MSBs at 35..50 and LSBs at 51..66.
constexpr int kLevels = 3;
constexpr int kPrograms = 19;
constexpr int kMsbs = 35;
constexpr int kLsbs = 51;
// The path is stored as two-byte units and must end before kPans, so kSongSettingsPathUnits may
// not exceed (2120 - 72) / 2 = 1024.
constexpr int kPath = 72;
constexpr int kPans = 2120;
constexpr int kReverbs = 2136;
constexpr int kChoruses = 2152;
// The 80 reserved bytes reach exactly to kPositions (2168 + 80 = 2248); the fill loop in
// FillSongSettingsRecord relies on that length.
constexpr int kReservedTables = 2168;
constexpr int kPositions = 2248; // start, end, 8 reserved: 16 bytes

// The bias lets a negative key fit an unsigned byte: -12..12 is stored as 88..112. A zeroed byte
// reads as -100 and is therefore rejected, not taken as key 0.
constexpr int kKeyBias = 100;
constexpr int kMinKey = -12;
constexpr int kMaxKey = 12;
constexpr int kMinTempo = 50;
constexpr int kMaxTempo = 200;
constexpr int kMaxMidi = 127;
constexpr int kMaxOutput = 4;
constexpr int kLinkedRestMax = 255;

const QString kLinkedPrefix = QStringLiteral("%linked_file%\\");

// The largest file a settings-folder copy reads (64 MiB): the folder holds
// 6 KB settings records, quick lists and synced texts, all far smaller.
constexpr qint64 kMaxStoreFileBytes = 64 * 1024 * 1024;

quint8 byteAt(const QByteArray &r, int offset)
{
    // Where char is signed, a byte of 128 or more would come out negative without this cast and
    // slip past the upper range checks.
    return static_cast<quint8>(r.at(offset));
}

void putByte(QByteArray &r, int offset, int value)
{
    // Only the low eight bits are kept, so 300 would be stored as 44. Values must be in range
    // before they get here.
    r[offset] = static_cast<char>(static_cast<quint8>(value));
}

void note(QStringList *problems, const QString &text)
{
    LogLine(QStringLiteral("song settings: ") + text);
    if (problems)
        problems->append(text);
}

// A MIDI value byte: 0..127 is taken, anything else is "not set".
bool midiValue(quint8 b, const char *what, int channel, QStringList *problems, quint8 &out)
{
    // The marker is tested before the range so that an unset value is not reported as a problem.
    // On either refusal `out` keeps what it held.
    if (b == kSettingNotSet)
        return false;
    if (b > kMaxMidi) {
        note(problems, QStringLiteral("%1 of channel %2 out of range: %3")
                           .arg(QLatin1String(what))
                           .arg(channel + 1)
                           .arg(b));
        return false;
    }
    out = b;
    return true;
}

// One per-channel text split into its first sixteen values (empty: not set).
std::array<QString, 16> splitChannelText(const QString &text)
{
    std::array<QString, 16> values;
    // Texts made by joinChannelValues end in a comma and split into seventeen parts; the empty
    // last one is ignored. A short text such as "80,,90" fills channels 1 and 3 and leaves the
    // others empty.
    const QStringList parts = text.split(QLatin1Char(','));
    for (int i = 0; i < 16 && i < parts.size(); ++i)
        values[static_cast<size_t>(i)] = parts.at(i).trimmed();
    return values;
}

// A non-empty value of a channel text as a number within [lo, hi].
bool channelNumber(const QString &value, int lo, int hi, const char *column, int channel,
                   QStringList *problems, int &out)
{
    // An empty entry means "not set" and is refused silently, while a bad one is noted. In both
    // cases `out` is untouched, so callers can preset a fallback.
    if (value.isEmpty())
        return false;
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < lo || n > hi) {
        note(problems, QStringLiteral("%1 value %2 of channel %3 not valid")
                           .arg(QLatin1String(column), value)
                           .arg(channel + 1));
        return false;
    }
    out = n;
    return true;
}

QString joinChannelValues(const std::array<QString, 16> &values)
{
    // Every value is followed by a comma, even an empty one, so an unset channel keeps its place:
    // 100, unset, 64 begins "100,,64,".
    QString text;
    for (const QString &v : values)
        text += v + QLatin1Char(',');
    return text;
}

} // namespace

// --- The .vls record ---------------------------------------------------------------

QByteArray FillSongSettingsRecord(const SongSettingsValues &v)
{
    // The zero fill covers the gap at 67..71, the unused tail of the path and the positions. The
    // start point and the channel outputs have no place in the record; they are kept by the
    // database row alone.
    QByteArray r(kSongSettingsRecordSize, '\0');
    putByte(r, kKey, v.key + kKeyBias);
    putByte(r, kTempo, v.tempoPercent);
    putByte(r, kVolume, v.volume);
    for (int i = 0; i < 16; ++i) {
        const ChannelSettings &c = v.channels[static_cast<size_t>(i)];
        putByte(r, kLevels + i, c.level);
        // The bank bytes count only together with a program, so all three get the marker when no
        // program is set.
        putByte(r, kPrograms + i, c.programSet ? c.program : kSettingNotSet);
        putByte(r, kMsbs + i, c.programSet ? c.msb : kSettingNotSet);
        putByte(r, kLsbs + i, c.programSet ? c.lsb : kSettingNotSet);
        putByte(r, kPans + i, c.panSet ? c.pan : kSettingNotSet);
        putByte(r, kReverbs + i, c.reverbSet ? c.reverb : kSettingNotSet);
        putByte(r, kChoruses + i, c.chorusSet ? c.chorus : kSettingNotSet);
    }
    for (int i = 0; i < 80; ++i)
        putByte(r, kReservedTables + i, kSettingNotSet);
    // A path that fills the whole field has no zero unit after it, which is why the reader limits
    // its loop by the same constant.
    const QString path = v.extraFile.left(kSongSettingsPathUnits);
    for (int i = 0; i < path.size(); ++i)
        qToLittleEndian<quint16>(path.at(i).unicode(), r.data() + kPath + 2 * i);
    return r;
}

QByteArray SongSettingsOldRecord(const QByteArray &record)
{
    return record.left(kSongSettingsOldRecordSize);
}

QByteArray ConvertOldSongSettingsRecord(const QByteArray &oldRecord)
{
    QByteArray r(kSongSettingsRecordSize, '\0');
    std::copy_n(oldRecord.constData(), std::min<qsizetype>(oldRecord.size(), kSongSettingsOldRecordSize),
                r.data());
    // These tables are filled after the copy because a zero byte would read as a real setting, for
    // example pan 0 on every channel. The positions behind them stay zero.
    for (int i = kPans; i < kPositions; ++i)
        putByte(r, i, kSettingNotSet);
    return r;
}

bool WriteSongSettingsFile(const QString &path, const QByteArray &record, QString *error)
{
    return WriteFileAtomic(path, record.left(kSongSettingsRecordSize), error);
}

bool WriteSongSettingsFileCompat(const QString &path, const QByteArray &record, QString *error)
{
    return WriteFileAtomic(path, SongSettingsOldRecord(record), error);
}

bool ReadSongSettingsFile(const QString &path, QByteArray &record, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // At most one record is read, so extra bytes at the end of a longer file are ignored.
    const QByteArray bytes = f.read(kSongSettingsRecordSize);
    if (bytes.size() == kSongSettingsRecordSize) {
        record = bytes;
        return true;
    }
    // Any length from the old size up to just below the full size counts as an old record; what
    // lies beyond the old size is dropped, not read as half a table.
    if (bytes.size() >= kSongSettingsOldRecordSize) {
        record = ConvertOldSongSettingsRecord(bytes.left(kSongSettingsOldRecordSize));
        return true;
    }
    if (error)
        *error = QStringLiteral("file too short (%1 bytes)").arg(bytes.size());
    return false;
}

void SongSettingsFromRecord(const QByteArray &r, SongSettingsValues &v, QStringList *problems)
{
    // A short record leaves `v` exactly as the caller passed it; past this point every offset lies
    // inside the record.
    if (r.size() < kSongSettingsRecordSize) {
        note(problems, QStringLiteral("record too short"));
        return;
    }
    const int key = byteAt(r, kKey) - kKeyBias;
    if (key < kMinKey || key > kMaxKey) {
        note(problems, QStringLiteral("key out of range: %1").arg(key));
        v.key = 0;
    } else {
        v.key = key;
    }
    const int tempo = byteAt(r, kTempo);
    // Zero stands for "no tempo stored" and becomes 100 percent without a note, whereas 30 also
    // becomes 100 but is reported.
    if (tempo == 0) {
        v.tempoPercent = 100;
    } else if (tempo < kMinTempo || tempo > kMaxTempo) {
        note(problems, QStringLiteral("tempo out of range: %1").arg(tempo));
        v.tempoPercent = 100;
    } else {
        v.tempoPercent = tempo;
    }
    const int volume = byteAt(r, kVolume);
    // Unlike the tempo, a volume of 0 is a real value and is kept.
    if (volume > 100) {
        note(problems, QStringLiteral("song volume out of range: %1").arg(volume));
        v.volume = 100;
    } else {
        v.volume = volume;
    }
    // The path ends at its first zero unit, and never past its field.
    QString path;
    for (int i = 0; i < kSongSettingsPathUnits; ++i) {
        const quint16 unit = qFromLittleEndian<quint16>(r.constData() + kPath + 2 * i);
        if (unit == 0)
            break;
        path.append(QChar(unit));
    }
    v.extraFile = path.trimmed();

    for (int i = 0; i < 16; ++i) {
        ChannelSettings &c = v.channels[static_cast<size_t>(i)];
        const int level = byteAt(r, kLevels + i);
        if (level > 100) {
            note(problems, QStringLiteral("level of channel %1 out of range: %2").arg(i + 1).arg(level));
            c.level = 100;
        } else {
            c.level = static_cast<quint8>(level);
        }
        quint8 program = 0;
        // The bank is read only under a valid program. A bank byte that is unset or out of range
        // then counts as 0, so one bad byte does not cost the program.
        c.programSet = midiValue(byteAt(r, kPrograms + i), "program", i, problems, program);
        if (c.programSet) {
            c.program = program;
            quint8 bank = 0;
            c.msb = midiValue(byteAt(r, kMsbs + i), "bank MSB", i, problems, bank) ? bank : 0;
            bank = 0;
            c.lsb = midiValue(byteAt(r, kLsbs + i), "bank LSB", i, problems, bank) ? bank : 0;
        } else {
            c.msb = 0;
            c.lsb = 0;
        }
        // For pan, reverb and chorus the flag is rewritten each time, but the number is replaced
        // only when the byte is valid. Test the flag before using the number, which may be left
        // from earlier.
        quint8 value = 0;
        c.panSet = midiValue(byteAt(r, kPans + i), "pan", i, problems, value);
        if (c.panSet)
            c.pan = value;
        c.reverbSet = midiValue(byteAt(r, kReverbs + i), "reverb", i, problems, value);
        if (c.reverbSet)
            c.reverb = value;
        c.chorusSet = midiValue(byteAt(r, kChoruses + i), "chorus", i, problems, value);
        if (c.chorusSet)
            c.chorus = value;
    }
    // Channel 1's level carries the second track's volume, as in the database.
    v.secondTrackVolume = v.channels[0].level;
}

// --- File names --------------------------------------------------------------------

QString SongSettingsListName(const QString &songFile, int listIndex)
{
    // List indexes start at 0 and file names at 01: "a.mid" with index 0 gives "a.mid_01.vls",
    // with index 11 "a.mid_12.vls". The song's own extension stays, so "a.mid" and "a.mp3" have
    // separate settings.
    return QFileInfo(songFile).fileName() + QLatin1Char('_') + QString::asprintf("%.*d", 2, listIndex + 1) +
           QStringLiteral(".vls");
}

QString SongSettingsPlainName(const QString &songFile)
{
    return QFileInfo(songFile).fileName() + QStringLiteral(".vls");
}

QString FindSongSettingsFile(const QString &storeFolder, const QString &songFile, int listIndex)
{
    if (storeFolder.isEmpty() || songFile.isEmpty())
        return QString();
    // The file of the list comes first; the plain one serves each list that has no file of its
    // own.
    const QString listed = FindFileInFolder(storeFolder, SongSettingsListName(songFile, listIndex));
    if (!listed.isEmpty())
        return listed;
    return FindFileInFolder(storeFolder, SongSettingsPlainName(songFile));
}

QString SongSettingsSavePath(const QString &storeFolder, const QString &songFile, int listIndex)
{
    // Saving goes back to the file that loading would find, so a list's own file is updated where
    // it exists. A new file gets the plain name and so applies to every list without its own.
    const QString existing = FindSongSettingsFile(storeFolder, songFile, listIndex);
    if (!existing.isEmpty())
        return existing;
    return QDir(storeFolder).filePath(SongSettingsPlainName(songFile));
}

QString ResolveLinkedExtraFile(const QString &stored, const QString &songFile)
{
    if (!stored.startsWith(kLinkedPrefix, Qt::CaseInsensitive))
        return stored;
    // The folders need not exist: the path is built, not looked up.
    const QString songFolder = QFileInfo(songFile).absolutePath();
    // A song directly in the root folder has no parent folder to hold list99, so the stored text
    // is returned unresolved.
    if (songFolder == QDir::rootPath())
        return stored;
    // Example: for the song "/music/list1/a.mid", the stored "%linked_file%\pics\b.jpg" gives the
    // parent "/music", the rest "pics/b.jpg" and the result "/music/list99/pics/b.jpg".
    const QString parent = QFileInfo(songFolder).absolutePath();
    QString rest = stored.mid(kLinkedPrefix.size()).left(kLinkedRestMax);
    // Backslashes must be converted first, because the removal of leading separators and the test
    // for ".." below look for forward slashes only.
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The rest is relative to list99 even when it starts with a separator.
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    // Only a whole part equal to ".." is refused, since it could lead out of list99; a name like
    // "a..b.jpg" passes.
    if (rest.isEmpty() || rest.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return stored;
    return QDir(QDir(parent).filePath(QStringLiteral("list99"))).filePath(rest);
}

// --- The database row --------------------------------------------------------------

SongChannelTexts BuildSongChannelTexts(const SongSettingsValues &v)
{
    // Entries not filled below stay empty, which keeps "not set" apart from a stored 0. Volume and
    // mask have no such flag and are written for all sixteen channels.
    std::array<QString, 16> volume, patch, msb, lsb, balance, reverb, chorus, mask;
    for (size_t i = 0; i < 16; ++i) {
        const ChannelSettings &c = v.channels[i];
        volume[i] = QString::number(c.level);
        if (c.programSet) {
            patch[i] = QString::number(c.program);
            msb[i] = QString::number(c.msb);
            lsb[i] = QString::number(c.lsb);
        }
        if (c.panSet)
            balance[i] = QString::number(c.pan);
        if (c.reverbSet)
            reverb[i] = QString::number(c.reverb);
        if (c.chorusSet)
            chorus[i] = QString::number(c.chorus);
        mask[i] = QString::number(c.output);
    }
    SongChannelTexts t;
    t.volume = joinChannelValues(volume);
    t.patch = joinChannelValues(patch);
    t.msb = joinChannelValues(msb);
    t.lsb = joinChannelValues(lsb);
    t.balance = joinChannelValues(balance);
    t.reverb = joinChannelValues(reverb);
    t.chorus = joinChannelValues(chorus);
    t.maskChannels = joinChannelValues(mask);
    return t;
}

void ApplySongRowToValues(const TVonliraSong &row, SongSettingsValues &v, QStringList *problems)
{
    if (row.Transpose < kMinKey || row.Transpose > kMaxKey) {
        note(problems, QStringLiteral("TRANSPOSE out of range: %1").arg(row.Transpose));
        v.key = 0;
    } else {
        v.key = row.Transpose;
    }
    if (row.TempoNew == 0) {
        v.tempoPercent = 100;
    } else if (row.TempoNew < kMinTempo || row.TempoNew > kMaxTempo) {
        note(problems, QStringLiteral("TEMPO_NEW out of range: %1").arg(row.TempoNew));
        v.tempoPercent = 100;
    } else {
        v.tempoPercent = row.TempoNew;
    }
    if (row.GeneralVolume < 0 || row.GeneralVolume > 100) {
        note(problems, QStringLiteral("GENERAL_VOLUME out of range: %1").arg(row.GeneralVolume));
        v.volume = 100;
    } else {
        v.volume = row.GeneralVolume;
    }
    v.extraFile = row.Media1;
    // A negative start position is taken as the beginning of the song, without a note.
    v.startPoint = std::max(0, row.StartPos);

    // An empty or invalid entry changes nothing in its channel, and no flag is ever cleared here.
    // Whatever `v` held before shows through, so pass fresh values to get the row's settings
    // alone.
    const auto volume = splitChannelText(row.Volume);
    const auto balance = splitChannelText(row.Balance);
    const auto reverb = splitChannelText(row.Reverb);
    const auto chorus = splitChannelText(row.Chorus);
    const auto mask = splitChannelText(row.MaskChannels);
    const auto patch = splitChannelText(row.Patch);
    const auto msb = splitChannelText(row.MSB);
    const auto lsb = splitChannelText(row.LSB);
    for (int i = 0; i < 16; ++i) {
        const size_t k = static_cast<size_t>(i);
        ChannelSettings &c = v.channels[k];
        int n = 0;
        // Channel 1's level doubles as the second track's volume, which changes only when that
        // entry is valid.
        if (channelNumber(volume[k], 0, 100, "VOLUME", i, problems, n)) {
            c.level = static_cast<quint8>(n);
            if (i == 0)
                v.secondTrackVolume = n;
        }
        if (channelNumber(balance[k], 0, kMaxMidi, "BALANCE", i, problems, n)) {
            c.pan = static_cast<quint8>(n);
            c.panSet = true;
        }
        if (channelNumber(reverb[k], 0, kMaxMidi, "REVERB", i, problems, n)) {
            c.reverb = static_cast<quint8>(n);
            c.reverbSet = true;
        }
        if (channelNumber(chorus[k], 0, kMaxMidi, "CHORUS", i, problems, n)) {
            c.chorus = static_cast<quint8>(n);
            c.chorusSet = true;
        }
        if (!mask[k].isEmpty()) {
            // A mask up to 255 is accepted without a note, but outputs end at 4: 3 stays 3, 200
            // becomes 0, and 300 is noted and leaves the output as it was.
            if (channelNumber(mask[k], 0, 255, "MASK_CHANNELS", i, problems, n))
                c.output = static_cast<quint8>(n <= kMaxOutput ? n : 0);
        }
        // MSB and LSB are looked at only beside a valid patch; a missing bank entry then means
        // bank 0.
        if (channelNumber(patch[k], 0, kMaxMidi, "PATCH", i, problems, n)) {
            c.program = static_cast<quint8>(n);
            c.programSet = true;
            int bank = 0;
            c.msb =
                static_cast<quint8>(channelNumber(msb[k], 0, kMaxMidi, "MSB", i, problems, bank) ? bank : 0);
            bank = 0;
            c.lsb =
                static_cast<quint8>(channelNumber(lsb[k], 0, kMaxMidi, "LSB", i, problems, bank) ? bank : 0);
        }
    }
}

void StoreValuesInSongRow(const SongSettingsValues &v, TVonliraSong &row)
{
    const SongChannelTexts t = BuildSongChannelTexts(v);
    row.Transpose = v.key;
    row.GeneralVolume = v.volume;
    row.TempoNew = v.tempoPercent;
    row.Media1 = v.extraFile;
    row.Volume = t.volume;
    row.Patch = t.patch;
    row.MSB = t.msb;
    row.LSB = t.lsb;
    row.Balance = t.balance;
    row.Reverb = t.reverb;
    row.Chorus = t.chorus;
    row.MaskChannels = t.maskChannels;
    row.StartPos = v.startPoint;
}

bool LoadSongSettingsFromDB(qint32 id, SongSettingsValues &values)
{
    if (!SongCache || id == 0)
        return false;
    const TVonliraSong row = SongCache->LoadSong(id);
    // An ID of -1 marks a song that was not found; `values` is still untouched at this point.
    if (row.ID == -1)
        return false;
    // The list is dropped on return, but `note` has already written each problem to the log.
    QStringList problems;
    ApplySongRowToValues(row, values, &problems);
    return true;
}

bool SaveSongSettingsToDB(qint32 id, const SongSettingsValues &values)
{
    if (!SongCache || id == 0)
        return false;
    // The row is loaded before it is changed because StoreValuesInSongRow sets the settings
    // columns only; title, singer and the rest keep their loaded values.
    TVonliraSong row = SongCache->LoadSong(id);
    if (row.ID == -1)
        return false;
    StoreValuesInSongRow(values, row);
    if (!SongCache->SaveSong(row))
        return false;
    DatabaseWindowRefreshRow(id);
    return true;
}

MEDIA_FILE FillMediaFileFromDB(const MEDIA_FILE &media)
{
    // Working on a copy means that an id of 0, an absent cache or an unknown song simply gives
    // back the caller's media.
    MEDIA_FILE result = media;
    if (media.id == 0 || !SongCache)
        return result;
    const TVonliraSong row = SongCache->LoadSong(media.id);
    if (row.ID == -1)
        return result;
    result.OvTone = row.Transpose;
    result.OvTempo = row.TempoNew;
    result.OrigTempo = row.TempoOld;
    result.title = row.Title;
    result.singer = row.Singer;
    result.author = row.Author;
    return result;
}

// --- Copying the STORE folder ------------------------------------------------------

QString VlsExchangeFolder(const QString &basePath)
{
    // cleanPath drops a trailing slash, so the suffix test also matches a picked exchange folder:
    // "/usb" and "/usb/VONLIRA.VLS/" both give "/usb/VONLIRA.VLS".
    QString base = QDir::cleanPath(basePath);
    const QString name = QStringLiteral("VONLIRA.VLS");
    if (base.endsWith(QLatin1Char('/') + name, Qt::CaseInsensitive))
        base.chop(name.size() + 1);
    return QDir(base).filePath(name);
}

int CopySettingsFolder(const QString &from, const QString &to, QString *error)
{
    const QDir source(from);
    // A missing source is an error (-1), while an existing but empty folder is a success with 0
    // files.
    if (!source.exists()) {
        if (error)
            *error = QStringLiteral("folder not found: ") + from;
        return -1;
    }
    int copied = 0;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path relative to the source is rebuilt under the target, so files of the same name
        // in different subfolders do not overwrite each other.
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            if (error)
                *error = QStringLiteral("cannot create the folder of ") + target;
            return -1;
        }
        QByteArray bytes;
        QString readError;
        // Each source is read completely before its target is written, so a failed read leaves the
        // existing target alone. The copy stops at the first failure, and files copied before it
        // stay in place.
        if (ReadWholeFileBounded(file, kMaxStoreFileBytes, bytes, &readError) != BoundedRead::Ok) {
            if (error)
                *error = file + QStringLiteral(": ") + readError;
            return -1;
        }
        QString writeError;
        if (!WriteFileAtomic(target, bytes, &writeError)) {
            if (error)
                *error = target + QStringLiteral(": ") + writeError;
            return -1;
        }
        ++copied;
    }
    return copied;
}

namespace {

void copyAndReport(const QString &from, const QString &to)
{
    QString error;
    if (CopySettingsFolder(from, to, &error) < 0) {
        ShowInfoMessage(LngText("LngVlsCopyFailed", "The settings files could not be copied: ") + error);
        return;
    }
    int files = 0;
    QDirIterator it(to, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++files;
    }
    ShowInfoMessage(QString::number(files - 1) + LngText("LngVlsCopied", " .VLS copied."));
}

} // namespace

void IMPORT_EXPORT_VlS(const QString &basePath, bool import)
{
    // The folder picked by the user is always the exchange side; `import` decides only whether it
    // is source or target.
    const QString exchange = VlsExchangeFolder(basePath);
    const QString from = import ? exchange : StoreFolder;
    const QString to = import ? StoreFolder : exchange;
    // Without a target folder there is nothing to replace, so no question is asked;
    // CopySettingsFolder creates the folders it needs.
    if (!QDir(to).exists()) {
        copyAndReport(from, to);
        return;
    }
    // Without a prompter nobody can agree to the replacement, so nothing is copied.
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    // Both paths are captured by value, so the answer does not depend on this function's locals
    // still existing. A yes overwrites files of the same name; others in the target remain.
    prompter->askYesNo(
        LngText("LngPathVlsFilesAlready", "A path with VLS files already exists. Replace all .VLS files?"),
        [from, to](bool yes) {
            if (yes)
                copyAndReport(from, to);
        });
}
