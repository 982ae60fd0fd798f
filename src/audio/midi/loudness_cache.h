#pragma once
// The loudness analyses kept between streams and runs, so a song file is
// rendered for its analysis once, not at every start.
//
// One small file per song file in a folder (the user's cache folder,
// QStandardPaths::CacheLocation, sub-folder "loudness"), named by a hash of
// the song's path. It holds the whole key (the song's path, size and
// modification time, and the fingerprints of the fonts it was rendered
// with) and what the analysis found. A song file whose size or modification
// time changed, or one played with other fonts, does not match and is
// analysed again; the new result replaces the old. A cache file that cannot
// be read or does not read as one whole entry counts as missing. Entries are
// written to a temporary file that is renamed over the old one, so a crash
// leaves the old entry or the new one, never half of one.
//
// Threads: any thread; each call opens its own file.

#include "audio/midi/midi_api.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace audio::midi {

struct LoudnessKey {
    QString path; // absolute
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch
    QByteArray fonts;      // each font's fingerprint, preset and bank, in order

    // The key of the song file at `path` played with `fonts`; nullopt when
    // the path names no regular file.
    static std::optional<LoudnessKey> of(const QString &path, const std::vector<MidiFont> &fonts);
};

// What an analysis found (see LoudnessResult).
struct StoredLoudness {
    double lufs = 0; // -infinity: silent
    float peak = 0;
};

class LoudnessCache {
public:
    explicit LoudnessCache(QString folder) : folder_(std::move(folder)) {}

    // The cache in the user's cache folder.
    static const LoudnessCache &user();

    std::optional<StoredLoudness> find(const LoudnessKey &key) const;
    // False when the entry could not be written (the old one, if any, stays).
    bool keep(const LoudnessKey &key, const StoredLoudness &found) const;
    // The file that holds the entry of a song file.
    QString fileOf(const QString &songPath) const;

private:
    QString folder_;
};

} // namespace audio::midi
