#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The thread a document's jobs run on, one job at a time: starting a job
// first waits for the one before it to end. The thread is made for the
// first job and kept for the next ones, so that a job finds the memory the
// jobs before it freed in its allocator's arena rather than taking more.
class CWorkerThread {
public:
    CWorkerThread() = default;
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Waits for the job before, then runs `entry` once on the thread.
    // Started by a job, which cannot wait for itself, `entry` runs once that
    // job has ended, and Join waits for it too. False when the thread could
    // not be created.
    bool Start(std::function<void()> entry);

    // Waits for the running job to end. Called by the job itself it cannot
    // wait, and returns at once.
    void Join();

    // Whether the caller is a job run by this worker.
    bool IsWorkerThread() const;

private:
    // Shared with the thread, which may outlive this record when a job
    // destroys it (the thread is let go then).
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs; // handed over, not started yet
        bool busy = false;                      // a job waits or runs
        bool stopping = false;
        std::thread::id thread;
    };
    static void Run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};
