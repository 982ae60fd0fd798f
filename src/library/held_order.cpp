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
    return c >= 0xE000 ? static_cast<char16_t>(c - 0x800) : static_cast<char16_t>(c + 0x2000);
}

int compareText(const QString &a, const QString &b)
{
    // NULL sorts before every text, the empty one included.
    if (a.isNull() != b.isNull())
        return a.isNull() ? -1 : 1;
    if (a.isNull())
        return 0;
    const qsizetype n = std::min(a.size(), b.size());
    const auto *pa = reinterpret_cast<const char16_t *>(a.constData());
    const auto *pb = reinterpret_cast<const char16_t *>(b.constData());
    const auto [ma, mb] = std::mismatch(pa, pa + n, pb);
    if (ma != pa + n)
        return codePointRank(*ma) < codePointRank(*mb) ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool IsHeldOrder(const QString &order)
{
    return heldTerms(order).has_value();
}

bool SortByHeldOrder(const QString &order, TListSongs &songs)
{
    const std::optional<std::vector<Term>> terms = heldTerms(order);
    if (!terms)
        return false;
    const TListSongs &rows = songs;
    // Each text key upper-cased once per song, not once per comparison.
    std::vector<std::vector<QString>> upper(terms->size());
    for (size_t t = 0; t < terms->size(); ++t) {
        const Column c = (*terms)[t].column;
        if (!isText(c))
            continue;
        upper[t].reserve(static_cast<size_t>(songs.size()));
        for (const TVonliraListSong &s : rows) {
            const QString &text = textOf(s, c);
            upper[t].push_back(text.isNull() ? QString() : text.toUpper());
        }
    }
    auto compareTerm = [&](size_t t, qsizetype a, qsizetype b) {
        const Term &term = (*terms)[t];
        int r = 0;
        if (isText(term.column))
            r = compareText(upper[t][static_cast<size_t>(a)], upper[t][static_cast<size_t>(b)]);
        else {
            const qint32 x = term.column == Column::Id ? rows[a].ID : rows[a].SonglistId;
            const qint32 y = term.column == Column::Id ? rows[b].ID : rows[b].SonglistId;
            r = x < y ? -1 : (x > y ? 1 : 0);
        }
        return term.descending ? -r : r;
    };
    std::vector<qsizetype> perm(static_cast<size_t>(songs.size()));
    std::iota(perm.begin(), perm.end(), qsizetype(0));
    std::sort(perm.begin(), perm.end(), [&](qsizetype a, qsizetype b) {
        for (size_t t = 0; t < terms->size(); ++t)
            if (const int r = compareTerm(t, a, b))
                return r < 0;
        return rows[a].ID < rows[b].ID;
    });
    TListSongs ordered;
    ordered.reserve(songs.size());
    for (qsizetype i : perm)
        ordered.append(std::move(songs[i]));
    songs = std::move(ordered);
    return true;
}
