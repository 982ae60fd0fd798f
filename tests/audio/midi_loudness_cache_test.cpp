// A song file's loudness is analysed once: the next stream of the same file
// takes the kept result and renders nothing for it, a changed file or other
// fonts are analysed again, and a kept entry that cannot be read, or is not
// one whole entry, counts as missing.

#include "midi_test_support.h"

#include "audio/midi/loudness_cache.h"
#include "audio/midi/song_loudness.h"

#include <QDateTime>
#include <QDir>

#include <cmath>
#include <limits>

using namespace miditest;
using audio::midi::LoudnessCache;
using audio::midi::LoudnessKey;
using audio::midi::SongLoudness;
using audio::midi::StoredLoudness;

namespace {

// A second of a piano chord; `key` makes songs of different bytes.
QString chordSong(const QString &name, int key)
{
    smf::Track t;
    t.tempo(0, 500000).raw(0, {0xC0, 0});
    t.noteOn(0, 0, key, 100).noteOn(0, 0, key + 4, 90).noteOff(960, 0, key).noteOff(0, 0, key + 4).end(0);
    return writeSong(name, t);
}

struct Started {
    bool analysed = false; // a worker rendered the song
    audio::MidiLoudness loudness;
};

// A stream of the song, its loudness waited for, and whether it was analysed.
Started start(const QString &path)
{
    Started s;
    const quint64 before = SongLoudness::analysesStarted();
    const AudioHandle h = audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat, 0);
    EXPECT_NE(h, 0u) << audio::errorCode();
    s.analysed = SongLoudness::analysesStarted() != before;
    EXPECT_TRUE(audio::midiStreamGetLoudness(h, true, s.loudness)) << audio::errorCode();
    audio::streamFree(h);
    return s;
}

TEST(MidiLoudnessCache, ASongIsAnalysedOnceUntilItsFileOrFontsChange)
{
    SKIP_WITHOUT_GM_FONT();
    const quint32 font = useGmFont();
    const QString path = chordSong(QStringLiteral("once.mid"), 60);

    const Started first = start(path);
    EXPECT_TRUE(first.analysed);
    EXPECT_TRUE(QFileInfo::exists(LoudnessCache::user().fileOf(QFileInfo(path).absoluteFilePath())));

    // The kept result: nothing rendered, at once, the same figures.
    const quint64 before = SongLoudness::analysesStarted();
    const AudioHandle h = audio::midiStreamCreateFile(path, audio::StreamDecode | audio::StreamFloat, 0);
    ASSERT_NE(h, 0u);
    audio::MidiLoudness kept;
    ASSERT_TRUE(audio::midiStreamGetLoudness(h, false, kept)) << audio::errorCode();
    EXPECT_EQ(SongLoudness::analysesStarted(), before);
    EXPECT_DOUBLE_EQ(kept.lufs, first.loudness.lufs);
    EXPECT_FLOAT_EQ(kept.peak, first.loudness.peak);
    EXPECT_FLOAT_EQ(kept.gainDb, first.loudness.gainDb);
    // The stream starts at the kept gain.
    const std::vector<float> sound = render(h, kRate / 10);
    EXPECT_GT(peak(sound, 0, kRate / 10), 0.01f);
    audio::streamFree(h);

    // The same bytes with another modification time: analysed again, once.
    QFile same(path);
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        same.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    same.close();
    EXPECT_TRUE(start(path).analysed);
    EXPECT_FALSE(start(path).analysed);

    // Other bytes (another size) under the same name: analysed again.
    smf::Track longer;
    longer.tempo(0, 500000).raw(0, {0xC0, 0}).noteOn(0, 0, 72, 127).noteOff(1920, 0, 72).end(0);
    ASSERT_EQ(writeSong(QStringLiteral("once.mid"), longer), path);
    const Started changed = start(path);
    EXPECT_TRUE(changed.analysed);
    EXPECT_NE(changed.loudness.lufs, first.loudness.lufs);

    // Other fonts: a copy of the font with one sample byte changed.
    QFile gm(QString::fromLatin1(kGmFont));
    ASSERT_TRUE(gm.open(QIODevice::ReadOnly));
    QByteArray bytes = gm.readAll();
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    const quint32 other = audio::midiFontInitMemory(bytes);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(audio::midiStreamSetFonts(0, {audio::MidiFont{other, -1, 0}}));
    EXPECT_TRUE(start(path).analysed);
    EXPECT_FALSE(start(path).analysed);
    // Back to the first font: its entry was replaced, so analysed again.
    ASSERT_TRUE(audio::midiStreamSetFonts(0, {audio::MidiFont{font, -1, 0}}));
    EXPECT_TRUE(start(path).analysed);
    audio::midiFontFree(other);
}

TEST(MidiLoudnessCache, AnEntryThatIsNotWholeIsAnalysedAgainAndRewritten)
{
    SKIP_WITHOUT_GM_FONT();
    useGmFont();
    const QString path = chordSong(QStringLiteral("damaged.mid"), 64);
    const Started first = start(path);
    ASSERT_TRUE(first.analysed);
    const QString entry = LoudnessCache::user().fileOf(QFileInfo(path).absoluteFilePath());
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();

    QByteArray noisy = whole;
    noisy.replace("peak ", "peak x");
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short", whole.left(whole.size() / 2)},
        {"last line break missing", whole.chopped(1)},
        {"zeros", QByteArray(whole.size(), '\0')},
        {"a line more", whole + "lufs -3\n"},
        {"a value that is no number", noisy},
        {"another format", QByteArray(whole).replace("vonlira-loudness 1", "vonlira-loudness 9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const Started again = start(path);
        EXPECT_TRUE(again.analysed);
        EXPECT_DOUBLE_EQ(again.loudness.lufs, first.loudness.lufs);
    }
    // The entry was written whole again: the next start takes it.
    EXPECT_FALSE(start(path).analysed);

    // An entry that cannot be read (a folder in its place): analysed every
    // time, and the stream plays all the same.
    ASSERT_TRUE(QFile::remove(entry));
    ASSERT_TRUE(QDir().mkpath(entry));
    EXPECT_TRUE(start(path).analysed);
    const Started unreadable = start(path);
    EXPECT_TRUE(unreadable.analysed);
    EXPECT_DOUBLE_EQ(unreadable.loudness.lufs, first.loudness.lufs);
}

TEST(MidiLoudnessCache, KeepsWhatItFindsForTheSameKeyOnly)
{
    QTemporaryDir dir;
    const LoudnessCache cache(dir.filePath(QStringLiteral("cache")));
    const QString song = dir.filePath(QStringLiteral("song\nwith a line break.mid"));
    QFile f(song);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MThd");
    f.close();
    const std::optional<LoudnessKey> key = LoudnessKey::of(song, {});
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(cache.find(*key).has_value());

    // A silent song keeps its -infinity.
    ASSERT_TRUE(cache.keep(*key, StoredLoudness{-std::numeric_limits<double>::infinity(), 0.0f}));
    std::optional<StoredLoudness> found = cache.find(*key);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(std::isinf(found->lufs) && found->lufs < 0);

    ASSERT_TRUE(cache.keep(*key, StoredLoudness{-23.25, 0.5f}));
    found = cache.find(*key);
    ASSERT_TRUE(found.has_value());
    EXPECT_DOUBLE_EQ(found->lufs, -23.25);
    EXPECT_FLOAT_EQ(found->peak, 0.5f);
    // Only the entry is left in the folder: no temporary beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("cache"))).entryList(QDir::Files).size(), 1);

    LoudnessKey other = *key;
    other.fonts = "1:-1:0";
    EXPECT_FALSE(cache.find(other).has_value());
    other = *key;
    other.size += 1;
    EXPECT_FALSE(cache.find(other).has_value());

    // No key for what is not a regular file.
    EXPECT_FALSE(LoudnessKey::of(dir.path(), {}).has_value());
    EXPECT_FALSE(LoudnessKey::of(dir.filePath(QStringLiteral("missing.mid")), {}).has_value());
    EXPECT_FALSE(LoudnessKey::of(QString(), {}).has_value());
}

} // namespace
