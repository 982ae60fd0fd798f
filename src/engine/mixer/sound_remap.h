#pragma once
// The sound remap: for the built-in synthesiser, an instrument (program and
// bank) of a song is replaced by another, from two tables of 128 entries
// (melodic instruments, drum kits) read from the file "sremap.ini".
//
// Each entry is source program, source bank, target program, target bank;
// 255 marks an unused byte, and an entry whose source is 255, 255 never
// matches. A target byte of 255 keeps the song's own value.
//
// The file is 96 blocks of 256 bytes: block i's first 128 bytes are entries
// i to i + 31 of the melodic table, its second 128 bytes the same entries of
// the drum table, each block overwriting the tail the block before left. So
// entry j < 95 comes from the start of block j (and its second half), entries
// 95 to 126 from block 95; entry 127 is never read.
//
// Threads: the tables are atomic; LookupSoundRemap runs at mix time (the
// mixer's program-change sync) and never locks or allocates. Loading runs on
// the UI thread at start-up.

#include <QByteArray>
#include <QString>

inline constexpr int kSoundRemapFileSize = 24576;

// Every entry unused.
void ResetSoundRemap();
// Reads the tables from `fileName`; a missing, short or unreadable file
// leaves both unused. True when the file was read.
bool LoadSoundRemap(const QString &fileName);
// The same from bytes already read.
bool LoadSoundRemapBytes(const QByteArray &bytes);
// The replacement of (program, bank): program in the low byte, bank in the
// high byte; the arguments themselves when no entry names them.
quint16 LookupSoundRemap(int program, int bank, bool isDrum);
// Installs LookupSoundRemap in the mixer (start-up).
void InstallSoundRemap();
