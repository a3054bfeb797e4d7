#pragma once
// The bounded queue of print data between a rendering thread and the
// stream data sender. Producers append bytes, markers and critical-section
// boundaries from any thread and block while 2 MiB or more are held; the
// consumer (the sender, on its run loop) takes the bytes out in portions
// without copying and hears of each marker when reading reaches it.
//
// Thread-safe: one lock guards every field. Delegate calls are never made
// with that lock held, so a delegate may call any operation of the queue
// (a listener that cancels from a marker, say). Wake-ups (not empty,
// completed, cleared) reach the delegate on the run loop given to
// setupNotificationsInRunLoop, or at once on the calling thread when none
// was set up; markers reach it on the consumer's thread, from nextBuffer.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "PrintKit/PrintService/Stream/GBNotificationPort.h"
#include "platform/foundation/Condition.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

class GBStreamDataQueue;

// Every operation is optional.
class GBStreamDataQueueDelegate {
public:
    virtual ~GBStreamDataQueueDelegate() = default;
    // The first unconsumed data part arrived.
    virtual void queueNotEmpty(GBStreamDataQueue& queue) { }
    // The producer declared the end of data (followed by queueCleared with NO).
    virtual void queueCompleted(GBStreamDataQueue& queue) { }
    // Pending data was removed, or the end of data was declared.
    virtual void queueCleared(GBStreamDataQueue& queue, bool hasMoreData) { }
    // Reading reached a marker (`queue:reachedMarker:`).
    virtual void queue(GBStreamDataQueue& queue, const platform::Value& marker) { }
};

class GBStreamDataQueue : public GBNotificationPortDelegate, public std::enable_shared_from_this<GBStreamDataQueue> {
public:
    static constexpr std::size_t kHighWaterMark = 2 * 1024 * 1024;
    static constexpr std::size_t kPartSize = 4096;
    static constexpr std::size_t kBufferCapacity = 5120;

    enum NotificationCode : std::uint32_t { kNotEmpty = 0, kCompleted = 1, kCleared = 2 };

    // A portion handed to the consumer: the bytes stay valid until the
    // consumer's next nextBuffer call or a reset.
    struct Portion {
        const std::uint8_t* bytes { nullptr };
        std::size_t length { 0 };
        bool hasMoreData { false };
    };

    [[nodiscard]] static std::shared_ptr<GBStreamDataQueue> create();
    ~GBStreamDataQueue() override;
    GBStreamDataQueue(const GBStreamDataQueue&) = delete;
    GBStreamDataQueue& operator=(const GBStreamDataQueue&) = delete;

    // Producer side, any thread; each may block while 2 MiB are held.
    void addBuffer(const std::uint8_t* bytes, std::size_t length);
    void addData(platform::Data data);
    // A null marker is ignored.
    void addMarker(platform::Value marker);
    void enterCriticalDataMode();
    void exitCriticalDataMode();
    void setQueueCompleted(bool completed);
    void enterCancelMode();
    [[nodiscard]] bool isInCancellingMode() const;
    // Drops pending data but keeps critical sections and the part being read.
    void removeAllData(bool cancelling);

    // Consumer side, the consumer's thread.
    [[nodiscard]] Portion nextBuffer(std::size_t wanted);
    // Gives back the last `count` bytes handed out.
    void rejectBufferData(std::size_t count);
    void setupNotificationsInRunLoop(std::shared_ptr<platform::RunLoop> loop, std::string_view mode);
    void reset();

    void setDelegate(std::weak_ptr<GBStreamDataQueueDelegate> delegate);
    std::shared_ptr<GBStreamDataQueueDelegate> delegate() const;

    // Observations for tests and benchmarks.
    [[nodiscard]] std::size_t entireDataSize() const;
    [[nodiscard]] bool isProducerWaiting() const;
    // The kinds of the items not yet consumed, oldest first: 'D' data,
    // 'M' marker, '+' critical mode on, '-' critical mode off.
    [[nodiscard]] std::string itemKinds() const;

    void notificationPort(GBNotificationPort& port, std::uint32_t code, const platform::Value& data) override;

private:
    struct Item {
        enum class Kind { Data, Marker, CriticalMode };
        Kind kind;
        std::shared_ptr<const platform::Data> data;
        platform::Value marker;
        bool critical { false };
    };
    // A wake-up decided under the lock and sent after it is released.
    struct PendingNotification {
        bool pending { false };
        std::uint32_t code { 0 };
        platform::Value data;
        std::shared_ptr<GBNotificationPort> port;
    };

    GBStreamDataQueue() = default;
    // Both need the lock held (`guard` is the caller's lock).
    void schedulePart(std::unique_lock<platform::Condition>& guard, std::shared_ptr<const platform::Data> block,
        PendingNotification& wake);
    void flushBuffer(std::unique_lock<platform::Condition>& guard, PendingNotification& wake);
    void lowerDataSize(std::size_t newSize);
    PendingNotification notification(std::uint32_t code, platform::Value data = {});
    void send(PendingNotification wake);
    void deliver(std::uint32_t code, const platform::Value& data);

    mutable platform::Condition m_condition;
    std::deque<Item> m_queue;
    std::unique_ptr<platform::Data> m_bufferData;
    std::shared_ptr<const platform::Data> m_currentDataPart;
    std::size_t m_currentDataPartPosition { 0 };
    std::size_t m_entireDataSize { 0 };
    std::int64_t m_requestedPartsCount { 0 };
    std::int64_t m_entirePartsCount { 0 };
    bool m_queueCompleted { false };
    bool m_inCriticalDataMode { false };
    bool m_inCancellingMode { false };
    int m_waitingProducers { 0 };
    std::shared_ptr<GBNotificationPort> m_notificationPort;
    std::weak_ptr<GBStreamDataQueueDelegate> m_delegate;
};
