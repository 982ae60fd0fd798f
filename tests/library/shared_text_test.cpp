#include "library/shared_text.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The texts a library holds, and the odd ones a hand-edited database may.
const std::vector<QByteArray> &sampleTexts()
{
    static const std::vector<QByteArray> texts{
        QByteArray(),   // NULL column
        QByteArray(""), // empty, not NULL
        "Plain ASCII title",
        "Éléonore à la plage",                           // Latin-1 letters
        "Straße \xc3\xbf",                               // ß and ÿ
        "\xe5\xa4\x9c\xe3\x81\xae\xe6\xad\x8c",          // CJK
        "Smile \xf0\x9f\x98\x80 twice \xf0\x9f\x98\x80", // outside the BMP
        "\xef\xbb\xbf"
        "BOM first",                         // a leading byte-order mark
        "bad \xff byte and cut \xe2\x82",    // invalid and truncated sequences
        "\xd0\x9f\xd1\x80\xd0\xb8 \xc3\x9f", // two-byte sequences
        "cut two \xc3",                      // a two-byte sequence cut short
        "\xc3\x41 \xc0\xaf",                 // bad continuation, overlong
        QByteArray("nul\0inside", 10),
        QByteArray(200, 'x'), // longer than a quarter block
    };
    return texts;
}

QByteArrayView view(const QByteArray &b)
{
    return b.isNull() ? QByteArrayView() : QByteArrayView(b.constData(), b.size());
}

} // namespace

TEST(SharedTextBlocks, DecodesAsQStringDoes)
{
    // A small block so that the texts spread over several blocks.
    SharedTextBlocks blocks(128);
    std::vector<QString> made;
    for (int round = 0; round < 20; ++round)
        for (const QByteArray &b : sampleTexts())
            made.push_back(blocks.fromUtf8(view(b)));
    size_t i = 0;
    for (int round = 0; round < 20; ++round)
        for (const QByteArray &b : sampleTexts()) {
            const QString expected = b.isNull() ? QString() : QString::fromUtf8(b);
            const QString &s = made[i++];
            SCOPED_TRACE(b.toHex().toStdString());
            EXPECT_EQ(s, expected);
            EXPECT_EQ(s.size(), expected.size());
            EXPECT_EQ(s.isNull(), expected.isNull());
            // Terminated in place, as code handing utf16() to C expects.
            if (!s.isNull()) {
                EXPECT_EQ(s.utf16()[s.size()], 0);
            }
        }
}

TEST(SharedTextBlocks, StringsOutliveTheBlocksAndDetachOnChange)
{
    QString a, b, c;
    {
        SharedTextBlocks blocks;
        a = blocks.fromUtf8("first");
        b = blocks.fromUtf8("second");
        c = blocks.fromUtf8("third");
    }
    // Changing one text leaves its neighbours in the block alone.
    a += QStringLiteral(" and more text than the gap to the next");
    b[0] = QLatin1Char('S');
    EXPECT_EQ(a, "first and more text than the gap to the next");
    EXPECT_EQ(b, "Second");
    EXPECT_EQ(c, "third");
    // The last string left in its block owns it, and may grow in it.
    a.clear();
    b.clear();
    c.append(QString(1000, QLatin1Char('!')));
    EXPECT_EQ(c.size(), 1005);
    EXPECT_TRUE(c.startsWith("third!!!"));
    const QString copy = c;
    c.chop(1000);
    EXPECT_EQ(c, "third");
    EXPECT_EQ(copy.size(), 1005);
}
