#pragma once
// What one thread writes and others read without a lock: a sequence count
// that is odd while a write is under way. A reader copies what it needs and
// keeps the copy only when the count was even and unchanged around it, so it
// never sees half of one write and half of another; the writer never waits
// and allocates nothing. Writes must not overlap (one writer at a time).
// What is written under the count is atomics stored with kWrite and loaded
// with kRead: a reader that sees any of a write's stores then sees the
// count that write made odd, so no fence is needed (the thread sanitizer
// does not follow fences).

#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace audio {

class SeqCount {
public:
    static constexpr std::memory_order kWrite = std::memory_order_release;
    static constexpr std::memory_order kRead = std::memory_order_acquire;

    // Writer.
    void beginWrite() { seq_.store(seq_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    void endWrite() { seq_.store(seq_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Reader: `read` copies what it needs (loads with kRead); it runs again
    // until no write overlapped it.
    template <typename Read> void read(Read &&read) const
    {
        for (;;) {
            const quint64 before = seq_.load(std::memory_order_acquire);
            if (before & 1)
                continue;
            read();
            if (seq_.load(std::memory_order_relaxed) == before)
                return;
        }
    }

private:
    std::atomic<quint64> seq_{0};
};

// A small value written whole by one thread and read whole by others.
template <typename T> class SeqSnapshot {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    SeqSnapshot() { store(T{}); }

    void store(const T &value)
    {
        Words w{};
        std::memcpy(w.data(), static_cast<const void *>(&value), sizeof(T));
        count_.beginWrite();
        for (size_t i = 0; i < kWords; ++i)
            words_[i].store(w[i], SeqCount::kWrite);
        count_.endWrite();
    }

    T load() const
    {
        Words w{};
        count_.read([&] {
            for (size_t i = 0; i < kWords; ++i)
                w[i] = words_[i].load(SeqCount::kRead);
        });
        T value{};
        std::memcpy(static_cast<void *>(&value), w.data(), sizeof(T));
        return value;
    }

private:
    static constexpr size_t kWords = (sizeof(T) + sizeof(quint64) - 1) / sizeof(quint64);
    using Words = std::array<quint64, kWords>;
    SeqCount count_;
    std::array<std::atomic<quint64>, kWords> words_{};
};

} // namespace audio
