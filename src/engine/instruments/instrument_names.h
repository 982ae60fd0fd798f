#pragma once
// The names of the mixer's sounds and the table of the (program, bank) pairs
// the user can choose from: built from the loaded sound banks with the
// built-in synthesiser, or the General MIDI and GS drum-set names for the
// external MIDI port.
//
// Thread: UI thread.

#include <QString>

#include <array>
#include <vector>

struct TInstrumentEntry {
    quint8 Program = 255; // 255: empty
    quint8 Bank = 0;
    bool operator==(const TInstrumentEntry &) const = default;
};

inline constexpr int kInstrumentRows = 256;
inline constexpr int kInstrumentColumns = 129; // 16 families, column 128 the drum kits
inline constexpr int kDrumKitColumn = 128;

// Index program x 256 + bank.
extern std::vector<QString> InstrumentNames;
extern std::array<QString, 256> DrumKitNames;
// [row][column].
extern std::vector<std::array<TInstrumentEntry, kInstrumentColumns>> InstrumentTable;

// Fills the three tables from the loaded banks (SoundBankFonts, SoundBankCount).
void BuildInstrumentTables();
// The General MIDI names into bank 0 and the drum-set names.
void InitInstrumentNames();
// The first row of a column holding (program, bank), -1 when none.
int FindInstrumentIndex(int column, quint8 program, quint8 bank);
// Has the sound banks build the tables whenever they load.
void InstallInstrumentTableBuilder();
