#pragma once
// A fixed table of N entries whose every write is checked: a write past the
// last entry is dropped, a read past it gives the empty entry. The lyric
// lines and the chord table are kept in tables of this kind.
//
// Thread: whoever owns the table (the UI thread for the song's tables).

#include <array>
#include <memory>
#include <utility>

template <typename T, int N> class BoundedTable {
public:
    static constexpr int kSize = N;

    explicit BoundedTable(T empty = T()) : empty_(std::move(empty)), items_(std::make_unique<Items>())
    {
        items_->fill(empty_);
    }

    // Copies hold their own entries; a table moved from is left empty, never
    // without entries.
    BoundedTable(const BoundedTable &other)
        : empty_(other.empty_), items_(std::make_unique<Items>(*other.items_))
    {
    }
    BoundedTable &operator=(const BoundedTable &other)
    {
        if (this != &other) {
            empty_ = other.empty_;
            *items_ = *other.items_;
        }
        return *this;
    }
    BoundedTable(BoundedTable &&other) : BoundedTable(other.empty_) { swap(other); }
    BoundedTable &operator=(BoundedTable &&other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(BoundedTable &other) noexcept
    {
        std::swap(empty_, other.empty_);
        std::swap(items_, other.items_);
    }

    static bool inRange(int index) { return index >= 0 && index < N; }

    const T &operator[](int index) const
    {
        return inRange(index) ? (*items_)[static_cast<size_t>(index)] : empty_;
    }
    const T &at(int index) const { return (*this)[index]; }

    // False (and nothing written) when the index lies outside the table.
    bool set(int index, T value)
    {
        if (!inRange(index))
            return false;
        (*items_)[static_cast<size_t>(index)] = std::move(value);
        return true;
    }

    // Calls fn on the entry in place; false outside the table.
    template <typename Fn> bool update(int index, Fn fn)
    {
        if (!inRange(index))
            return false;
        fn((*items_)[static_cast<size_t>(index)]);
        return true;
    }

    void clear() { items_->fill(empty_); }
    const T &emptyEntry() const { return empty_; }
    const T *begin() const { return items_->data(); }
    const T *end() const { return items_->data() + N; }

private:
    using Items = std::array<T, N>;
    T empty_;
    std::unique_ptr<Items> items_;
};
