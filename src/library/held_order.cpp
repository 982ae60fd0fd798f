/*
 * Sorts loaded songs in memory by the text of an SQL order, placing NULL and text as SQLite does
 * by default. heldTerms parses the order and refuses it whole if one term is unknown, which leaves
 * the list untouched. Otherwise UpperKeys prepares the text keys, a list of positions is sorted
 * against them, and the songs are then moved into that order.
 */
#include "library/held_order.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

enum class Column { Title, Singer, Author, Filename, Id, SonglistId };

struct Term {
    Column column;
    bool descending;
};

bool isText(Column c)
{
    return c == Column::Title || c == Column::Singer || c == Column::Author || c == Column::Filename;
}

std::optional<Column> heldColumn(QStringView expr)
{
    static const std::pair<const char16_t *, Column> kHeld[] = {
        {u"UPPER(TITLE)", Column::Title},
        {u"UPPER(SINGER)", Column::Singer},
        {u"UPPER(AUTHOR)", Column::Author},
        {u"UPPER(FILENAME)", Column::Filename},
        {u"ID", Column::Id},
        {u"ID_SONGLIST", Column::SonglistId},
    };
    // The match is exact, including letter case and inner spaces, so "TITLE" without UPPER is not
    // accepted.
    for (const auto &[name, column] : kHeld)
        if (expr == QStringView(name))
            return column;
    return std::nullopt;
}

// "TERM DIR, TERM DIR, ..." as SortOrderText writes it; nothing when a term
// is not one the rows hold.
std::optional<std::vector<Term>> heldTerms(const QString &order)
{
    std::vector<Term> terms;
    for (QStringView part : QStringView(order).split(u',')) {
        part = part.trimmed();
        // The last space parts the direction from the term: "UPPER(TITLE) DESC" gives
        // "UPPER(TITLE)" and "DESC". A term without a direction is refused, not taken as
        // ascending, and so is the empty part after a trailing comma.
        const qsizetype space = part.lastIndexOf(u' ');
        if (space < 0)
            return std::nullopt;
        const QStringView dir = part.sliced(space + 1);
        if (dir != u"ASC" && dir != u"DESC")
            return std::nullopt;
        const std::optional<Column> column = heldColumn(part.first(space).trimmed());
        if (!column)
            return std::nullopt;
        terms.push_back({*column, dir == u"DESC"});
    }
    if (terms.empty())
        return std::nullopt;
    return terms;
}

const QString &textOf(const TVonliraListSong &s, Column c)
{
    switch (c) {
    case Column::Title:
        return s.Title;
    case Column::Singer:
        return s.Singer;
    case Column::Author:
        return s.Author;
    // Stands for Filename; callers check isText first, so the number columns do not get here.
    default:
        return s.Filename;
    }
}

// UTF-16 units in code point order: surrogates (the code points above
// U+FFFF) after U+E000..U+FFFF, as UTF-8 bytes compare.
inline char16_t codePointRank(char16_t c)
{
    if (c < 0xD800)
        return c;
    // Swaps the two ranges without overlap: E000..FFFF moves to D800..F7FF, and D800..DFFF to
    // F800..FFFF. U+FF5E ranks F75E, below the surrogate D83D at F83D, although its plain unit is
    // the larger.
    return c >= 0xE000 ? static_cast<char16_t>(c - 0x800) : static_cast<char16_t>(c + 0x2000);
}

// The upper-cased texts of one text column, one after another in one
// buffer: no allocation per song.
class UpperKeys {
public:
    explicit UpperKeys(qsizetype songs) { spans_.reserve(static_cast<size_t>(songs)); }

    void add(const QString &text)
    {
        if (text.isNull()) {
            // Length -1 keeps NULL apart from an empty text, which has length 0.
            spans_.push_back({0, -1});
            return;
        }
        const auto start = static_cast<qsizetype>(chars_.size());
        if (!addLatin1Upper(text)) {
            // Removes what the fast path wrote before it gave up. "Straße" leaves STRA behind,
            // which is cut off before the full mapping appends STRASSE.
            chars_.resize(static_cast<size_t>(start));
            const QString upper = text.toUpper();
            chars_.insert(chars_.end(), upper.utf16(), upper.utf16() + upper.size());
        }
        spans_.push_back({start, static_cast<qsizetype>(chars_.size()) - start});
    }

    // NULL before every text, the empty one included; texts in code point
    // order.
    int compare(size_t a, size_t b) const
    {
        const Span &x = spans_[a];
        const Span &y = spans_[b];
        if (x.length < 0 || y.length < 0)
            return x.length < 0 ? (y.length < 0 ? 0 : -1) : 1;
        const qsizetype n = std::min(x.length, y.length);
        const char16_t *pa = chars_.data() + x.start;
        const char16_t *pb = chars_.data() + y.start;
        const auto [ma, mb] = std::mismatch(pa, pa + n, pb);
        if (ma != pa + n)
            return codePointRank(*ma) < codePointRank(*mb) ? -1 : 1;
        // Equal over the shorter length, so the shorter text comes first: "ABBA" before "ABBA
        // GOLD".
        return x.length == y.length ? 0 : (x.length < y.length ? -1 : 1);
    }

private:
    struct Span {
        // An offset, not a pointer, because the buffer may move as it grows.
        qsizetype start;
        qsizetype length; // -1: NULL
    };

    // The upper case of a text of Latin-1 characters, as Qt maps them; false
    // at ß, ÿ, µ or any character above Latin-1, whose capitals lie
    // elsewhere or are longer.
    bool addLatin1Upper(const QString &text)
    {
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c < 0x80) {
                chars_.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c);
            } else if (c < 0x100 && c != 0xDF && c != 0xFF && c != 0xB5) {
                // Small letters from E0 on lie 20 hex above their capitals: é E9 becomes É C9. The
                // division sign F7 is left alone, or it would turn into the multiplication sign
                // D7.
                chars_.push_back(c >= 0xE0 && c != 0xF7 ? static_cast<char16_t>(c - 0x20) : c);
            } else {
                return false;
            }
        }
        return true;
    }

    std::vector<char16_t> chars_;
    std::vector<Span> spans_;
};

} // namespace

bool IsHeldOrder(const QString &order)
{
    // Uses the same parser as the sort, so an order accepted here is accepted there.
    return heldTerms(order).has_value();
}

bool SortByHeldOrder(const QString &order, TListSongs &songs)
{
    const std::optional<std::vector<Term>> terms = heldTerms(order);
    if (!terms)
        return false;
    const TListSongs &rows = songs;
    // Each text key upper-cased once per song, not once per comparison.
    std::vector<UpperKeys> upper;
    upper.reserve(terms->size());
    for (const Term &term : *terms) {
        // A number column gets an empty entry too, so that upper[t] belongs to term t.
        upper.emplace_back(isText(term.column) ? songs.size() : 0);
        if (isText(term.column))
            for (const TVonliraListSong &s : rows)
                upper.back().add(textOf(s, term.column));
    }
    auto compareTerm = [&](size_t t, qsizetype a, qsizetype b) {
        const Term &term = (*terms)[t];
        int r = 0;
        if (isText(term.column)) {
            r = upper[t].compare(static_cast<size_t>(a), static_cast<size_t>(b));
        } else {
            const qint32 x = term.column == Column::Id ? rows[a].ID : rows[a].SonglistId;
            const qint32 y = term.column == Column::Id ? rows[b].ID : rows[b].SonglistId;
            // Compared rather than subtracted, since the difference of two distant identifiers
            // could overflow.
            r = x < y ? -1 : (x > y ? 1 : 0);
        }
        // Reversing the sign also moves NULL from the front to the end.
        return term.descending ? -r : r;
    };
    // Positions are sorted instead of songs because the prepared keys are found by a song's
    // original position.
    std::vector<qsizetype> perm(static_cast<size_t>(songs.size()));
    std::iota(perm.begin(), perm.end(), qsizetype(0));
    std::sort(perm.begin(), perm.end(), [&](qsizetype a, qsizetype b) {
        for (size_t t = 0; t < terms->size(); ++t)
            if (const int r = compareTerm(t, a, b))
                return r < 0;
        // Ties go by ascending ID whatever the direction of the terms. std::sort does not keep the
        // order of equal elements, so without this the result could vary.
        return rows[a].ID < rows[b].ID;
    });
    TListSongs ordered;
    ordered.reserve(songs.size());
    // Each position occurs once, so no song is read after it was moved from.
    for (qsizetype i : perm)
        ordered.append(std::move(songs[i]));
    songs = std::move(ordered);
    return true;
}
