#include "pdf/content/TaskThread.h"

#include "pdf/base/Processors.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// How long the thread watches for the next task before it sleeps: longer
// than the work on one page takes, so a loop over pages keeps it awake.
constexpr std::chrono::microseconds kWatchBeforeSleep{2000};

std::atomic<bool> g_threadsAllowed{true};

} // namespace

void RelaxWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

CTaskThread::CTaskThread()
    // Counted from the affinity mask: a process held to one processor would
    // have the thread's watching spin take that processor from the work.
    : m_threaded(UsableProcessorCount() > 1 && g_threadsAllowed.load(std::memory_order_relaxed))
{
}

void CTaskThread::AllowThreads(bool allowed)
{
    g_threadsAllowed.store(allowed, std::memory_order_relaxed);
}

CTaskThread::~CTaskThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_tasks.clear();
        m_queued.store(0, std::memory_order_relaxed);
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CTaskThread::Enqueue(std::function<void()> task)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_queued.store(m_tasks.size(), std::memory_order_release);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        // Read under the lock: when it is false, Run is awake and looks at the queue again under
        // the lock before it waits, so no wake-up can be lost.
        wake = m_sleeping;
    }
    if (wake)
        m_changed.notify_all();
}

void CTaskThread::DropPending()
{
    std::deque<std::function<void()>> dropped;
    std::unique_lock<std::mutex> lock(m_mutex);
    dropped.swap(m_tasks);
    m_queued.store(0, std::memory_order_relaxed);
    // m_running is a plain bool, so each look at it takes the lock. A task must not call this
    // itself: its own m_running would never clear.
    while (m_running) {
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
    lock.unlock();
    // Destroyed outside the lock: a dropped task's captures may be large.
}

void CTaskThread::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopping)
            return;
        if (m_tasks.empty()) {
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleep;
            unsigned spins = 0;
            while (m_queued.load(std::memory_order_acquire) == 0 &&
                   !m_stopping.load(std::memory_order_relaxed)) {
                RelaxWhileSpinning();
                if ((++spins & 255u) == 0 && std::chrono::steady_clock::now() >= until)
                    break;
            }
            lock.lock();
            // A task may have been queued between the last look at m_queued and taking the lock.
            if (m_tasks.empty() && !m_stopping) {
                m_sleeping = true;
                m_changed.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                m_sleeping = false;
            }
            continue;
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_queued.store(m_tasks.size(), std::memory_order_release);
        m_running = true;
        lock.unlock();
        task(); // catches what the task throws
        // Frees the captures before m_running clears, so they are gone when DropPending returns.
        task = nullptr;
        lock.lock();
        m_running = false;
    }
}
