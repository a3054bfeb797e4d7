#pragma once
// Writers of a name the current printer announces on the network: its
// Bonjour service name (MPPrinterNameWriter) and its wireless-direct
// network name (MPWirelessDirectNameWriter). A writer belongs to the
// printer that was current when it was made; the first request of a write
// passes the start gate (MPPrinterWriteGate.h) or the write ends at once,
// inside writeName, with code -1 of kMPNetworkNameWriterErrorDomain. Every
// write ends with one writerDidFinish (empty error: the printer accepted
// the name), unless cancelRequests ended it silently. The writers check no
// length or character rules: the editors do.
//
// Made and used on the main thread (Debug builds check).

#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevice.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVAProvider.h"

inline constexpr const char* kMPNetworkNameWriterErrorDomain = "com.vq.dq.networknamewriter.domain";

class MPNetworkNameWriter;

class MPNetworkNameWriterDelegate {
public:
    virtual ~MPNetworkNameWriterDelegate() = default;
    virtual void writerDidStart(MPNetworkNameWriter&) { }
    virtual void writerDidFinish(MPNetworkNameWriter&, const std::optional<platform::Error>& error) { }
};

class MPNetworkNameWriter : public platform::Object, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPNetworkNameWriter, platform::Object)
public:
    // Takes the devices manager's current device.
    MPNetworkNameWriter();
    ~MPNetworkNameWriter() override;

    virtual void writeName(const std::string& name) = 0;
    // Ends the write in progress without a notice.
    void cancelRequests();

    void setDelegate(std::weak_ptr<MPNetworkNameWriterDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MPNetworkNameWriterDelegate> delegate() const { return m_delegate.lock(); }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }

    // MPTOVAProviderDelegate: an answer ends the write, a failure ends it
    // with the data-model error unchanged.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

protected:
    // The first request of a write: sent only through the start gate.
    void scheduleRequest(const std::shared_ptr<MPTOVARequest>& request);
    // Later requests of the same write.
    void sendRequest(const std::shared_ptr<MPTOVARequest>& request);
    void notifyDidStart();
    void notifyDidFinishWithError(const std::optional<platform::Error>& error);
    const std::shared_ptr<MPTOVAProvider>& provider();

    platform::ThreadAffinity m_threadAffinity;

private:
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPTOVAProvider> m_provider;
    std::weak_ptr<MPNetworkNameWriterDelegate> m_delegate;
};
