#include "audio/midi/loudness_cache.h"

#include "audio/midi/midi_fonts.h"
#include "audio/midi/song_loudness.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sys/stat.h>

namespace audio::midi {

namespace {

// The first line: the format, and the rate the analysis renders at (a
// result of another rate is another measure).
QByteArray header()
{
    return QByteArrayLiteral("vonlira-loudness 1 ") + QByteArray::number(SongLoudness::kRate);
}

// An entry is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

QByteArray lufsText(double lufs)
{
    return std::isfinite(lufs) ? QByteArray::number(lufs, 'g', 17) : QByteArrayLiteral("-inf");
}

std::optional<double> lufsOf(const QByteArray &text)
{
    if (text == "-inf")
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// "name value"; nullopt when the line is not of that name.
std::optional<QByteArray> valueOf(const QByteArray &line, const char *name)
{
    const QByteArray prefix = QByteArray(name) + ' ';
    if (!line.startsWith(prefix))
        return std::nullopt;
    return line.mid(prefix.size());
}

QByteArray pathText(const QString &path)
{
    // Base64: a file name may hold any byte but '/' and NUL, line breaks too.
    return QFile::encodeName(path).toBase64();
}

// A temporary file beside the target, renamed over it once written. Not
// synced to the disk: the worker that keeps an entry may be joined under the
// audio layer's lock, and an entry a power loss cut short reads as missing
// (the song is analysed again).
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile tmp(path + QStringLiteral(".XXXXXX"));
    if (!tmp.open() || tmp.write(bytes) != bytes.size() || !tmp.flush())
        return false;
    tmp.close();
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    tmp.setAutoRemove(false); // renamed: nothing left to remove
    return true;
}

} // namespace

std::optional<LoudnessKey> LoudnessKey::of(const QString &path, const std::vector<MidiFont> &fonts)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat st {};
    if (::stat(QFile::encodeName(absolute).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    LoudnessKey key;
    key.path = absolute;
    key.size = static_cast<qint64>(st.st_size);
    key.modifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    for (const MidiFont &f : fonts) {
        if (!key.fonts.isEmpty())
            key.fonts += ',';
        key.fonts += QByteArray::number(FontRegistry::get().fingerprint(f.font), 16) + ':' +
                     QByteArray::number(f.preset) + ':' + QByteArray::number(f.bank);
    }
    return key;
}

const LoudnessCache &LoudnessCache::user()
{
    static const LoudnessCache cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                     QStringLiteral("/loudness"));
    return cache;
}

QString LoudnessCache::fileOf(const QString &songPath) const
{
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(songPath), QCryptographicHash::Sha1);
    return folder_ + QLatin1Char('/') + QString::fromLatin1(hash.toHex()) + QStringLiteral(".txt");
}

std::optional<StoredLoudness> LoudnessCache::find(const LoudnessKey &key) const
{
    QFile f(fileOf(key.path));
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxEntryBytes)
        return std::nullopt;
    const QList<QByteArray> lines = f.read(kMaxEntryBytes).split('\n');
    // Seven lines and the empty rest after the last line break: a file cut
    // short anywhere does not read as an entry.
    if (lines.size() != 8 || !lines[7].isEmpty() || lines[0] != header() ||
        valueOf(lines[1], "path") != pathText(key.path) ||
        valueOf(lines[2], "size") != QByteArray::number(key.size) ||
        valueOf(lines[3], "modified") != QByteArray::number(key.modifiedNs) ||
        valueOf(lines[4], "fonts") != key.fonts)
        return std::nullopt;
    const std::optional<QByteArray> lufs = valueOf(lines[5], "lufs");
    const std::optional<QByteArray> peak = valueOf(lines[6], "peak");
    if (!lufs || !peak)
        return std::nullopt;
    const std::optional<double> l = lufsOf(*lufs);
    bool ok = false;
    const float p = peak->toFloat(&ok);
    if (!l || !ok || !std::isfinite(p) || p < 0)
        return std::nullopt;
    return StoredLoudness{*l, p};
}

bool LoudnessCache::keep(const LoudnessKey &key, const StoredLoudness &found) const
{
    if (!QDir().mkpath(folder_))
        return false;
    QByteArray text = header() + '\n';
    text += "path " + pathText(key.path) + '\n';
    text += "size " + QByteArray::number(key.size) + '\n';
    text += "modified " + QByteArray::number(key.modifiedNs) + '\n';
    text += "fonts " + key.fonts + '\n';
    text += "lufs " + lufsText(found.lufs) + '\n';
    text += "peak " + QByteArray::number(found.peak, 'g', 9) + '\n';
    return writeWhole(fileOf(key.path), text);
}

} // namespace audio::midi
