#pragma once

#include "app/platform/MessageQueue.h"

#include <QObject>

#include <functional>

// Carries the job controller's posted messages onto a Qt object's thread: Post
// may run on any thread and never waits; the handler runs later on the
// receiver's thread, messages in the order they were posted.
//
// The receiver must be removed from the controller's listeners before it is
// destroyed (Qt drops queued calls to a destroyed receiver, but the controller
// would still call Post on this adapter).
class CQtMessageTarget : public IMessageTarget {
public:
    using Handler = std::function<void(const PostedMessage&)>;

    CQtMessageTarget(QObject* receiver, Handler handler) : m_receiver(receiver), m_handler(std::move(handler))
    {
    }

    void Post(const PostedMessage& message) override
    {
        QMetaObject::invokeMethod(
            m_receiver, [handler = m_handler, message] { handler(message); }, Qt::QueuedConnection);
    }

private:
    QObject* m_receiver;
    Handler m_handler;
};
