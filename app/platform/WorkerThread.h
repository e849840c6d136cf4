#pragma once

#include <functional>
#include <mutex>
#include <thread>

// The record of one worker thread: at most one runs at a time, and starting a
// new one first waits for the previous one to end.
class CWorkerThread {
public:
    CWorkerThread() = default;
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Joins the previous thread, then runs `entry` once on a new thread.
    // False when the thread could not be created.
    bool Start(std::function<void()> entry);

    // Waits for the thread to end. Called on the worker itself it cannot
    // wait, so it lets the thread go instead.
    void Join();

    bool IsWorkerThread() const;

private:
    mutable std::mutex m_mutex;
    std::thread m_thread;
};
