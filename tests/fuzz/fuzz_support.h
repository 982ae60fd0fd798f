#pragma once
// Shared set-up of the libFuzzer targets: one private folder per process
// under /tmp (made with mkdtemp, removed at a normal exit), HOME and the XDG
// folders inside it, the program's data folders set up there, and a
// notifier and prompter that show nothing. Every target calls
// fuzz::setUp(name) once per process before reading its first input.
//
// The folder is named /tmp/vonlira-fuzz-<name>-<pid>-XXXXXX so that
// tests/fuzz/run.sh can remove what a crashed run left behind.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Makes the private folder and the data folders (first call only); gives
// the private folder.
const QString &setUp(const char *name);

// The private folder made by setUp.
const QString &scratchDir();

// The input as a QByteArray (copied: readers may keep it).
QByteArray bytes(const uint8_t *data, size_t size);

// Writes the bytes to path, replacing it; aborts when the write fails, so a
// full disk never passes for a clean run.
void writeFile(const QString &path, const QByteArray &bytes);

// Aborts with the message when the condition does not hold: a property of
// the readers, checked on every input.
void require(bool condition, const char *what);

} // namespace fuzz
