#pragma once
// Writes a print job's bytes to the printer's raw channel. A rendering
// thread fills the sender's queue through the data operations (thread-safe,
// they may block while 2 MiB are queued); on the run loop given at start
// the sender writes the queue into the output stream in portions of up to
// 4096 bytes, reads and discards what the printer sends back, watches both
// directions for inactivity, and tells its delegate when sending is over,
// when a stream failed, when the printer stopped taking data and when the
// byte stream passed a job-state marker.
//
// Everything but the data operations lives on the run loop given at start
// (the main run loop when printing); every delegate event comes there.
//
// A transfer ends only when both directions are done: the write side is
// shut once every byte was written, and the connection is closed once the
// printer ended its side or stayed silent for the back-channel idle limit.
// An end of the back channel while output is still queued does not end the
// transfer, and a new transfer cannot start while the previous connection's
// back channel is still open.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PrintKit/PrintService/Stream/GBStreamDataQueue.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/net/Stream.h"

class GBStreamDataSender;

// Every operation is optional.
class GBStreamDataSenderDelegate {
public:
    virtual ~GBStreamDataSenderDelegate() = default;
    virtual void streamConnectionOpened(GBStreamDataSender& sender) { }
    virtual void streamDataSenderDidCompleteSending(GBStreamDataSender& sender) { }
    // Both streams are already closed.
    virtual void streamErrorDidOccur(GBStreamDataSender& sender, const platform::Error& errorInfo) { }
    // Seconds without activity while not cancelling and not waiting for the producer.
    virtual void streamNotResponding(GBStreamDataSender& sender, double timeout) { }
    // The byte stream reached a marker added with addNotificationMarker.
    virtual void streamJobNotification(GBStreamDataSender& sender, const platform::Value& info) { }
};

class GBStreamDataSender : public platform::StreamDelegate,
                           public GBStreamDataQueueDelegate,
                           public std::enable_shared_from_this<GBStreamDataSender> {
public:
    static constexpr std::size_t kPortionSize = 4096;
    static constexpr std::size_t kBackChannelReadSize = 2048;

    // The clock of the transfer, in seconds.
    struct Timing {
        double operationInterval { 3.0 };
        double postOperationInterval { 5.0 };
        double writeKickThreshold { 2.0 };
        double cancelDrainLimit { 5.0 };
        double notRespondingThreshold { 30.0 };
        double backChannelIdleLimit { 5.0 };
    };

    [[nodiscard]] static std::shared_ptr<GBStreamDataSender> init();
    ~GBStreamDataSender() override;
    GBStreamDataSender(const GBStreamDataSender&) = delete;
    GBStreamDataSender& operator=(const GBStreamDataSender&) = delete;

    // Starts a transfer; NO while one is running (an output stream, or the
    // previous connection's back channel, is still open). A null loop is the
    // calling thread's run loop, an empty mode the default mode.
    [[nodiscard]] bool startWithInputStream(std::shared_ptr<platform::InputStream> input,
        std::shared_ptr<platform::OutputStream> output, std::shared_ptr<platform::RunLoop> loop = nullptr,
        std::string_view mode = {});
    // Closes the connection without an event.
    void stop();

    // Data operations: any thread.
    void bufferData(const std::uint8_t* bytes, std::size_t length);
    void addDataPart(platform::Data data);
    // A null info is ignored.
    void addNotificationMarker(platform::Value info);
    void completeDataParts();
    void enterCriticalDataMode();
    void exitCriticalDataMode();
    void cancelPendingOperations(bool cancelling);
    void enterCancelMode();
    [[nodiscard]] bool isInCancellingMode() const;

    void setDelegate(std::weak_ptr<GBStreamDataSenderDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<GBStreamDataSenderDelegate> delegate() const { return m_delegate.lock(); }
    const std::shared_ptr<platform::InputStream>& input() const { return m_input; }
    const std::shared_ptr<platform::OutputStream>& output() const { return m_output; }
    const std::shared_ptr<platform::Timer>& postOperationTimer() const { return m_postOperationTimer; }

    const Timing& timing() const { return m_timing; }
    void setTiming(const Timing& timing) { m_timing = timing; }
    // The queue, for observation (held size, waiting producers).
    const GBStreamDataQueue& dataQueue() const { return *m_queue; }
    // Bytes read (and discarded) from the back channel since the sender was made.
    std::uint64_t backChannelBytesRead() const { return m_backChannelBytesRead; }

    // Stream and queue events (run-loop thread).
    void stream(platform::Stream& stream, platform::StreamEvent event) override;
    void queueNotEmpty(GBStreamDataQueue& queue) override;
    void queueCompleted(GBStreamDataQueue& queue) override;
    void queueCleared(GBStreamDataQueue& queue, bool hasMoreData) override;
    void queue(GBStreamDataQueue& queue, const platform::Value& marker) override;

private:
    GBStreamDataSender();
    void writeNextPortion();
    void operationTimerFired();
    void postOperationTimerFired();
    void handleStreamError(platform::Stream& stream);
    void drainBackChannel();
    void closeOutputStream();
    void closeInputStream();
    void closeConnection();
    // The last-operation date is also set by enterCancelMode on the producer's thread.
    void touch() { m_lastOperationSeconds.store(platform::Date::now().timeIntervalSince1970()); }
    double secondsSinceLastOperation() const;
    void reportCompletion();
    std::shared_ptr<platform::Timer> makeTimer(double interval, void (GBStreamDataSender::*handler)());

    const std::shared_ptr<GBStreamDataQueue> m_queue;
    std::shared_ptr<platform::OutputStream> m_output;
    std::shared_ptr<platform::InputStream> m_input;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::atomic<double> m_lastOperationSeconds { -1 }; // none yet while negative
    std::shared_ptr<platform::Timer> m_operationTimer;
    std::shared_ptr<platform::Timer> m_postOperationTimer;
    bool m_waitingForData { false };
    std::uint64_t m_backChannelBytesRead { 0 };
    Timing m_timing;
    std::weak_ptr<GBStreamDataSenderDelegate> m_delegate;
    platform::ThreadAffinity m_threadAffinity;
};
