#pragma once
// A table of sixteen values, one per MIDI channel (or multitrack track),
// shared between the UI thread and the audio threads: every entry is atomic,
// and an index outside 0-15 reads the table's "outside" value and is never
// written.

#include <array>
#include <atomic>

template <typename T> class ChannelTable {
public:
    static constexpr int kSize = 16;

    explicit ChannelTable(T initial = T{}, T outside = T{}) : outside_(outside) { fill(initial); }
    ChannelTable(const ChannelTable &) = delete;
    ChannelTable &operator=(const ChannelTable &) = delete;

    static bool valid(int i) { return i >= 0 && i < kSize; }
    T operator[](int i) const
    {
        return valid(i) ? v_[static_cast<size_t>(i)].load(std::memory_order_relaxed) : outside_;
    }
    T get(int i) const { return (*this)[i]; }
    void set(int i, T value)
    {
        if (valid(i))
            v_[static_cast<size_t>(i)].store(value, std::memory_order_relaxed);
    }
    void fill(T value)
    {
        for (auto &e : v_)
            e.store(value, std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<T>, kSize> v_;
    T outside_;
};
