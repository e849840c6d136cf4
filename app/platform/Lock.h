#pragma once

#include <mutex>

// Mutual exclusion that the owning thread may enter again, so that a guarded
// operation may call another guarded operation of the same object.
// Usable with std::lock_guard and std::scoped_lock.
class CLock {
public:
    CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};
