/*
 * Two tables of atomic words hold the replacements, one for melodic instruments and one for drums.
 * Loading clears both first and fills them only from data of full length, so a failed load leaves
 * each instrument as the song has it. The mixer is given the lookup as a function pointer, and the
 * lookup searches one table entry by entry. An entry is a single word, so its source and target
 * are read together even while a load is running.
 */
#include "engine/mixer/sound_remap.h"

#include "common/log.h"
#include "engine/mixer/midi_mixer.h"

#include <QFile>

#include <array>
#include <atomic>

namespace {

constexpr int kEntries = 128;
constexpr int kBlocks = 96;
constexpr int kBlockSize = 256;
constexpr quint32 kUnused = 0xFFFFFFFFu;

// Entry bytes packed little-endian: source program, source bank, target
// program, target bank.
struct Table {
    std::array<std::atomic<quint32>, kEntries> e;
    Table() { fill(); }
    void fill()
    {
        for (auto &v : e)
            v.store(kUnused, std::memory_order_relaxed);
    }
};

Table gMelodic;
Table gDrums;

quint32 packed(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Copies 128 bytes (32 entries) into `table` from entry `first` on.
void copyEntries(Table &table, int first, const uchar *bytes)
{
    for (int k = 0; k < 32 && first + k < kEntries - 1; ++k)
        table.e[static_cast<size_t>(first + k)].store(packed(bytes + 4 * k), std::memory_order_relaxed);
}

} // namespace

void ResetSoundRemap()
{
    gMelodic.fill();
    gDrums.fill();
}

bool LoadSoundRemapBytes(const QByteArray &bytes)
{
    ResetSoundRemap();
    if (bytes.size() < kSoundRemapFileSize)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    // Blocks must be copied in rising order: entry 40 is written by blocks 9 to 40, and block 40
    // has to come last.
    for (int i = 0; i < kBlocks; ++i) {
        copyEntries(gMelodic, i, data + i * kBlockSize);
        copyEntries(gDrums, i, data + i * kBlockSize + 128);
    }
    return true;
}

bool LoadSoundRemap(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ResetSoundRemap();
        LogText(QStringLiteral("sound remap"), QStringLiteral("not read: %1").arg(fileName));
        return false;
    }
    // Reads no more than the tables need; whatever follows in a longer file is ignored.
    const QByteArray bytes = f.read(kSoundRemapFileSize);
    if (!LoadSoundRemapBytes(bytes)) {
        LogText(QStringLiteral("sound remap"), QStringLiteral("too short, not used: %1").arg(fileName));
        return false;
    }
    return true;
}

quint16 LookupSoundRemap(int program, int bank, bool isDrum)
{
    const quint16 same = static_cast<quint16>((program & 0xFF) | (bank & 0xFF) << 8);
    if (program < 0 || program > 127 || bank < 0 || bank > 127)
        return same;
    const Table &table = isDrum ? gDrums : gMelodic;
    // The first matching entry wins. Bytes 5, 0, 255, 8 make 0x08FF0005: a lookup of program 5,
    // bank 0 keeps the program and takes bank 8, giving 0x0805.
    for (const auto &entry : table.e) {
        const quint32 v = entry.load(std::memory_order_relaxed);
        if (static_cast<int>(v & 0xFF) != program || static_cast<int>((v >> 8) & 0xFF) != bank)
            continue;
        const quint32 toProgram = (v >> 16) & 0xFF;
        const quint32 toBank = v >> 24;
        // A target of 255 is no instrument: the song's own value stays.
        return static_cast<quint16>((toProgram > 127 ? quint32(program) : toProgram) |
                                    (toBank > 127 ? quint32(bank) : toBank) << 8);
    }
    return same;
}

void InstallSoundRemap()
{
    SetSoundRemapLookup(&LookupSoundRemap);
}
