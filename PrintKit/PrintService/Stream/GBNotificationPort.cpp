/*
 * Turns each notyfy call into a block on one run loop and mode, both fixed at construction. The
 * block looks up first the port and then its delegate when it runs, so a delegate set after
 * sending still gets the message. The mutex guards only the delegate.
 */
#include "PrintKit/PrintService/Stream/GBNotificationPort.h"

std::shared_ptr<GBNotificationPort> GBNotificationPort::initWithRunLoop(std::shared_ptr<platform::RunLoop> loop,
    std::string_view mode)
{
    if (!loop)
        loop = platform::RunLoop::current();
    std::string modeName = mode.empty() ? std::string(platform::kDefaultRunLoopMode) : std::string(mode);
    return std::shared_ptr<GBNotificationPort>(new GBNotificationPort(std::move(loop), std::move(modeName)));
}

GBNotificationPort::GBNotificationPort(std::shared_ptr<platform::RunLoop> loop, std::string mode)
    : m_runLoop(std::move(loop))
    , m_runLoopMode(std::move(mode))
{
}

void GBNotificationPort::notyfy(std::uint32_t code, platform::Value data)
{
    // The block holds the port weakly: a port dropped before delivery takes
    // its pending messages with it, as a removed port would.
    std::weak_ptr<GBNotificationPort> weakSelf = weak_from_this();
    m_runLoop->perform([weakSelf, code, data = std::move(data)] {
        if (auto self = weakSelf.lock())
            self->handleMessage(code, data);
    }, m_runLoopMode);
}

void GBNotificationPort::handleMessage(std::uint32_t code, const platform::Value& data)
{
    // The mutex is free again before the call, so the delegate may call setDelegate from inside
    // it, and the shared pointer keeps the delegate alive until it returns.
    if (auto target = delegate())
        target->notificationPort(*this, code, data);
}

void GBNotificationPort::setDelegate(std::weak_ptr<GBNotificationPortDelegate> delegate)
{
    std::lock_guard guard(m_mutex);
    m_delegate = std::move(delegate);
}

std::shared_ptr<GBNotificationPortDelegate> GBNotificationPort::delegate() const
{
    std::lock_guard guard(m_mutex);
    return m_delegate.lock();
}
