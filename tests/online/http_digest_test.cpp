// Digests, Base64 and the signed account parameter.

#include "online/http/http_transfers.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(HttpDigest, TextDigestsAndBase64)
{
    EXPECT_EQ(MD5OfText(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(MD5OfText("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Base64OfText(""), "");
    EXPECT_EQ(Base64OfText("My Songs"), "TXkgU29uZ3M=");
    EXPECT_EQ(Base64OfText(QString::fromUtf8("caff\xc3\xa8")), "Y2FmZsOo");
    EXPECT_FALSE(Base64OfText(QString(100, 'a')).contains('\n'));
}

TEST(HttpDigest, FileDigest)
{
    const QString dir = testenv::emptyHomeFolder("digest");
    const QString path = QDir(dir).filePath("f.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    EXPECT_EQ(MD5OfFile(path), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(MD5OfFile(QDir(dir).filePath("missing.bin")), "");
    EXPECT_EQ(MD5OfFile(""), "");
    EXPECT_EQ(MD5OfFile(dir), "");

    QFile empty(QDir(dir).filePath("empty.bin"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(MD5OfFile(empty.fileName()), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(HttpDigest, AccountSignParam)
{
    const QString p = AccountSignParam("12345");
    ASSERT_EQ(p.size(), 4 + 4 + 32 + 4);
    EXPECT_TRUE(p.startsWith("sip=0001"));
    EXPECT_TRUE(p.endsWith("2345"));
    const QString digest = p.mid(8, 32);
    EXPECT_EQ(digest, digest.toUpper());
    EXPECT_NE(digest, MD5OfText("12345")); // the suffix is part of it
    EXPECT_EQ(AccountSignParam("12345"), p);
    EXPECT_NE(AccountSignParam("12346").mid(8, 32), digest);

    EXPECT_TRUE(AccountSignParam("123456789").startsWith("sip=1234"));
    EXPECT_TRUE(AccountSignParam("123456789").endsWith("6789"));
    for (const char *bad : {"", "abc", "12a", "-5", " 12", "99999999999"})
        EXPECT_EQ(AccountSignParam(bad), "") << bad;
}

} // namespace
