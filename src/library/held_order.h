#pragma once
// A list's ORDER BY text (as SortOrderText writes it) applied to rows already
// in memory, so a load sorts a list without asking the database to sort and
// look up its rows again. It gives the database's order exactly: text
// columns compare their Unicode upper case (the connection's UPPER) in code
// point order (SQLite's BINARY on UTF-8), NULL before any text ascending and
// after it descending, and songs that compare equal stay in id order, as the
// database's sort keeps them.

#include "library/song_cache.h"

#include <QString>

// True when SortByHeldOrder can apply `order`.
bool IsHeldOrder(const QString &order);

// Sorts `songs` by `order` with ties in id order. False, leaving `songs` as
// they were, when the order names a column the rows do not hold (PROG,
// TRANSPOSE, MIME, ...) or is not in SortOrderText's form.
bool SortByHeldOrder(const QString &order, TListSongs &songs);
