/*
 * Keeps one thread handle behind a mutex. Start and the destructor both go through Join, which
 * takes the handle out before it waits.
 */
#include "app/platform/WorkerThread.h"

#include <system_error>
#include <utility>

CWorkerThread::~CWorkerThread()
{
    Join();
}

bool CWorkerThread::Start(std::function<void()> entry)
{
    Join();
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        m_thread = std::thread(std::move(entry));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CWorkerThread::Join()
{
    // The handle is moved out so that the wait runs without m_mutex; a worker calling
    // IsWorkerThread would otherwise block on its own joiner.
    std::thread previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = std::move(m_thread);
    }
    if (!previous.joinable())
        return;
    if (previous.get_id() == std::this_thread::get_id())
        previous.detach();
    else
        previous.join();
}

bool CWorkerThread::IsWorkerThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id();
}
