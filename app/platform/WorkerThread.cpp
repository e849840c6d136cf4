#include "app/platform/WorkerThread.h"

#include <system_error>
#include <utility>

CWorkerThread::~CWorkerThread()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // a job ended its own record: the thread ends after it
    else
        m_thread.join(); // after the running job, if any
}

bool CWorkerThread::Start(std::function<void()> entry)
{
    Join();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread(&CWorkerThread::Run, m_state);
        } catch (const std::system_error&) {
            return false;
        }
        m_state->thread = m_thread.get_id();
    }
    m_state->jobs.push_back(std::move(entry));
    m_state->busy = true;
    m_state->changed.notify_all();
    return true;
}

void CWorkerThread::Join()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (m_state->thread == std::this_thread::get_id())
        return;
    m_state->changed.wait(lock, [this] { return !m_state->busy; });
}

bool CWorkerThread::IsWorkerThread() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->busy && m_state->thread == std::this_thread::get_id();
}

void CWorkerThread::Run(std::shared_ptr<State> state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&state] { return state->stopping || !state->jobs.empty(); });
        if (state->jobs.empty())
            return; // stopping, with no job handed over
        std::function<void()> job = std::move(state->jobs.front());
        state->jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr; // its captures go before the job counts as ended
        lock.lock();
        // A job it started itself is still to run.
        state->busy = !state->jobs.empty();
        state->changed.notify_all();
    }
}
