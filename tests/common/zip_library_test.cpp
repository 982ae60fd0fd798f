// libzip is opened by the first archive call, not at the start; without it an
// archive fails to open with a reason that names it, and nothing else breaks.

#include "common/log.h"
#include "common/options.h"
#include "common/zip_library.h"

#include "zip_fixture.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

bool zipOpen()
{
    void *handle = dlopen(zipLibraryName().toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle); // drops the reference RTLD_NOLOAD took
    return handle != nullptr;
}

// Before main: what the program links is loaded, and no test has run yet.
const bool gZipOpenAtStart = zipOpen();

QStringList gLines;
void collect(const QString &line)
{
    gLines << line;
}

TEST(ZipLibrary, OpenedByTheFirstArchiveAndAMissingOneNamedInTheError)
{
    EXPECT_FALSE(gZipOpenAtStart);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");

    gLines.clear();
    LOG_ON = true;
    SetLogSink(collect);
    resetZipLibraryForTest(true);
    int code = 0;
    EXPECT_EQ(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &code), nullptr);
    EXPECT_EQ(code, ZIP_ER_INTERNAL);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    EXPECT_TRUE(QString::fromLocal8Bit(zip_error_strerror(&error)).contains(zipLibraryName()));
    zip_error_fini(&error);
    EXPECT_FALSE(zipLibraryAvailable());
    SetLogSink(nullptr);
    LOG_ON = false;
    ASSERT_EQ(gLines.size(), 1) << gLines.join('\n').toStdString();
    EXPECT_TRUE(gLines.first().contains(zipLibraryName())) << gLines.first().toStdString();

    resetZipLibraryForTest();
    ASSERT_TRUE(ziptest::writeZip(path, {{"song.cdg", QByteArray(96, 'x'), true}}));
    EXPECT_TRUE(zipOpen());
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(za, nullptr);
    EXPECT_EQ(zip_get_num_entries(za, 0), 1);
    EXPECT_STREQ(zip_get_name(za, 0, 0), "song.cdg");
    zip_discard(za);
}

} // namespace
