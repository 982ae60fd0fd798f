#pragma once
// Zip archives for the tests of the zip readers: written with libzip, then
// patched in their bytes where a hostile archive lies about a member (its
// size, its encryption). And, in the sanitizer build, the largest single
// allocation made while a reader runs.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <zip.h>

#include <atomic>
#include <cstddef>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VONLIRA_ZIP_FIXTURE_ALLOCATION_HOOK 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
#endif

namespace ziptest {

struct Member {
    QByteArray name = {};
    QByteArray data = {};
    bool deflate = false;
    zip_uint16_t encryption = ZIP_EM_NONE;
    QByteArray password = {};
};

// Writes the archive; false when libzip refuses a member (an encryption it
// was built without).
inline bool writeZip(const QString &path, const std::vector<Member> &members)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    for (const Member &m : members) {
        zip_source_t *src = zip_source_buffer(za, m.data.constData(), zip_uint64_t(m.data.size()), 0);
        const zip_int64_t index = src ? zip_file_add(za, m.name.constData(), src, ZIP_FL_ENC_RAW) : -1;
        if (index < 0 ||
            zip_set_file_compression(za, zip_uint64_t(index), m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) !=
                0 ||
            (m.encryption != ZIP_EM_NONE &&
             zip_file_set_encryption(za, zip_uint64_t(index), m.encryption, m.password.constData()) != 0)) {
            if (index < 0 && src)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Where a member's records lie in the archive bytes.
struct Records {
    qsizetype central = -1; // its central-directory record
    qsizetype local = -1;   // its local header
};

// The records of the member called `name` (the archive has no comment).
inline Records findRecords(const QByteArray &zip, const QByteArray &name)
{
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return {};
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    qsizetype pos = u32(end + 16);
    for (int i = 0; i < u16(end + 10) && pos + 46 <= zip.size(); ++i) {
        const int nameLength = u16(pos + 28);
        if (zip.mid(pos + 46, nameLength) == name)
            return {pos, qsizetype(u32(pos + 42))};
        pos += 46 + nameLength + u16(pos + 30) + u16(pos + 32);
    }
    return {};
}

// Makes the member's central-directory record and local header claim
// `size` uncompressed bytes.
inline bool claimSize(QByteArray &zip, const QByteArray &name, quint32 size)
{
    const Records r = findRecords(zip, name);
    if (r.central < 0)
        return false;
    qToLittleEndian<quint32>(size, zip.data() + r.central + 24);
    qToLittleEndian<quint32>(size, zip.data() + r.local + 22);
    return true;
}

// Marks the member as encrypted with the "strong encryption" of the format
// (general-purpose bits 0 and 6), a method libzip cannot decrypt.
inline bool claimStrongEncryption(QByteArray &zip, const QByteArray &name)
{
    const Records r = findRecords(zip, name);
    if (r.central < 0)
        return false;
    for (const qsizetype flags : {r.central + 8, r.local + 6}) {
        const quint16 bits = qFromLittleEndian<quint16>(zip.constData() + flags) | 0x0041;
        qToLittleEndian<quint16>(bits, zip.data() + flags);
    }
    return true;
}

// Records the largest single allocation made while it lives; only the
// sanitizer build can see allocations (measured() tells).
class LargestAllocation {
public:
    LargestAllocation()
    {
#ifdef VONLIRA_ZIP_FIXTURE_ALLOCATION_HOOK
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(record, ignore) != 0;
        measured_ = installed;
#endif
        largest().store(0);
        watching().store(true);
    }
    ~LargestAllocation()
    {
        watching().store(false);
    }
    LargestAllocation(const LargestAllocation &) = delete;
    LargestAllocation &operator=(const LargestAllocation &) = delete;

    bool measured() const
    {
        return measured_;
    }
    size_t bytes() const
    {
        return largest().load();
    }

private:
    static std::atomic<size_t> &largest()
    {
        static std::atomic<size_t> value{0};
        return value;
    }
    static std::atomic<bool> &watching()
    {
        static std::atomic<bool> value{false};
        return value;
    }
    static void record(const volatile void *, size_t size)
    {
        if (!watching().load(std::memory_order_relaxed))
            return;
        size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    static void ignore(const volatile void *) {}

    bool measured_ = false;
};

} // namespace ziptest
