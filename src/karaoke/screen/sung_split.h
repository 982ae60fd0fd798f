#pragma once
// Where the sung part of a lyric line ends: a character offset that always
// lies on a grapheme boundary, so the split never cuts a base letter from its
// accent, a surrogate pair or an emoji sequence.
//
// Thread: any (pure functions).

#include <QString>

// The nearest grapheme boundary of `text` at or before `count` (clamped to
// 0..length): a character counts as sung only once all of it is sung.
int SnapToGraphemeBoundary(const QString &text, int count);

// Characters of `line` covered by its sung part `sung` (line breaks in `sung`
// are not counted), snapped to a grapheme boundary of `line`.
int SungCharCount(const QString &line, const QString &sung);
