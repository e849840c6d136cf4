/*
 * A mutex-guarded deque carries messages from posting threads to the receiver. Post appends at the
 * back; the getters take from the front and differ in how long they wait, testing and popping
 * under one lock.
 */
#include "app/platform/MessageQueue.h"

void CMessageQueue::Post(const PostedMessage& message)
{
    // Notified under the lock: the receiver may destroy the queue as soon as
    // it has taken its last message.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
    m_arrived.notify_one();
}

PostedMessage CMessageQueue::Get()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_arrived.wait(lock, [this] { return !m_messages.empty(); });
    PostedMessage message = m_messages.front();
    m_messages.pop_front();
    return message;
}

bool CMessageQueue::GetFor(PostedMessage& message, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested once more at the timeout; on false, `message` keeps its old value.
    if (!m_arrived.wait_for(lock, timeout, [this] { return !m_messages.empty(); }))
        return false;
    message = m_messages.front();
    m_messages.pop_front();
    return true;
}

bool CMessageQueue::TryGet(PostedMessage& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_messages.empty())
        return false;
    message = m_messages.front();
    m_messages.pop_front();
    return true;
}
