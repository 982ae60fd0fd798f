// The catalogue list and the local search's ranking.

#include "online/videos/ytb_catalogue.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(VideoCatalogue, ParsesLinesAndSkipsTheRest)
{
    const QByteArray list = "\xef\xbb\xbf"
                            "abc123,Volare, Domenico Modugno,extra\r\n"
                            "\r\n"
                            "no comma here\n"
                            "   \n"
                            "def_4-5,Caff\xc3\xa8 Nero\n"
                            "bad code!,Not shown\n"
                            "ghi?start=30,Late start\n"
                            ",No code\n"
                            "jkl,";
    const QList<yType> e = ParseYtbCatalogue(list);
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[0].id, "abc123");
    EXPECT_EQ(e[0].title, "Volare");
    EXPECT_EQ(e[0].desc, "(internal searched)");
    EXPECT_EQ(e[1].id, "def_4-5");
    EXPECT_EQ(e[1].title, QString::fromUtf8("Caff\xc3\xa8 Nero"));
    EXPECT_EQ(e[2].id, "ghi?start=30");
    EXPECT_EQ(e[3].id, "jkl");
    EXPECT_EQ(e[3].title, "");

    // Windows-1252 bytes are still read.
    EXPECT_EQ(ParseYtbCatalogue("a1,Caff\xe8\n").value(0).title, QString::fromUtf8("Caff\xc3\xa8"));
    EXPECT_TRUE(ParseYtbCatalogue("").isEmpty());
}

TEST(VideoCatalogue, ReadsTheFile)
{
    const QString dir = testenv::emptyHomeFolder("catalogue");
    const QString path = QDir(dir).filePath("ytbcat.ctg");
    bool ok = true;
    EXPECT_TRUE(ReadYtbCatalogueFile(path, &ok).isEmpty());
    EXPECT_FALSE(ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a1,One\nb2,Two\n");
    f.close();
    EXPECT_EQ(ReadYtbCatalogueFile(path, &ok).size(), 2);
    EXPECT_TRUE(ok);
}

TEST(VideoCatalogue, Ranking)
{
    const QStringList titles = {
        QStringLiteral("Nel blu dipinto di blu - Modugno"), // 0
        QStringLiteral("Volare (Gipsy Kings)"),             // 1
        QString::fromUtf8("Perch\xc3\xa9 Volare Modugno"),  // 2
        QStringLiteral("Volare live Modugno Domenico"),     // 3
        QStringLiteral("L'amore Volare"),                   // 4
        QStringLiteral("MODUGNO VOLARE DOMENICO CANTA"),    // 5
    };
    struct Case {
        const char *query;
        QList<int> expected;
    };
    const Case cases[] = {
        // One word: every title that holds it, in catalogue order.
        {"volare", {1, 2, 3, 4, 5}},
        // Case and accents do not matter.
        {"PERCHE", {2}},
        {"Perch\xc3\xa9", {2}},
        // Two words must both be there.
        {"volare modugno", {2, 3, 5}},
        // Three words: all three first, then two of three.
        {"volare modugno domenico", {3, 5, 2}},
        // Short words do not count: nothing local.
        {"la", {}},
        {"di la", {}},
        // Four or more words: at least three found.
        {"volare modugno domenico canta", {3, 5}},
        // Words are folded like the titles: the apostrophe goes.
        {"l'amore", {4}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RankYtbTitles(titles, QString::fromUtf8(c.query)), c.expected) << c.query;
}

TEST(VideoCatalogue, RecordsAtMost255Matches)
{
    QStringList titles;
    for (int i = 0; i < 400; ++i)
        titles << QStringLiteral("Song volare %1").arg(i);
    const QList<int> r = RankYtbTitles(titles, "volare");
    ASSERT_EQ(r.size(), kYtbMaxMatches);
    EXPECT_EQ(r.first(), 0);
    EXPECT_EQ(r.last(), 254);
}

} // namespace
