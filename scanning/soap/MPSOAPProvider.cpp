/*
 * Carries each request from the client's thread to the device and its outcome back.
 * scheduleRequest packs the message into an operation, whose main calls the transport and passes
 * the result to SOAPOperationDidFinish; that posts a block to the run loop, which ends in
 * postNotification and the delegate. setUp has to succeed first, since it makes the transport and
 * the queue the other methods use. The run loop, its mode and the validity flag are shared between
 * both threads under m_deliveryLock.
 */
#include "scanning/soap/MPSOAPProvider.h"

#include "scanning/soap/MPSOAPScanNamespaces.h"

void MPSOAPOperation::main()
{
    // Held weakly, so a queued operation does not keep the transport alive; once it is gone the
    // operation ends without a report.
    auto transport = m_transport.lock();
    if (!transport)
        return;
    std::optional<MPSOAPResult> result = transport->performRequest(m_request);
    transport.reset();
    // Cancelling does not interrupt performRequest here; the exchange runs to its end and its
    // result is dropped at this point.
    if (isCancelled())
        return;
    if (auto delegate = m_delegate.lock())
        delegate->SOAPOperationDidFinish(*this, result);
}

std::shared_ptr<MPSOAPProvider> MPSOAPProvider::initWithIPAddresses(std::vector<std::shared_ptr<MPIPAddress>> addresses,
    platform::Value parameters)
{
    std::shared_ptr<MPSOAPProvider> provider(new MPSOAPProvider());
    if (!provider->setUp(std::move(addresses), std::move(parameters)))
        return nullptr;
    return provider;
}

bool MPSOAPProvider::setUp(std::vector<std::shared_ptr<MPIPAddress>> addresses, platform::Value parameters)
{
    m_IPAddresses = std::move(addresses);
    m_parameters = std::move(parameters);
    auto transport = MPGSOAPTransport::initWithIPAddresses(m_IPAddresses, m_parameters);
    if (!transport)
        return false;
    m_transport = std::move(transport);
    m_operationQueue = platform::OperationQueue::create("MPSOAPProvider");
    // One operation at a time keeps the exchanges, and so the deliveries, in the order they were
    // scheduled.
    m_operationQueue->setMaxConcurrentOperationCount(1);
    return true;
}

MPSOAPProvider::~MPSOAPProvider()
{
    // Posted blocks share ownership of this flag, so they can still read it after the provider is
    // gone.
    m_deliveriesValid->store(false);
    // The queue is missing when setUp failed before making it.
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

void MPSOAPProvider::setDelegate(std::weak_ptr<MPSOAPProviderDelegate> delegate)
{
    m_threadAffinity.check();
    m_delegate = std::move(delegate);
}

void MPSOAPProvider::scheduleInRunLoop(std::shared_ptr<platform::RunLoop> runLoop, std::string mode)
{
    m_threadAffinity.check();
    std::lock_guard lock(m_deliveryLock);
    m_runLoop = std::move(runLoop);
    m_runLoopMode = std::move(mode);
}

void MPSOAPProvider::removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& runLoop, std::string_view mode)
{
    m_threadAffinity.check();
    std::lock_guard lock(m_deliveryLock);
    if (!m_runLoop || runLoop != m_runLoop || mode != m_runLoopMode)
        return;
    // The old flag stays false for the blocks that captured it, and later deliveries get a new
    // one. Setting the same flag back to true would revive the withdrawn blocks.
    m_deliveriesValid->store(false);
    m_deliveriesValid = std::make_shared<std::atomic<bool>>(true);
    m_runLoop.reset();
    m_runLoopMode.clear();
}

void MPSOAPProvider::scheduleRequest(std::shared_ptr<const MPSOAPObject> request, const platform::ClassObject* responseClass)
{
    m_threadAffinity.check();
    if (!request || !responseClass)
        return;
    MPSOAPRequestInfo info;
    info.parameters = m_parameters;
    info.messageData = std::move(request);
    info.responseClass = responseClass;
    // A virtual call: the scan provider supplies its own table here.
    info.namespaces = serviceNamespaces();
    auto operation = std::make_shared<MPSOAPOperation>(std::move(info), m_transport);
    operation->setDelegate(std::static_pointer_cast<MPSOAPOperationDelegate>(shared_from_this()));
    m_operationQueue->addOperation(operation);
}

void MPSOAPProvider::cancel()
{
    m_threadAffinity.check();
    m_operationQueue->cancelAllOperations();
}

void MPSOAPProvider::addReceiver(MPDIMEAttachmentReceiver receiver)
{
    m_threadAffinity.check();
    m_transport->addReceiver(std::move(receiver));
}

void MPSOAPProvider::SOAPOperationDidFinish(MPSOAPOperation& operation, const std::optional<MPSOAPResult>& result)
{
    std::shared_ptr<platform::RunLoop> runLoop;
    std::string mode;
    std::shared_ptr<std::atomic<bool>> valid;
    {
        // Copied under the lock and released before posting, so the lock is not held while the
        // delegate or run loop is called.
        std::lock_guard lock(m_deliveryLock);
        runLoop = m_runLoop;
        mode = m_runLoopMode;
        valid = m_deliveriesValid;
    }
    // Without a run loop the delegate is called directly on the operation's thread.
    if (!runLoop || mode.empty()) {
        postNotification(operation.request(), result);
        return;
    }
    // On the operation's thread: a weak reference made without a strong one
    // in between, which could be the provider's last and free it here.
    std::weak_ptr<MPSOAPProvider> weakSelf = weak_from_this();
    // The request and result are copied into the block because it may run after the operation has
    // been destroyed.
    runLoop->perform([weakSelf, valid, request = operation.request(), result] {
        auto self = weakSelf.lock();
        if (self && valid->load())
            self->postNotification(request, result);
    }, mode);
}

void MPSOAPProvider::postNotification(const MPSOAPRequestInfo& request, const std::optional<MPSOAPResult>& result)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // An error takes precedence over data if both are set.
    if (result && result->error)
        delegate->SOAPProviderDidFailWithError(this, *result->error, request.messageData);
    else if (result && result->data)
        delegate->SOAPProviderDidReceiveResponse(this, result->data, request.messageData);
    else
        // An exchange that gave nothing is a failure, never an empty answer.
        delegate->SOAPProviderDidFailWithError(this, platform::Error(kMPSOAPErrorDomain, -1), request.messageData);
}

std::shared_ptr<MPSOAPScanProvider> MPSOAPScanProvider::initWithIPAddresses(std::vector<std::shared_ptr<MPIPAddress>> addresses,
    platform::Value parameters)
{
    // Repeats the base factory because that one creates a plain MPSOAPProvider, whose
    // serviceNamespaces would not give the scan table.
    std::shared_ptr<MPSOAPScanProvider> provider(new MPSOAPScanProvider());
    if (!provider->setUp(std::move(addresses), std::move(parameters)))
        return nullptr;
    return provider;
}

std::optional<std::vector<MPSOAPNamespace>> MPSOAPScanProvider::serviceNamespaces() const
{
    return scanServiceNamespaces();
}

const std::vector<MPSOAPNamespace>& MPSOAPScanProvider::scanServiceNamespaces()
{
    return MPSOAPScanServiceNamespaces();
}
