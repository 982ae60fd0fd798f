/*
 * Cuts a word into syllables in one forward scan and answers vowel and consonant questions about
 * single characters. The scan normalises the word, records the index where each syllable starts,
 * then slices the text between those starts, so the joined parts give the normalised word again.
 * The public character tests take 1-based indexes, while Word and the scan count from 0.
 */
#include "karaoke/editor/italian_syllables.h"

#include <vector>

namespace {

bool isVowelChar(QChar c)
{
    static const QString vowels = QStringLiteral("AEIOUYaeiouy\u00C0\u00C8\u00C9\u00CC\u00D2\u00D9"
                                                 "\u00E0\u00E8\u00E9\u00EC\u00F2\u00F9");
    return vowels.contains(c);
}

bool isLiquidChar(QChar c)
{
    return QStringLiteral("LMNRlmnr").contains(c);
}

// 0-based helpers over the normalised word.
struct Word {
    const QString &w;
    int size() const { return static_cast<int>(w.size()); }
    bool vowel(int i) const { return i >= 0 && i < size() && isVowelChar(w.at(i)); }
    // Also true outside the word and for any character that is not a vowel, such as an apostrophe:
    // "l'amo" gives "l'a" and "mo".
    bool consonant(int i) const { return !vowel(i); }
    bool vowelFrom(int i) const
    {
        for (int j = i; j < size(); ++j)
            if (vowel(j))
                return true;
        return false;
    }
};

} // namespace

bool IsVowel(const QString &text, int index)
{
    return index >= 1 && index <= text.size() && isVowelChar(text.at(index - 1));
}

bool IsConsonant(const QString &text, int index)
{
    return !IsVowel(text, index);
}

bool IsLiquid(const QString &text, int index)
{
    return index >= 1 && index <= text.size() && isLiquidChar(text.at(index - 1));
}

bool HasVowel(const QString &text)
{
    for (QChar c : text)
        if (isVowelChar(c))
            return true;
    return false;
}

QStringList SplitItalianSyllables(const QString &word)
{
    const QString text = word.normalized(QString::NormalizationForm_C);
    const Word w{text};
    const int n = w.size();
    if (n == 0)
        return {};
    if (n <= 2)
        return {text};
    // Three characters split only as vowel, consonant, vowel: "ora" gives "o" and "ra", while
    // "zio" stays whole.
    if (n == 3) {
        if (w.vowel(0) && w.consonant(1) && w.vowel(2))
            return {text.left(1), text.mid(1)};
        return {text};
    }

    // Each pass walks one syllable: its leading consonants, its vowels, and
    // then decides where the next one starts. Every pass moves forward, so
    // the scan ends within n steps.
    std::vector<int> starts{0};
    int p = 0;
    while (p < n) {
        while (p < n && w.consonant(p))
            ++p;
        while (p < n && w.vowel(p))
            ++p;
        if (p >= n)
            break;
        // p: the consonant after the syllable's vowels.
        if (!w.consonant(p + 1) && p + 1 < n) {
            starts.push_back(p); // a single consonant between vowels
            continue;
        }
        // A vowel found from p + 1 on also proves that p + 1 lies inside the word, which text.at(p
        // + 1) below relies on.
        if (!w.vowelFrom(p + 1))
            break; // a final consonant group stays with this syllable
        const QChar first = text.at(p);
        const QChar second = text.at(p + 1);
        // In "canto" p is 2 and the n stays behind, so the next start is 3: "can", "to". In
        // "padre" the d is not kept, so the start is 2: "pa", "dre".
        const bool keepFirst = isLiquidChar(first) || first == second ||
                               ((first == u'c' || first == u'C') && (second == u'q' || second == u'Q'));
        if (keepFirst)
            ++p;
        starts.push_back(p);
    }

    QStringList parts;
    for (size_t i = 0; i < starts.size(); ++i) {
        const int from = starts[i];
        const int to = i + 1 < starts.size() ? starts[i + 1] : n;
        if (to > from)
            parts.append(text.mid(from, to - from));
    }
    // The size test keeps a word without vowels as its single part.
    while (parts.size() >= 2 && !HasVowel(parts.last())) {
        const QString tail = parts.takeLast();
        parts.last() += tail;
    }
    return parts;
}
