/*
 * Holds the sound names by program and bank, the drum kit names and the columns of selectable
 * pairs. InitInstrumentNames writes fixed names and leaves the columns alone;
 * BuildInstrumentTables asks the sound banks for each preset's name, stores it and, if it is long
 * enough, adds the pair to a column. The tables are globals without a lock, so a build must not
 * run while another thread reads them.
 */
#include "engine/instruments/instrument_names.h"

#include "audio/midi/midi_api.h"
#include "common/log.h"
#include "engine/soundbanks/sound_banks.h"

InstrumentNameTable InstrumentNames;

// Index 2565 is 10 x 256 + 5: program 10, bank 5, slot 10 x 128 + 5 = 1285. Both parts are tested,
// because index 200 (program 0, bank 200) would otherwise land on program 1, bank 72. The outside
// result equals names_.size(), which the operators' bounds test turns away.
std::size_t InstrumentNameTable::slot(std::size_t index)
{
    const std::size_t program = index / 256;
    const std::size_t bank = index % 256;
    return program < kPrograms && bank < kBanks ? program * kBanks + bank : kPrograms * kBanks;
}

const QString &InstrumentNameTable::operator[](std::size_t index) const
{
    static const QString none;
    const std::size_t i = slot(index);
    return i < names_.size() ? names_[i] : none;
}

QString &InstrumentNameTable::operator[](std::size_t index)
{
    const std::size_t i = slot(index);
    if (i < names_.size())
        return names_[i];
    // Outside the table: an empty scratch name per thread, so a read here
    // races with nothing.
    thread_local QString scratch;
    // Wiped at each call, so text written through an earlier outside index cannot be read back.
    // Two such calls on one thread return the same string.
    scratch.clear();
    return scratch;
}
std::array<QString, 256> DrumKitNames;
std::vector<std::array<TInstrumentEntry, kInstrumentColumns>> InstrumentTable(kInstrumentRows);

namespace {

// The position is the program number: InitInstrumentNames reads entry p for program p, so an entry
// added or dropped shifts the names after it.
const char *const kGmNames[128] = {"Grand Piano",
                                   "Bright Piano",
                                   "El. Grand Piano",
                                   "Honky Tonk",
                                   "Electric Piano 1",
                                   "Electric Piano 2",
                                   "Harpsichord",
                                   "Clav",
                                   "Celesta",
                                   "Glockenspiel",
                                   "Music Box",
                                   "Vibraphone",
                                   "Marimba",
                                   "Xylophone",
                                   "Tubular Bells",
                                   "Dulcimer",
                                   "Drawbar Organ",
                                   "Percussive Organ",
                                   "Rock Organ",
                                   "Church Organ",
                                   "Reed Organ",
                                   "Accordian",
                                   "Harmonica",
                                   "Tango Accordian",
                                   "Nylon Guitar",
                                   "Steel Guitar",
                                   "Jazz Guitar",
                                   "Electric Guitar",
                                   "Funky Guitar",
                                   "Overdriven Guitar",
                                   "Distortion Guitar",
                                   "Harmonics Guitar",
                                   "Acoustic Bass",
                                   "E. Bass Finger",
                                   "E. Bass Pick",
                                   "Fretless Bass",
                                   "Slap Bass 1",
                                   "Slap Bass 2",
                                   "Synth Bass 1",
                                   "Synth Bass 2",
                                   "Violin",
                                   "Viola",
                                   "Cello",
                                   "Contrabass",
                                   "Tremelo Strings",
                                   "Pizzicato Strings",
                                   "Orchestral Strings",
                                   "Timpani",
                                   "Strings 1",
                                   "Strings 2",
                                   "Syn. Strings 1",
                                   "Syn. Strings 2",
                                   "Choir Aahs",
                                   "Voice Oohs",
                                   "Synth Voice",
                                   "Orchestra Hit",
                                   "Trumpet",
                                   "Trombone",
                                   "Tuba",
                                   "Muted Trumpet",
                                   "French Horn",
                                   "Brass Section",
                                   "Synth Brass 1",
                                   "Synth Brass 2",
                                   "Soprano Sax",
                                   "Alto Sax",
                                   "Tenor Sax",
                                   "Baritone Sax",
                                   "Oboe",
                                   "English Horn",
                                   "Bassoon",
                                   "Clarinet",
                                   "Piccolo",
                                   "Flute",
                                   "Recorder",
                                   "Pan Flute",
                                   "Blown Bottle",
                                   "Skakuhachi",
                                   "Whistle",
                                   "Ocarina",
                                   "Lead 1 Square",
                                   "Lead 2 Sawtooth",
                                   "Lead 3 Calliope",
                                   "Lead 4 Chiff",
                                   "Lead 5 Charang",
                                   "Lead 6 Voice",
                                   "Lead 7 Fifths",
                                   "Lead 8 Bass Lead",
                                   "Pad 1 New Age",
                                   "Pad 2 Warm",
                                   "Pad 3 Polysynth",
                                   "Pad 4 Choir",
                                   "Pad 5 Bowed",
                                   "Pad 6 Metallic",
                                   "Pad 7 Halo",
                                   "Pad 8 Sweep",
                                   "Fx 1 Rain",
                                   "Fx 2 Soundtrack",
                                   "Fx 3 Crystal",
                                   "Fx 4 Atmosphere",
                                   "Fx 5 Brightness",
                                   "Fx 6 Goblins",
                                   "Fx 7 Echos",
                                   "Fx 8 Scifi",
                                   "Sitar",
                                   "Banjo",
                                   "Shamisen",
                                   "Koto",
                                   "Kalimba",
                                   "Bagpipe",
                                   "Fiddle",
                                   "Shanai",
                                   "Tinkle Bell",
                                   "Agogo",
                                   "Steel Drums",
                                   "Woodblock",
                                   "Taiko Drum;",
                                   "Melodic Tom",
                                   "Synth Drum",
                                   "Reverse Cymbal",
                                   "Guitar Fret Noise",
                                   "Breath Noise",
                                   "Seashore",
                                   "Bird Tweet",
                                   "Telephone Ring",
                                   "Helicopter",
                                   "Applause",
                                   "Gun Shot"};

struct Kit {
    int kit;
    const char *name;
};
const Kit kKits[] = {{0, "Standard Kit 1"},  {1, "Standard Kit 2"}, {8, "Room Kit"},      {16, "Power Kit"},
                     {24, "Electronic Kit"}, {25, "TR 808 Kit"},    {32, "Jazz Kit"},     {40, "Brush Kit"},
                     {48, "Orchestra Kit"},  {56, "Sound FX Kit"},  {127, "CM 64/CM 32L"}};

// Appends (program, bank) to a column unless it is full.
void enter(int column, int &row, int program, int bank)
{
    // One family can offer more pairs than fit: 8 programs x 64 banks is 512 from the first font
    // alone, against 256 rows. Pairs past the last row get no place in the column, but their names
    // stay in InstrumentNames.
    if (row >= kInstrumentRows)
        return;
    InstrumentTable[static_cast<size_t>(row)][static_cast<size_t>(column)] =
        TInstrumentEntry{static_cast<quint8>(program), static_cast<quint8>(bank)};
    ++row;
}

// fontIndex is a place in SoundBankFonts and is not range-checked; places 2 and 3 are asked for
// only when SoundBankCount is 4.
QString presetName(int fontIndex, int preset, int bank)
{
    return audio::midiFontGetPreset(SoundBankFonts[static_cast<size_t>(fontIndex)].font, preset, bank);
}

} // namespace

// Font 0 gives melodic banks 0-63 and font 1 the kits 0-71. With four banks loaded, font 3 adds
// melodic banks 64-127 and font 2 then overlays banks 1-127, so its names replace those written
// before. row counts the filled places of the current column; enter advances it.
void BuildInstrumentTables()
{
    // Emptied first, since enter overwrites only as many rows as this build finds; the tail of a
    // longer earlier build would stay selectable.
    for (auto &row : InstrumentTable)
        row.fill(TInstrumentEntry{});
    LogLine(QStringLiteral("readsoundSname start"));
    const bool fourBanks = SoundBankCount == 4;
    int family = -1;
    int row = 0;
    for (int p = 0; p < 128; ++p) {
        for (int b = 0; b < 64; ++b) {
            // Eight programs share a column: the test holds at programs 0, 8 and so on to 120,
            // giving columns 0-15. Program 26 goes to column 3.
            if (b == 0 && p % 8 == 0) {
                ++family;
                row = 0;
            }
            const QString name = presetName(0, p, b);
            // Most pairs have no preset: an empty name over an empty one
            // changes nothing and is not written.
            QString &entry = InstrumentNames[static_cast<size_t>(p * 256 + b)];
            // An empty name does replace an older one, such as a General MIDI name from
            // InitInstrumentNames, so a preset the font lacks loses its name.
            if (!name.isEmpty() || !entry.isEmpty())
                entry = name;
            if (name.size() > 2)
                enter(family, row, p, b);
        }
        if (!fourBanks)
            continue;
        for (int b = 64; b < 128; ++b) {
            const QString preset = presetName(3, p, b);
            // A missing preset leaves a lone star, which fails the size test below. The star
            // counts towards the size, so here a preset name of two characters is enough for a
            // row.
            const QString name = preset.isEmpty() ? QStringLiteral("*") : QStringLiteral("*") + preset;
            InstrumentNames[static_cast<size_t>(p * 256 + b)] = name;
            if (name.size() > 2)
                enter(family, row, p, b);
        }
        // Starts at 1, so bank 0 keeps its name from font 0. A missing or short name changes
        // nothing here, which leaves the earlier fonts' names standing.
        for (int b = 1; b < 128; ++b) {
            const QString name = presetName(2, p, b);
            if (name.size() > 2) {
                InstrumentNames[static_cast<size_t>(p * 256 + b)] = name;
                enter(family, row, p, b);
            }
        }
    }
    row = 0;
    for (int k = 0; k < 72; ++k) {
        // SoundFonts keep percussion in bank 128, which InstrumentNames cannot hold, hence the
        // separate table. The pair entered for a kit is (kit, 0).
        DrumKitNames[static_cast<size_t>(k)] = presetName(1, k, 128);
        if (DrumKitNames[static_cast<size_t>(k)].size() > 2)
            enter(kDrumKitColumn, row, k, 0);
    }
    // Otherwise kits 72-127 keep the names they had before the build.
    if (fourBanks) {
        for (int k = 72; k < 96; ++k) {
            DrumKitNames[static_cast<size_t>(k)] = presetName(2, k, 128);
            if (DrumKitNames[static_cast<size_t>(k)].size() > 2)
                enter(kDrumKitColumn, row, k, 0);
        }
        for (int k = 96; k < 128; ++k) {
            DrumKitNames[static_cast<size_t>(k)] = QStringLiteral("*") + presetName(3, k, 128);
            if (DrumKitNames[static_cast<size_t>(k)].size() > 2)
                enter(kDrumKitColumn, row, k, 0);
        }
    }
}

// Index p x 256 is bank 0 of program p; the names of the other banks are not touched.
void InitInstrumentNames()
{
    for (int p = 0; p < 128; ++p)
        InstrumentNames[static_cast<size_t>(p * 256)] = QString::fromLatin1(kGmNames[p]);
    // The placeholder goes in first so that the listed kits can overwrite it; the reverse order
    // would wipe them.
    for (int k = 0; k < 128; ++k)
        DrumKitNames[static_cast<size_t>(k)] = QStringLiteral("* UNKNOWN KIT");
    for (const Kit &k : kKits)
        DrumKitNames[static_cast<size_t>(k.kit)] = QString::fromLatin1(k.name);
}

// Scans from the top, so of two equal pairs the upper row is returned. Empty entries are (255, 0):
// programs 0-127 cannot match them, while a search for 255 with bank 0 gives the first empty row.
int FindInstrumentIndex(int column, quint8 program, quint8 bank)
{
    if (column < 0 || column >= kInstrumentColumns)
        return -1;
    for (int row = 0; row < kInstrumentRows; ++row) {
        const TInstrumentEntry &e = InstrumentTable[static_cast<size_t>(row)][static_cast<size_t>(column)];
        if (e.Program == program && e.Bank == bank)
            return row;
    }
    return -1;
}

void InstallInstrumentTableBuilder()
{
    SetSoundBanksLoadedHook(BuildInstrumentTables);
}
