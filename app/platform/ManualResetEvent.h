#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An event that stays signalled from Set until Reset; it can be tested
// without waiting. Created unsignalled.
class CManualResetEvent {
public:
    CManualResetEvent() = default;
    CManualResetEvent(const CManualResetEvent&) = delete;
    CManualResetEvent& operator=(const CManualResetEvent&) = delete;

    void Set()
    {
        // Notified under the lock: a waiter may destroy the event as soon as
        // it sees it signalled.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
        m_changed.notify_all();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = false;
    }

    bool IsSet() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_signalled;
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_signalled; });
    }

    // True when the event was signalled within the timeout.
    bool WaitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_signalled; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled = false;
};
