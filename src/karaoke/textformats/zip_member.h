#pragma once
// Reading the members of zip archives that come from anywhere (libzip): CD+G
// song zips and multitrack packages. The sizes a member's headers claim are
// never trusted for memory: its bytes are read in fixed chunks until libzip
// reports the member's end, and a member whose bytes differ in number from
// what its header claims is refused.
//
// Only members stored without encryption or with the traditional PKWARE
// encryption are opened. Others are skipped before libzip opens them: it
// cannot read most of them without a key, and libzip 1.7 leaks memory on
// every failed open of one.
//
// Thread: any; an archive is used by one thread at a time.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <zip.h>

#include <functional>
#include <limits>

// How a member is read.
struct ZipMemberRead {
    // Password of a member with the traditional encryption; empty: none, or
    // the archive's default password.
    QByteArray password;
    // The most bytes the caller takes.
    qint64 maxBytes = std::numeric_limits<qint64>::max();
    // A member longer than maxBytes gives its first maxBytes bytes (true) or
    // is refused (false).
    bool prefix = false;
};

// False, with a log line naming the member, when the member's encryption
// method is neither none nor the traditional PKWARE one, or it cannot be
// looked at; the member must then not be opened.
bool ZipMemberReadable(zip_t *za, zip_uint64_t index);

// Receives the member's bytes chunk by chunk; false (with the reason in
// *error) stops the read, which then fails.
using ZipChunkSink = std::function<bool(QByteArrayView chunk, QString *error)>;

// Reads the member in chunks into sink. False with the reason when the member
// is skipped (ZipMemberReadable), cannot be opened or read (a wrong password,
// damaged data), is longer than the limit allows, or ends before or after the
// size its header claims.
bool ReadZipMemberChunks(zip_t *za, zip_uint64_t index, const ZipMemberRead &how, const ZipChunkSink &sink,
                         QString *error = nullptr);

// The member's bytes; empty after a failure.
bool ReadZipMemberBytes(zip_t *za, zip_uint64_t index, const ZipMemberRead &how, QByteArray &data,
                        QString *error = nullptr);

// Writes the member to target, replacing it only when every byte was read and
// written; progress gets the bytes written so far after each chunk.
bool ExtractZipMember(zip_t *za, zip_uint64_t index, const ZipMemberRead &how, const QString &target,
                      QString *error = nullptr, const std::function<void(qint64 written)> &progress = {});
