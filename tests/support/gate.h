#pragma once
// A flag one thread raises and others wait for: holds a worker at a chosen
// point until the test lets it go, without waiting on the clock.

#include <condition_variable>
#include <mutex>

namespace testenv {

class Gate {
public:
    void open()
    {
        {
            const std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

} // namespace testenv
