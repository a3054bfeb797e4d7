#pragma once
// The print context's byte transport: owns the stream data sender, the
// kit's data consumer bound to it and the kit's system services writing
// through that consumer; starts and ends the transfer, switches the
// sender's cancel and critical-data modes, queues job-state markers into
// the byte stream and relays the sender's events to its own delegate.
//
// Lives on the sender's run loop (the main thread when printing); only the
// consumer and the system services are used from the rendering thread.

#include <memory>
#include <string_view>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"
#include "PrintKit/PrintService/Stream/GBStreamDataSender.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/net/Stream.h"

class GBStreamDataConsumer;
class TRUXDataSender;

// Every operation is optional.
class TRUXDataSenderDelegate {
public:
    virtual ~TRUXDataSenderDelegate() = default;
    virtual void dataSenderDidCompleteSending(TRUXDataSender& sender) { }
    virtual void dataSenderErrorDidOccur(TRUXDataSender& sender, const platform::Error& errorInfo) { }
    virtual void dataSenderJobNotification(TRUXDataSender& sender, const platform::Value& info) { }
    virtual void dataSenderNotResponding(TRUXDataSender& sender, double timeout) { }
};

class TRUXDataSender : public GBStreamDataSenderDelegate, public std::enable_shared_from_this<TRUXDataSender> {
public:
    // A data sender with a new stream data sender; consumer and system
    // services are made on first use.
    [[nodiscard]] static std::shared_ptr<TRUXDataSender> dataSender();
    ~TRUXDataSender() override;
    TRUXDataSender(const TRUXDataSender&) = delete;
    TRUXDataSender& operator=(const TRUXDataSender&) = delete;

    [[nodiscard]] GBStreamDataConsumer* truxConsumer();
    // Stored whatever the creation result: a failed creation leaves the
    // handle as the kit set it, and the kit context creation fails on it.
    [[nodiscard]] TRUXServicesRef truxSystemServices();
    [[nodiscard]] int32_t systemServicesResult() const { return m_servicesResult; }

    // Becomes the sender's delegate and starts it on the streams; NO when
    // the sender refused (a transfer still running).
    [[nodiscard]] bool startSending(std::shared_ptr<platform::InputStream> input,
        std::shared_ptr<platform::OutputStream> output, std::shared_ptr<platform::RunLoop> loop = nullptr,
        std::string_view mode = {});
    void finishSending();
    void cancelPendingOperations(bool cancelling);
    void enterCancelMode();
    void enterCriticalDataMode();
    void exitCriticalDataMode();
    // Comes back as dataSenderJobNotification once every byte queued before
    // it has been written.
    void reportJobState(platform::Value state);

    const std::shared_ptr<GBStreamDataSender>& streamer() const { return m_streamer; }
    std::shared_ptr<TRUXDataSenderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TRUXDataSenderDelegate> delegate) { m_delegate = std::move(delegate); }

    // Stream data sender events, relayed.
    void streamDataSenderDidCompleteSending(GBStreamDataSender& sender) override;
    void streamErrorDidOccur(GBStreamDataSender& sender, const platform::Error& errorInfo) override;
    void streamNotResponding(GBStreamDataSender& sender, double timeout) override;
    void streamJobNotification(GBStreamDataSender& sender, const platform::Value& info) override;

private:
    TRUXDataSender();

    const std::shared_ptr<GBStreamDataSender> m_streamer;
    std::unique_ptr<GBStreamDataConsumer> m_consumer;
    TRUXServicesRef m_systemServices { nullptr };
    bool m_systemServicesMade { false };
    int32_t m_servicesResult { 0 };
    std::weak_ptr<TRUXDataSenderDelegate> m_delegate;
};
