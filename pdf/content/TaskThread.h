#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// Lets the processor know the caller is spinning on a flag.
void RelaxWhileSpinning();

// What a task handed to a CTaskThread gives back: its value, or the
// exception it threw, once it has run.
template <class T> class CTaskResult {
public:
    CTaskResult() = default;
    bool Valid() const { return m_state != nullptr; }
    // Waits until the task has run and takes its value, or throws what it
    // threw. Tasks are short: the wait spins, then yields the processor.
    T Get()
    {
        std::shared_ptr<State> state = std::exchange(m_state, nullptr);
        for (unsigned spins = 0; !state->ready.load(std::memory_order_acquire); ++spins) {
            if (spins < kSpinsBeforeYield)
                RelaxWhileSpinning();
            else
                std::this_thread::yield();
        }
        if (state->error)
            std::rethrow_exception(state->error);
        return std::move(*state->value);
    }

private:
    friend class CTaskThread;
    static constexpr unsigned kSpinsBeforeYield = 1u << 14;
    struct State {
        std::atomic<bool> ready{false};
        std::optional<T> value;
        std::exception_ptr error;
    };
    std::shared_ptr<State> m_state;
};

// One thread that runs the tasks handed to it, one at a time, in the order
// they were handed over. It is meant for a stream of short tasks handed
// over in a loop: between tasks it keeps watching for the next one for a
// little while before it sleeps, since waking a sleeping thread costs more
// than a short task. On a machine with a single processor there is no
// thread: tasks run in the caller as they are handed over.
//
// Tasks still waiting when the thread is destroyed are dropped; the one
// running is finished first.
class CTaskThread {
public:
    CTaskThread();
    ~CTaskThread();
    CTaskThread(const CTaskThread&) = delete;
    CTaskThread& operator=(const CTaskThread&) = delete;

    // The task must own everything it uses: it runs on another thread.
    template <class Task> auto Submit(Task task) -> CTaskResult<std::invoke_result_t<Task&>>
    {
        using Result = std::invoke_result_t<Task&>;
        CTaskResult<Result> result;
        auto state = std::make_shared<typename CTaskResult<Result>::State>();
        result.m_state = state;
        auto run = [state, task = std::move(task)]() mutable {
            try {
                state->value.emplace(task());
            } catch (...) {
                state->error = std::current_exception();
            }
            state->ready.store(true, std::memory_order_release);
        };
        if (!m_threaded)
            run();
        else
            Enqueue(std::function<void()>(std::move(run)));
        return result;
    }

    // Whether a CTaskThread made from now on may have its thread (true at
    // the start). A process that already keeps every processor busy with
    // documents of its own, each on a thread, turns it off: the watching
    // between tasks spins, taking the processor from another document.
    static void AllowThreads(bool allowed);

    // Drops the tasks not started yet and waits for the running one. The
    // results of dropped tasks must not be waited for.
    void DropPending();

private:
    void Enqueue(std::function<void()> task);
    void Run();

    const bool m_threaded;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    std::atomic<std::size_t> m_queued{0}; // m_tasks.size(), read without the lock
    bool m_running = false;               // a task is being run
    bool m_sleeping = false;              // the thread waits on m_changed
    std::atomic<bool> m_stopping{false};  // set under the lock, watched without it
    std::thread m_thread;
};
