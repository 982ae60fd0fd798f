// The layout check a preload makes before the samples load in the
// background: the GM font passes, and each kind of damage it refuses is one
// FluidSynth's own loader refuses too, so no font that loads is refused.

#include "midi_test_support.h"

#include "audio/midi/font_layout.h"
#include "audio/midi/midi_fonts.h"

#include <fluidsynth.h>

#include <QtEndian>

#include <functional>

using namespace miditest;
using audio::midi::hasSoundFontLayout;

namespace {

// A file that cannot be opened gives an empty array, which the layout check refuses, so the damage
// test stops at its first assertion.
QByteArray gmBytes()
{
    QFile f(QString::fromLatin1(kGmFont));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether FluidSynth loads the bytes (through our loader, from a file).
bool fluidLoads(const QByteArray &bytes)
{
    const QString path = writeFile("layout_case.sf2", bytes);
    fluid_settings_t *settings = new_fluid_settings();
    // With this setting FluidSynth reads sample data when a preset is selected, not during the
    // load, so the result rests on the font's structure. It is set before the synth is created
    // from these settings.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t *synth = new_fluid_synth(settings);
    bool loads = false;
    {
        // The lock covers the synth's preparation, load and deletion. The synth goes before its
        // settings, which must outlive it.
        std::lock_guard fluid(audio::midi::FontRegistry::synthMutex());
        audio::midi::FontRegistry::prepareSynth(synth);
        loads = fluid_synth_sfload(synth, QFile::encodeName(path).constData(), 0) != FLUID_FAILED;
        delete_fluid_synth(synth);
    }
    delete_fluid_settings(settings);
    return loads;
}

// Overwrites the four bytes of the first `id` found with `with`.
void rename(QByteArray &b, const char *id, const char *with)
{
    // The replacement has the same size, so no later chunk moves and the stored lengths still
    // hold. A failed assertion leaves only this helper; the test goes on.
    const qsizetype at = b.indexOf(id);
    ASSERT_GE(at, 0) << id;
    b.replace(at, 4, with, 4);
}

// Changes only the stated length, a little-endian value right after the four-byte id; the data
// stays as it was, so the two disagree.
void setLength(QByteArray &b, const char *id, quint32 length)
{
    const qsizetype at = b.indexOf(id);
    ASSERT_GE(at, 0) << id;
    qToLittleEndian(length, b.data() + at + 4);
}

// The id must occur in the bytes.
quint32 lengthOf(const QByteArray &b, const char *id)
{
    return qFromLittleEndian<quint32>(b.constData() + b.indexOf(id) + 4);
}

struct Damage {
    const char *name;
    std::function<void(QByteArray &)> apply;
};

TEST(FontLayout, TheGmFontPassesAndEveryDamageRefusedIsRefusedByFluidSynthToo)
{
    SKIP_WITHOUT_GM_FONT();
    const QByteArray good = gmBytes();
    // Without this baseline a refusal below could come from the font itself and not from the
    // damage.
    ASSERT_TRUE(hasSoundFontLayout(good));
    ASSERT_TRUE(fluidLoads(good));

    // Each entry breaks one rule. For the version, offset 8 skips the id and the length and lands
    // on the low byte of the major number. Preset headers are 38-byte records, so a length 2 short
    // is no longer a multiple of 38.
    const std::vector<Damage> damages = {
        {"a byte past the end", [](QByteArray &b) { b.append('\0'); }},
        {"cut short", [](QByteArray &b) { b.chop(100); }},
        {"not sfbk", [](QByteArray &b) { rename(b, "sfbk", "sfbx"); }},
        {"INFO list renamed", [](QByteArray &b) { rename(b, "INFO", "INFX"); }},
        {"version 1", [](QByteArray &b) { b[b.indexOf("ifil") + 8] = 1; }},
        {"unknown INFO item", [](QByteArray &b) { rename(b, "INAM", "XNAM"); }},
        {"samples longer than their list",
         [](QByteArray &b) { setLength(b, "smpl", lengthOf(b, "smpl") + 64); }},
        {"sample list renamed", [](QByteArray &b) { rename(b, "sdta", "sdtx"); }},
        {"preset zones renamed", [](QByteArray &b) { rename(b, "pbag", "xbag"); }},
        {"sample headers out of order", [](QByteArray &b) { rename(b, "shdr", "igen"); }},
        {"preset headers not whole records",
         [](QByteArray &b) { setLength(b, "phdr", lengthOf(b, "phdr") - 2); }},
        {"instrument zones past the preset data",
         [](QByteArray &b) { setLength(b, "ibag", lengthOf(b, "ibag") + 4 * 100000); }},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        // A fresh copy for each case, so damage does not add up.
        QByteArray bytes = good;
        d.apply(bytes);
        EXPECT_FALSE(hasSoundFontLayout(bytes));
        EXPECT_FALSE(fluidLoads(bytes));
    }
}

TEST(FontLayout, BytesTooShortForAnyChunkAreRefusedWithoutReadingPastThem)
{
    // The last case passes its size, 20, to keep the embedded zeros: its list claims 0x40 (64)
    // bytes, but the array ends right after that length.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("RIFF"), QByteArray("RIFF\4\0\0\0sfbk"),
                                    QByteArray("RIFF\x10\0\0\0sfbkLIST\x40\0\0\0", 20)}) {
        SCOPED_TRACE(bytes.toHex().constData());
        EXPECT_FALSE(hasSoundFontLayout(bytes));
    }
}

} // namespace
