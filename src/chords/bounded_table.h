#pragma once
// A fixed table of N entries whose every write is checked: a write past the
// last entry is dropped, a read past it gives the empty entry. The lyric
// lines and the chord table are kept in tables of this kind.
//
// A table costs only what is written to it: its entries are made at the
// first write (or the first begin()), and it knows how far it was written,
// so clear() puts back only the entries written since. A song with a few
// dozen lines costs a few dozen writes, not a pass over the table's
// thousands of entries, and a table never written costs nothing.
//
// Thread: whoever owns the table (the UI thread for the song's tables);
// begin() makes the entries of a table that has none yet.

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

template <typename T, int N> class BoundedTable {
public:
    static constexpr int kSize = N;

    // Every entry is T().
    BoundedTable() = default;
    // Every entry is `empty`.
    explicit BoundedTable(T empty) : empty_(std::move(empty)), fillEmpty_(true) {}

    // Copies hold their own entries; a table moved from is left empty, never
    // without entries.
    BoundedTable(const BoundedTable &other)
        : empty_(other.empty_), fillEmpty_(other.fillEmpty_), written_(other.written_)
    {
        if (other.items_)
            items_ = std::make_unique<Items>(*other.items_);
    }
    BoundedTable &operator=(const BoundedTable &other)
    {
        if (this != &other) {
            empty_ = other.empty_;
            fillEmpty_ = other.fillEmpty_;
            if (!other.items_)
                items_.reset();
            else if (items_)
                *items_ = *other.items_;
            else
                items_ = std::make_unique<Items>(*other.items_);
            written_ = other.written_;
        }
        return *this;
    }
    BoundedTable(BoundedTable &&other) : empty_(other.empty_), fillEmpty_(other.fillEmpty_) { swap(other); }
    BoundedTable &operator=(BoundedTable &&other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(BoundedTable &other) noexcept
    {
        std::swap(empty_, other.empty_);
        std::swap(fillEmpty_, other.fillEmpty_);
        std::swap(items_, other.items_);
        std::swap(written_, other.written_);
    }

    static bool inRange(int index) { return index >= 0 && index < N; }

    const T &operator[](int index) const
    {
        return inRange(index) && index < written_ ? (*items_)[static_cast<size_t>(index)] : empty_;
    }
    const T &at(int index) const { return (*this)[index]; }

    // False (and nothing written) when the index lies outside the table.
    bool set(int index, T value)
    {
        if (!inRange(index))
            return false;
        entries()[static_cast<size_t>(index)] = std::move(value);
        written_ = std::max(written_, index + 1);
        return true;
    }

    // Calls fn on the entry in place; false outside the table.
    template <typename Fn> bool update(int index, Fn fn)
    {
        if (!inRange(index))
            return false;
        Items &items = entries();
        written_ = std::max(written_, index + 1);
        fn(items[static_cast<size_t>(index)]);
        return true;
    }

    // Every entry becomes the empty entry.
    void clear()
    {
        if (items_)
            std::fill_n(items_->begin(), written_, empty_);
        written_ = 0;
    }
    const T &emptyEntry() const { return empty_; }
    const T *begin() const { return entries().data(); }
    const T *end() const { return entries().data() + N; }

private:
    using Items = std::array<T, N>;

    Items &entries() const
    {
        if (!items_) {
            items_ = std::make_unique<Items>();
            if (fillEmpty_)
                items_->fill(empty_);
        }
        return *items_;
    }

    T empty_;
    // The entries are made as T() and must then be set to empty_.
    bool fillEmpty_ = false;
    // Made at the first write; every entry is the empty entry until then.
    mutable std::unique_ptr<Items> items_;
    // One past the highest entry written since the table was made or
    // cleared: every entry from there on is the empty entry.
    int written_ = 0;
};
