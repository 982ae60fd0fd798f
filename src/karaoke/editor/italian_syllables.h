#pragma once
// Italian hyphenation for the karaoke editor's automatic syllable cutting: a
// single consonant between vowels starts the next syllable; a consonant
// cluster starts the next syllable unless its first consonant is l, m, n or
// r, is doubled, or is the c of "cq"; vowels are never separated; a final
// consonant group never stands alone.
//
// The word is NFC-normalised first, so an accented vowel typed as a letter
// plus a combining accent counts as the one vowel it shows. The syllables are
// returned in NFC.
//
// Thread: any; no shared state.

#include <QString>
#include <QStringList>

// True for A E I O U Y, their lower case and À È É Ì Ò Ù à è é ì ò ù at the
// 1-based index; false outside 1..length.
bool IsVowel(const QString &text, int index);
// Not IsVowel (so also true outside the text).
bool IsConsonant(const QString &text, int index);
// L M N R l m n r at the 1-based index; false outside 1..length.
bool IsLiquid(const QString &text, int index);
bool HasVowel(const QString &text);

// The syllables of the word in order; empty for an empty word.
QStringList SplitItalianSyllables(const QString &word);
