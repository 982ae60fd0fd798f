// Whole-file reads under a bound: what is refused, that a refused read hands
// back no bytes, and that a file without a size (a device) is cut at the bound.

#include "common/bounded_read.h"
#include "sparse_file.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class BoundedReadTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = testenv::emptyHomeFolder("bounded-read"); }

    QString path(const QString &name) const { return folder_ + '/' + name; }
    QString file(const QString &name, const QByteArray &bytes) const
    {
        EXPECT_TRUE(testenv::writeSparseFile(path(name), bytes, bytes.size()));
        return path(name);
    }

    QString folder_;
};

TEST_F(BoundedReadTest, Table)
{
    constexpr qint64 kThreeGiB = qint64(3) << 30;
    QDir().mkpath(path("folder.mid"));
    ASSERT_TRUE(testenv::writeSparseFile(path("huge.kar"), "MThd", kThreeGiB));
    struct Case {
        const char *name;
        QString path;
        qint64 maxBytes;
        BoundedRead result;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"missing", path("absent.mid"), 100, BoundedRead::Missing, {}},
        {"a folder", path("folder.mid"), 100, BoundedRead::Unreadable, {}},
        {"empty", file("empty.mid", ""), 100, BoundedRead::Ok, ""},
        {"exactly the bound", file("four.mid", "abcd"), 4, BoundedRead::Ok, "abcd"},
        {"one byte over", file("five.mid", "abcde"), 4, BoundedRead::TooLarge, {}},
        {"3 GiB, sparse", path("huge.kar"), 64 * 1024 * 1024, BoundedRead::TooLarge, {}},
        // A device announces no size: only the bounded read stops it.
        {"endless device", "/dev/zero", 100'000, BoundedRead::TooLarge, {}},
        {"empty device", "/dev/null", 100, BoundedRead::Ok, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out = "stale bytes of an earlier read";
        QString error;
        EXPECT_EQ(ReadWholeFileBounded(c.path, c.maxBytes, out, &error), c.result);
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(error.isEmpty(), c.result == BoundedRead::Ok) << error.toStdString();
    }
    // Refused files are only looked at.
    EXPECT_EQ(QFileInfo(path("huge.kar")).size(), kThreeGiB);
    EXPECT_EQ(QFileInfo(path("five.mid")).size(), 5);
}

} // namespace
