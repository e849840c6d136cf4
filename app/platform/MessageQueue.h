#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// A message posted to a receiver: its number and two word-size arguments.
struct PostedMessage {
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Something that job messages can be posted to. Posting never waits for the
// receiver; messages to one target arrive in the order they were posted.
class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual void Post(const PostedMessage& message) = 0;
};

// A receiver's message queue: any thread posts, the receiving thread takes
// the messages in order.
class CMessageQueue : public IMessageTarget {
public:
    void Post(const PostedMessage& message) override;

    // Waits for the next message.
    PostedMessage Get();
    // Waits at most `timeout`; false when nothing arrived.
    bool GetFor(PostedMessage& message, std::chrono::milliseconds timeout);
    bool TryGet(PostedMessage& message);

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<PostedMessage> m_messages;
};
