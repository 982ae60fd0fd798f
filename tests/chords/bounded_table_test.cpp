// The fixed tables of lyric lines and chords: entries made at the first
// write, clear() putting back only what was written, copies and moves.

#include "chords/bounded_table.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Entry {
    int pos = 0;
    QString text;
    bool operator==(const Entry &) const = default;
};

using Table = BoundedTable<Entry, 64>;
const Entry kEmpty{-1, QString()};

// Every entry as operator[] and as begin()..end() give it.
std::vector<Entry> entries(const Table &t)
{
    std::vector<Entry> out;
    for (int i = 0; i < Table::kSize; ++i)
        out.push_back(t[i]);
    EXPECT_EQ(std::vector<Entry>(t.begin(), t.end()), out);
    return out;
}

std::vector<Entry> emptyEntries(const Entry &empty = kEmpty)
{
    return std::vector<Entry>(Table::kSize, empty);
}

TEST(BoundedTable, EveryEntryIsTheEmptyOneUntilWrittenAndAfterClear)
{
    EXPECT_EQ(entries(Table()), emptyEntries(Entry()));
    Table t(kEmpty);
    EXPECT_EQ(entries(t), emptyEntries());

    // Writes by set and by update, the highest at the last entry; writes
    // outside the table are dropped.
    std::vector<Entry> expected = emptyEntries();
    ASSERT_TRUE(t.set(3, {3, "three"}));
    ASSERT_TRUE(t.update(63, [](Entry &e) { e.text = "last"; }));
    ASSERT_TRUE(t.set(0, {0, "zero"}));
    EXPECT_FALSE(t.set(64, {64, "out"}));
    EXPECT_FALSE(t.update(-1, [](Entry &e) { e.text = "out"; }));
    expected[3] = {3, "three"};
    expected[63] = {-1, "last"};
    expected[0] = {0, "zero"};
    EXPECT_EQ(entries(t), expected);
    EXPECT_EQ(t[64], kEmpty);
    EXPECT_EQ(t[-1], kEmpty);

    t.clear();
    EXPECT_EQ(entries(t), emptyEntries());
    // A clear after a clear, and writes after it, start from empty entries.
    t.clear();
    ASSERT_TRUE(t.update(5, [](Entry &e) { e.pos += 10; }));
    expected = emptyEntries();
    expected[5] = {9, QString()};
    EXPECT_EQ(entries(t), expected);
}

TEST(BoundedTable, CopiesAndMovesKeepTheirOwnEntries)
{
    Table written(kEmpty);
    written.set(10, {10, "ten"});
    std::vector<Entry> expected = emptyEntries();
    expected[10] = {10, "ten"};

    // A copy is its own table: clearing one leaves the other.
    Table copy(written);
    written.clear();
    EXPECT_EQ(entries(copy), expected);
    EXPECT_EQ(entries(written), emptyEntries());

    // Assigning a table never written over one written.
    Table blank(kEmpty);
    copy = blank;
    EXPECT_EQ(entries(copy), emptyEntries());
    copy.set(2, {2, "two"});
    EXPECT_EQ(entries(blank), emptyEntries());

    // Assigning a written table, then clearing the copy: the entries past
    // the copy's own writes are put back too.
    written.set(40, {40, "forty"});
    Table target(kEmpty);
    target.set(1, {1, "one"});
    target = written;
    target.clear();
    EXPECT_EQ(entries(target), emptyEntries());

    // A table moved from is empty, with its own empty entry.
    Table moved(std::move(written));
    expected = emptyEntries();
    expected[40] = {40, "forty"};
    EXPECT_EQ(entries(moved), expected);
    EXPECT_EQ(entries(written), emptyEntries()); // NOLINT(bugprone-use-after-move)
}

} // namespace
