#pragma once
// Packing and unpacking of the program's zip archives (libzip): stored or
// deflated members under bare file names, encrypted with the traditional
// PKZIP encryption when a password is given.
//
// Archive member names are never trusted: they are reduced to safe base names
// and nothing is written outside the destination folder. Members are read
// through karaoke/textformats/zip_member.h: in chunks, never sized from their
// headers, and a member whose encryption cannot be read is skipped and logged
// before it is opened. A new archive is
// written to a temporary file beside the target and renamed over it only
// when every member was added, so a failure leaves an existing file whole.
//
// Thread: any; the routines share nothing but ZipProgress.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Percentage (0 to 100) of the pack or unpack running last; both set it to 0
// when they start. Written by the working thread, read by the UI thread.
extern std::atomic<quint8> ZipProgress;

// The base name of an archive member ("a/b\\c.wav" gives "c.wav"); empty for
// a folder entry or a name that cannot be a file name ("", ".", "..").
QString SafeMemberName(const QString &memberName);

// Unpacks every member of the archive into destFolder (created when missing)
// under its safe base name; members without one, and later members whose
// base name repeats an earlier one, or whose encryption cannot be read, are
// skipped and logged. Before anything is written, every member's claimed size
// is checked against the largest track a package holds and their sum against
// the free space of the folder's disk. Members are written to temporary files
// and take their names only when all were read whole. False with the reason
// on any failure (not an archive, wrong password, damaged member, a member
// whose size is unknown, too large for a track or not what its header claims,
// not enough room, write error); the call then leaves nothing behind: no
// member, no temporary file and no folder it made. A file already in
// destFolder is replaced only after every member was read whole.
//
// Thread: any, a worker included: it touches no widget and writes no shared
// state but ZipProgress. Only one call at a time may unpack into a folder.
bool UnzipPackage(const QString &fileName, const QString &password, const QString &destFolder,
                  QString *error = nullptr);

// Called with the packing percentage whenever it changes, on the packing thread.
using ZipProgressFn = std::function<void(int percent)>;

// Creates a new archive at fileName holding every file of the list, in order,
// under its base name; stored when uncompressed, else deflated. Fails (and
// leaves an existing fileName untouched) when the list is empty, a file is
// missing or unreadable, two files share a base name, the write fails or
// *cancel becomes true.
bool ZipPackage(const QString &fileName, const QString &password, const QStringList &files, bool uncompressed,
                QString *error = nullptr, const ZipProgressFn &progress = {},
                const std::atomic<bool> *cancel = nullptr);

// The safe base names of the archive's members in archive order (members
// without one, or whose encryption cannot be read, are left out). False with
// the reason when it cannot be read.
bool ListZipMembers(const QString &fileName, QStringList &names, QString *error = nullptr);

// Reads the first readable member whose safe base name equals memberName
// (case-insensitive) without unpacking the archive. At most maxBytes are
// read; memory grows with the bytes read, never with maxBytes or the size the
// member claims. False with the reason when it is missing or cannot be read.
bool ReadZipMember(const QString &fileName, const QString &password, const QString &memberName,
                   qint64 maxBytes, QByteArray &data, QString *error = nullptr);
