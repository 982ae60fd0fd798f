#pragma once
// The layer's lock: recursive, and priority-inheriting. A render thread runs
// at real-time priority (render_priority.h) and still takes the layer lock
// once per block; when an ordinary thread (the UI, the sync thread) holds it
// at that moment, the kernel lends the holder the render thread's priority
// until it lets go, so a busy machine cannot keep the holder, and with it
// the block, waiting behind other work. Without that a compile or a browser
// at normal priority preempts the holder and the block comes late.
//
// Where the system cannot give the lock that protocol, it is a plain
// recursive lock; nothing else changes.
//
// Meets the standard's Lockable requirements, so std::lock_guard,
// std::unique_lock and std::condition_variable_any take it.

#include <pthread.h>

namespace audio {

class LayerMutex {
public:
    LayerMutex();
    ~LayerMutex();
    LayerMutex(const LayerMutex &) = delete;
    LayerMutex &operator=(const LayerMutex &) = delete;

    void lock();
    void unlock();
    bool try_lock();

    // Whether the holder inherits a waiting thread's priority.
    bool inheritsPriority() const { return inherits_; }

private:
    pthread_mutex_t mutex_;
    bool inherits_ = false;
};

} // namespace audio
