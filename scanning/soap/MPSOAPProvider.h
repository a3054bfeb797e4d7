#pragma once
// Sends SOAP requests to one device: queues them on a private serial
// operation queue, runs each through the provider's MPGSOAPTransport on the
// queue's worker thread, and delivers every answer or failure to the
// delegate on the run loop and mode given with scheduleInRunLoop (the
// caller's thread in practice), in queue order. A request that was
// cancelled reports nothing. MPSOAPScanProvider adds the WS-Scan
// namespace table.
//
// Lives on the thread that made it (the client's), whose run loop runs;
// only the operations run on the worker thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"
#include "scanning/soap/MPDIMEAttachment.h"
#include "scanning/soap/MPGSOAPTransport.h"
#include "scanning/soap/MPSOAPMessage.h"

class MPSOAPProvider;
class MPSOAPOperation;

// Both optional. A response of none no longer arrives: a reply that gives
// no response is a failure.
class MPSOAPProviderDelegate {
public:
    virtual ~MPSOAPProviderDelegate() = default;
    virtual void SOAPProviderDidReceiveResponse(MPSOAPProvider* provider, const std::shared_ptr<platform::Object>& response,
        const std::shared_ptr<const MPSOAPObject>& request) { }
    virtual void SOAPProviderDidFailWithError(MPSOAPProvider* provider, const platform::Error& error,
        const std::shared_ptr<const MPSOAPObject>& request) { }
};

class MPSOAPOperationDelegate {
public:
    virtual ~MPSOAPOperationDelegate() = default;
    // On the worker thread; the result is none when the exchange gave nothing.
    virtual void SOAPOperationDidFinish(MPSOAPOperation& operation, const std::optional<MPSOAPResult>& result) { }
};

// The queued unit of work: one request through the transport.
class MPSOAPOperation : public platform::Operation {
public:
    MPSOAPOperation(MPSOAPRequestInfo request, std::weak_ptr<MPGSOAPTransport> transport)
        : m_request(std::move(request)), m_transport(std::move(transport))
    {
    }
    const MPSOAPRequestInfo& request() const { return m_request; }
    void setDelegate(std::weak_ptr<MPSOAPOperationDelegate> delegate) { m_delegate = std::move(delegate); }
    void main() override;

private:
    MPSOAPRequestInfo m_request;
    std::weak_ptr<MPGSOAPTransport> m_transport;
    std::weak_ptr<MPSOAPOperationDelegate> m_delegate;
};

class MPSOAPProvider : public MPSOAPOperationDelegate, public std::enable_shared_from_this<MPSOAPProvider> {
public:
    // Nothing when the transport cannot be made.
    static std::shared_ptr<MPSOAPProvider> initWithIPAddresses(std::vector<std::shared_ptr<MPIPAddress>> addresses,
        platform::Value parameters);
    ~MPSOAPProvider() override;

    const std::vector<std::shared_ptr<MPIPAddress>>& IPAddresses() const { return m_IPAddresses; }
    const platform::Value& parameters() const { return m_parameters; }
    const std::shared_ptr<platform::OperationQueue>& operationQueue() const { return m_operationQueue; }
    // None in the base class.
    virtual std::optional<std::vector<MPSOAPNamespace>> serviceNamespaces() const { return m_serviceNamespaces; }
    void setServiceNamespaces(std::optional<std::vector<MPSOAPNamespace>> namespaces) { m_serviceNamespaces = std::move(namespaces); }
    void setDelegate(std::weak_ptr<MPSOAPProviderDelegate> delegate);

    // A later call replaces the run loop and mode.
    void scheduleInRunLoop(std::shared_ptr<platform::RunLoop> runLoop, std::string mode);
    // Only with the run loop and mode set: withdraws the deliveries still
    // pending there and clears both.
    void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& runLoop, std::string_view mode);

    // Nothing when either is none.
    void scheduleRequest(std::shared_ptr<const MPSOAPObject> request, const platform::ClassObject* responseClass);
    void cancel();
    // Serves only the next request that runs.
    void addReceiver(MPDIMEAttachmentReceiver receiver);

    void SOAPOperationDidFinish(MPSOAPOperation& operation, const std::optional<MPSOAPResult>& result) override;

protected:
    MPSOAPProvider() = default;
    [[nodiscard]] bool setUp(std::vector<std::shared_ptr<MPIPAddress>> addresses, platform::Value parameters);

private:
    void postNotification(const MPSOAPRequestInfo& request, const std::optional<MPSOAPResult>& result);

    std::vector<std::shared_ptr<MPIPAddress>> m_IPAddresses;
    platform::Value m_parameters;
    std::shared_ptr<MPGSOAPTransport> m_transport;
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
    std::optional<std::vector<MPSOAPNamespace>> m_serviceNamespaces;
    std::weak_ptr<MPSOAPProviderDelegate> m_delegate;

    // Read on the worker thread, changed on the client's.
    mutable std::mutex m_deliveryLock;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    // Deliveries check their generation's flag; withdrawing clears it.
    std::shared_ptr<std::atomic<bool>> m_deliveriesValid { std::make_shared<std::atomic<bool>>(true) };
    platform::ThreadAffinity m_threadAffinity;
};

// The WS-Scan provider: the service's namespace table (SOAP 1.2 envelope
// and encoding, xsi, xsd, "wscn" and "wsdl"), shared by all scan providers.
class MPSOAPScanProvider : public MPSOAPProvider {
public:
    static std::shared_ptr<MPSOAPScanProvider> initWithIPAddresses(std::vector<std::shared_ptr<MPIPAddress>> addresses,
        platform::Value parameters);
    std::optional<std::vector<MPSOAPNamespace>> serviceNamespaces() const override;
    static const std::vector<MPSOAPNamespace>& scanServiceNamespaces();

};
