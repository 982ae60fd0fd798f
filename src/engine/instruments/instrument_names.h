#pragma once
// The names of the mixer's sounds and the table of the (program, bank) pairs
// the user can choose from: built from the loaded sound banks with the
// built-in synthesiser, or the General MIDI and GS drum-set names for the
// external MIDI port.
//
// Thread: UI thread.

#include <QString>

#include <array>
#include <cstddef>
#include <vector>

struct TInstrumentEntry {
    quint8 Program = 255; // 255: empty
    quint8 Bank = 0;
    bool operator==(const TInstrumentEntry &) const = default;
};

inline constexpr int kInstrumentRows = 256;
inline constexpr int kInstrumentColumns = 129; // 16 families, column 128 the drum kits
inline constexpr int kDrumKitColumn = 128;

// The names by program x 256 + bank. Only programs and banks 0-127 hold a
// name (MIDI's seven bits); another index reads empty, and a write to one is
// not kept. The 16,384 names that can exist are all the table keeps: it is
// made before main runs, and a quarter of the 65,536 entries the index spans
// is a quarter of the memory to clear and touch at each start.
class InstrumentNameTable {
public:
    static constexpr std::size_t kPrograms = 128;
    static constexpr std::size_t kBanks = 128;

    InstrumentNameTable() : names_(kPrograms * kBanks) {}
    // The span of the index: 256 programs x 256 banks.
    std::size_t size() const { return 65536; }
    const QString &operator[](std::size_t index) const;
    QString &operator[](std::size_t index);

private:
    // The slot of an index, or kPrograms * kBanks outside the table.
    static std::size_t slot(std::size_t index);

    std::vector<QString> names_;
};

extern InstrumentNameTable InstrumentNames;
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
