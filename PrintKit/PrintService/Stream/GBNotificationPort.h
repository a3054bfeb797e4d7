#pragma once
// The wake-up channel from a producing thread to a consumer's run loop: a
// message (a code and an optional value) sent from any thread reaches the
// delegate on the run loop the port was scheduled in, in the order sent.
// Thread-safe: notyfy and setDelegate may be called from any thread; the
// delegate is called on the port's run loop only. A message still in
// flight when the port goes away, or whose delegate was cleared, is dropped.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

class GBNotificationPort;

class GBNotificationPortDelegate {
public:
    virtual ~GBNotificationPortDelegate() = default;
    virtual void notificationPort(GBNotificationPort& port, std::uint32_t code, const platform::Value& data) { }
};

class GBNotificationPort : public std::enable_shared_from_this<GBNotificationPort> {
public:
    // A null loop stands for the calling thread's run loop, an empty mode
    // for the default mode.
    [[nodiscard]] static std::shared_ptr<GBNotificationPort> initWithRunLoop(std::shared_ptr<platform::RunLoop> loop,
        std::string_view mode);

    GBNotificationPort(const GBNotificationPort&) = delete;
    GBNotificationPort& operator=(const GBNotificationPort&) = delete;

    // Queues one message to the port's run loop and returns at once.
    void notyfy(std::uint32_t code, platform::Value data = {});

    void setDelegate(std::weak_ptr<GBNotificationPortDelegate> delegate);
    std::shared_ptr<GBNotificationPortDelegate> delegate() const;

    const std::shared_ptr<platform::RunLoop>& runLoop() const { return m_runLoop; }
    const std::string& runLoopMode() const { return m_runLoopMode; }

private:
    GBNotificationPort(std::shared_ptr<platform::RunLoop> loop, std::string mode);
    void handleMessage(std::uint32_t code, const platform::Value& data);

    const std::shared_ptr<platform::RunLoop> m_runLoop;
    const std::string m_runLoopMode;
    mutable std::mutex m_mutex;
    std::weak_ptr<GBNotificationPortDelegate> m_delegate;
};
