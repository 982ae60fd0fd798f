#pragma once
// A bounded multi-producer, single-consumer queue whose push neither locks
// nor allocates, so a render thread may use it. Each slot's sequence number
// tells whose turn it is: a producer claims the head when the slot's number
// equals it, the consumer reads the tail when the number is one past it.
// A full queue refuses the push; the caller decides what the loss means.
//
// Threads: push() from any thread; pop() from one consumer at a time.

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <memory>

template <typename T, size_t Size> class BoundedQueue {
public:
    BoundedQueue() : slots_(new Slot[Size])
    {
        for (size_t i = 0; i < Size; ++i)
            slots_[i].seq.store(i, std::memory_order_relaxed);
    }

    bool push(const T &value)
    {
        size_t pos = head_.load(std::memory_order_relaxed);
        for (;;) {
            Slot &slot = slots_[pos % Size];
            const size_t seq = slot.seq.load(std::memory_order_acquire);
            const qint64 diff = static_cast<qint64>(seq) - static_cast<qint64>(pos);
            if (diff == 0) {
                if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    slot.value = value;
                    slot.seq.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = head_.load(std::memory_order_relaxed);
            }
        }
    }

    bool pop(T &value)
    {
        Slot &slot = slots_[tail_ % Size];
        const size_t seq = slot.seq.load(std::memory_order_acquire);
        if (static_cast<qint64>(seq) - static_cast<qint64>(tail_ + 1) < 0)
            return false;
        value = slot.value;
        slot.seq.store(tail_ + Size, std::memory_order_release);
        ++tail_;
        return true;
    }

private:
    struct Slot {
        std::atomic<size_t> seq{0};
        T value{};
    };
    std::unique_ptr<Slot[]> slots_;
    std::atomic<size_t> head_{0};
    size_t tail_ = 0;
};
