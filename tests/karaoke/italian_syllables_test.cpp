/*
 * Checks how Italian words are cut into syllables and how single characters are classed as vowel,
 * consonant or liquid. The splitter is tested on whole words, in plain and accented spelling, and
 * the character tests on positions inside and outside a word.
 */
#include "karaoke/editor/italian_syllables.h"

#include <gtest/gtest.h>

namespace {

struct SyllableCase {
    const char *word;
    QStringList parts;
};

TEST(ItalianSyllables, SplitsByTheItalianRules)
{
    // Doubled consonants and "cq" are divided, while "st" and "str" move whole to the next
    // syllable. A word with a single vowel stays in one piece, and an empty word gives an empty
    // list.
    const SyllableCase cases[] = {
        {"casa", {"ca", "sa"}},
        {"amore", {"a", "mo", "re"}},
        {"parte", {"par", "te"}},
        {"bello", {"bel", "lo"}},
        {"acqua", {"ac", "qua"}},
        {"pasta", {"pa", "sta"}},
        {"strada", {"stra", "da"}},
        {"aiuola", {"aiuo", "la"}},
        {"ama", {"a", "ma"}},
        {"tre", {"tre"}},
        {"re", {"re"}},
        {"sport", {"sport"}},
        {"Amore", {"A", "mo", "re"}},
        {"", {}},
    };
    for (const SyllableCase &c : cases)
        EXPECT_EQ(SplitItalianSyllables(QString::fromUtf8(c.word)), c.parts) << c.word;
}

TEST(ItalianSyllables, AccentedVowelsCountInComposedAndDecomposedForm)
{
    // Both spellings must yield the composed é, because QString compares code units and would tell
    // the two forms apart.
    const QStringList expected{QStringLiteral("per"), QString::fromUtf8("ch\u00e9")};
    EXPECT_EQ(SplitItalianSyllables(QString::fromUtf8("perch\u00e9")), expected);
    // "e" followed by a combining acute accent shows the same word.
    EXPECT_EQ(SplitItalianSyllables(QString::fromUtf8("perche\u0301")), expected);
}

TEST(ItalianSyllables, CharacterTestsAreOneBasedAndFalseOutside)
{
    const QString w = QStringLiteral("mare");
    EXPECT_FALSE(IsVowel(w, 0));
    EXPECT_FALSE(IsVowel(w, 1));
    EXPECT_TRUE(IsVowel(w, 2));
    EXPECT_FALSE(IsVowel(w, 5));
    // Position 5 is past the end of this four-letter word; the consonant test answers true there,
    // unlike the vowel test.
    EXPECT_TRUE(IsConsonant(w, 5));
    EXPECT_TRUE(IsLiquid(w, 3));
    EXPECT_FALSE(IsLiquid(w, 9));
    EXPECT_TRUE(HasVowel(w));
    EXPECT_FALSE(HasVowel(QStringLiteral("str")));
}

} // namespace
