/*
 * Defines libzip's functions under their own names and forwards each to the pointer of the same
 * name in a table filled at first use. Every wrapper asks api() for that table; behind it gLibrary
 * takes the library's name from openedName and the pointers from fill. When the table is null, a
 * wrapper returns the failure value its callers already test for, and the void ones do nothing,
 * except zip_error_init_with_code, which fills the struct itself.
 */
#include "common/zip_library.h"

#include "common/lazy_library.h"

#include <zip.h>

// The pointer types come from the header at build time while the library is chosen by name at run
// time. A header of another major version could give calls that do not match the opened library,
// so the build stops instead.
static_assert(LIBZIP_VERSION_MAJOR == 1, "libzip.so.4 is libzip 1");

namespace {

// Each function the program and its tests call.
#define VONLIRA_ZIP_FUNCTIONS(X)                                                                             \
    X(zip_open)                                                                                              \
    X(zip_close)                                                                                             \
    X(zip_discard)                                                                                           \
    X(zip_strerror)                                                                                          \
    X(zip_error_init_with_code)                                                                              \
    X(zip_error_strerror)                                                                                    \
    X(zip_error_fini)                                                                                        \
    X(zip_get_num_entries)                                                                                   \
    X(zip_get_name)                                                                                          \
    X(zip_stat_init)                                                                                         \
    X(zip_stat_index)                                                                                        \
    X(zip_fopen_index)                                                                                       \
    X(zip_fopen_index_encrypted)                                                                             \
    X(zip_fread)                                                                                             \
    X(zip_fclose)                                                                                            \
    X(zip_file_strerror)                                                                                     \
    X(zip_source_file)                                                                                       \
    X(zip_source_buffer)                                                                                     \
    X(zip_source_free)                                                                                       \
    X(zip_file_add)                                                                                          \
    X(zip_set_file_compression)                                                                              \
    X(zip_file_set_encryption)                                                                               \
    X(zip_encryption_method_supported)                                                                       \
    X(zip_register_progress_callback_with_state)                                                             \
    X(zip_register_cancel_callback_with_state)

// One pointer for each listed function, typed from the header's own declaration so that the two
// cannot drift apart. X(zip_fread) becomes "decltype(&::zip_fread) zip_fread = nullptr;", where
// the leading :: picks the global function and not the member being declared. A new wrapper needs
// its name in the list, or its call through the table does not compile.
struct ZipApi {
#define VONLIRA_ZIP_MEMBER(fn) decltype(&::fn) fn = nullptr;
    VONLIRA_ZIP_FUNCTIONS(VONLIRA_ZIP_MEMBER)
#undef VONLIRA_ZIP_MEMBER
};

// Read by openedName when the library's name is asked for, so a change has no effect on a table
// that is already filled.
bool gAbsent = false; // tests

// The library's name, or for a test one no library has.
QString openedName()
{
    return gAbsent ? zipLibraryName() + QStringLiteral(".absent") : zipLibraryName();
}

bool fill(void *handle, const QString &name, ZipApi &table, QString &why)
{
// Looks up one function by its spelled name and stores it in the member of that name. The first
// failed lookup ends fill with false, and the table may then be partly filled, so it must not be
// used.
#define VONLIRA_ZIP_LOOKUP(fn)                                                                               \
    if (!LookUpFunction(handle, name, #fn, table.fn, why))                                                   \
        return false;
    VONLIRA_ZIP_FUNCTIONS(VONLIRA_ZIP_LOOKUP)
#undef VONLIRA_ZIP_LOOKUP
    return true;
}

// Never closed: an archive may be open on any thread at any time.
LazyLibrary<ZipApi> gLibrary{"libzip", &openedName, &fill};

// Null when the library cannot be opened. Each wrapper calls this once and keeps the result, so
// its test and its call use the same table.
const ZipApi *api()
{
    return gLibrary.get();
}

// A literal lives as long as the program, so the wrappers can return it as libzip returns its own
// messages, with nothing for the caller to free.
constexpr const char *kMissing = "the zip library (libzip.so.4) cannot be loaded";

} // namespace

QString zipLibraryName()
{
    return QStringLiteral("libzip.so.4");
}

bool zipLibraryAvailable()
{
    // Asking goes through the same path as a real call, so it loads the library and does not
    // merely report whether it was loaded before.
    return api() != nullptr;
}

void resetZipLibraryForTest(bool absent)
{
    // Set before the reset, so that the next opening already sees the name wanted.
    gAbsent = absent;
    gLibrary.reset();
}

// The libzip functions themselves, as its header declares them. Without the
// library no archive opens; the calls that need an archive are then never
// reached, and fail as libzip fails if they are.
extern "C" {

zip_t *zip_open(const char *path, int flags, int *errorp)
{
    // The call goes through the table's pointer. A plain zip_open here would call this wrapper
    // again without end.
    if (const ZipApi *a = api())
        return a->zip_open(path, flags, errorp);
    // Callers may pass null when they do not want the code; the others get a defined value to turn
    // into a message.
    if (errorp)
        *errorp = ZIP_ER_INTERNAL;
    return nullptr;
}

int zip_close(zip_t *za)
{
    const ZipApi *a = api();
    return a ? a->zip_close(za) : -1;
}

void zip_discard(zip_t *za)
{
    if (const ZipApi *a = api())
        a->zip_discard(za);
}

const char *zip_strerror(zip_t *za)
{
    const ZipApi *a = api();
    return a ? a->zip_strerror(za) : kMissing;
}

void zip_error_init_with_code(zip_error_t *error, int code)
{
    if (const ZipApi *a = api()) {
        a->zip_error_init_with_code(error, code);
        return;
    }
    // Callers usually hold this struct uninitialised, so it must be filled even without the
    // library. After a failed zip_open the code ZIP_ER_INTERNAL is stored here, zip_error_strerror
    // then returns kMissing, and zip_error_fini has nothing to free because str is null.
    error->zip_err = code;
    error->sys_err = 0;
    error->str = nullptr;
}

const char *zip_error_strerror(zip_error_t *error)
{
    const ZipApi *a = api();
    return a ? a->zip_error_strerror(error) : kMissing;
}

void zip_error_fini(zip_error_t *error)
{
    if (const ZipApi *a = api())
        a->zip_error_fini(error);
}

zip_int64_t zip_get_num_entries(zip_t *za, zip_flags_t flags)
{
    const ZipApi *a = api();
    // Returns -1 and not 0, which would look like an archive that opened well and is empty.
    return a ? a->zip_get_num_entries(za, flags) : -1;
}

const char *zip_get_name(zip_t *za, zip_uint64_t index, zip_flags_t flags)
{
    const ZipApi *a = api();
    return a ? a->zip_get_name(za, index, flags) : nullptr;
}

void zip_stat_init(zip_stat_t *st)
{
    // Without the library the struct stays as it was; zip_stat_index then returns -1, so its
    // fields must not be read.
    if (const ZipApi *a = api())
        a->zip_stat_init(st);
}

int zip_stat_index(zip_t *za, zip_uint64_t index, zip_flags_t flags, zip_stat_t *st)
{
    const ZipApi *a = api();
    return a ? a->zip_stat_index(za, index, flags, st) : -1;
}

zip_file_t *zip_fopen_index(zip_t *za, zip_uint64_t index, zip_flags_t flags)
{
    const ZipApi *a = api();
    return a ? a->zip_fopen_index(za, index, flags) : nullptr;
}

zip_file_t *zip_fopen_index_encrypted(zip_t *za, zip_uint64_t index, zip_flags_t flags, const char *password)
{
    const ZipApi *a = api();
    return a ? a->zip_fopen_index_encrypted(za, index, flags, password) : nullptr;
}

zip_int64_t zip_fread(zip_file_t *file, void *buffer, zip_uint64_t count)
{
    const ZipApi *a = api();
    // 0 would mean the end of the entry, and a failed read would pass for a complete one.
    return a ? a->zip_fread(file, buffer, count) : -1;
}

int zip_fclose(zip_file_t *file)
{
    const ZipApi *a = api();
    // libzip returns 0 for success here, so any other value reads as a failure.
    return a ? a->zip_fclose(file) : -1;
}

const char *zip_file_strerror(zip_file_t *file)
{
    const ZipApi *a = api();
    return a ? a->zip_file_strerror(file) : kMissing;
}

zip_source_t *zip_source_file(zip_t *za, const char *fname, zip_uint64_t start, zip_int64_t length)
{
    const ZipApi *a = api();
    return a ? a->zip_source_file(za, fname, start, length) : nullptr;
}

zip_source_t *zip_source_buffer(zip_t *za, const void *data, zip_uint64_t length, int freep)
{
    const ZipApi *a = api();
    // On the null path the data is not touched, even with freep set, so it still belongs to the
    // caller.
    return a ? a->zip_source_buffer(za, data, length, freep) : nullptr;
}

void zip_source_free(zip_source_t *source)
{
    if (const ZipApi *a = api())
        a->zip_source_free(source);
}

zip_int64_t zip_file_add(zip_t *za, const char *name, zip_source_t *source, zip_flags_t flags)
{
    const ZipApi *a = api();
    // An archive takes over the source only when the add succeeds. After -1 the caller still owns
    // it and has to free it.
    return a ? a->zip_file_add(za, name, source, flags) : -1;
}

int zip_set_file_compression(zip_t *za, zip_uint64_t index, zip_int32_t method, zip_uint32_t flags)
{
    const ZipApi *a = api();
    return a ? a->zip_set_file_compression(za, index, method, flags) : -1;
}

int zip_file_set_encryption(zip_t *za, zip_uint64_t index, zip_uint16_t method, const char *password)
{
    const ZipApi *a = api();
    return a ? a->zip_file_set_encryption(za, index, method, password) : -1;
}

int zip_encryption_method_supported(zip_uint16_t method, int encode)
{
    const ZipApi *a = api();
    // The answer is a yes or no, so the fallback is 0. The -1 used elsewhere is not zero and would
    // read as "supported".
    return a ? a->zip_encryption_method_supported(method, encode) : 0;
}

int zip_register_progress_callback_with_state(zip_t *za, double precision, zip_progress_callback callback,
                                              void (*ud_free)(void *), void *ud)
{
    const ZipApi *a = api();
    // Without the library neither the callback nor ud_free is kept or called, so ud stays with the
    // caller. The cancel callback below works the same way.
    return a ? a->zip_register_progress_callback_with_state(za, precision, callback, ud_free, ud) : -1;
}

int zip_register_cancel_callback_with_state(zip_t *za, zip_cancel_callback callback, void (*ud_free)(void *),
                                            void *ud)
{
    const ZipApi *a = api();
    return a ? a->zip_register_cancel_callback_with_state(za, callback, ud_free, ud) : -1;
}

} // extern "C"
