#pragma once
// libzip, opened at its first use instead of linked: a start reads no archive,
// and the library pulls in OpenSSL's libcrypto (some 20,000 relocations) and
// bzip2. zip_library.cpp defines the libzip functions the program and its
// tests call, each forwarding to the library's own, which the first call opens
// by the shared-object name of the version the program was built against.
//
// Threads: any; the first call loads, under a lock, and later calls read the
// table without one.

#include <QString>

// "libzip.so.4".
QString zipLibraryName();

// Opens the library when it is not open yet; false (and one log line naming
// it) when it cannot be opened. Without it zip_open fails with
// ZIP_ER_INTERNAL, and zip_error_strerror says the library is missing.
bool zipLibraryAvailable();

// Tests: forgets the table and opens the library again at the next call;
// with `absent` it looks for it under a name no library has. Only while no
// archive is open.
void resetZipLibraryForTest(bool absent = false);
