/*
 * Carries one rename from a request to a single delegate callback about its outcome.
 * scheduleRequest() checks the write gate, creates the provider on first use and announces the
 * start; the provider's response or failure then comes back here and is passed on as
 * writerDidFinish, with no error for success. Entry points and provider callbacks that check
 * m_threadAffinity must stay on the same thread.
 */
#include "tools/names/MPNetworkNameWriter.h"

#include "devices/MPDevicesManager.h"
#include "tools/MPPrinterWriteGate.h"
#include "tova/MPTOVARequest.h"

PLATFORM_DEFINE_CLASS(MPNetworkNameWriter);

MPNetworkNameWriter::MPNetworkNameWriter()
    : m_device(MPDevicesManager::defaultManager()->currentDevice())
{
}

MPNetworkNameWriter::~MPNetworkNameWriter()
{
    // The delegate is detached before cancelling, so that the provider cannot call back into a
    // half-destroyed writer.
    if (m_provider) {
        m_provider->setDelegate({});
        m_provider->cancel();
    }
}

const std::shared_ptr<MPTOVAProvider>& MPNetworkNameWriter::provider()
{
    // Created on first use, not in the constructor, where shared_from_this() does not work yet.
    if (!m_provider && m_device) {
        m_provider = MPTOVAProvider::TOVAProviderForDevice(*m_device);
        if (m_provider)
            m_provider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_provider;
}

void MPNetworkNameWriter::cancelRequests()
{
    m_threadAffinity.check();
    if (m_provider)
        m_provider->cancel();
}

void MPNetworkNameWriter::scheduleRequest(const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    // A refusal is reported as finished without a start, and nothing is sent.
    if (!MPPrinterMayBeWritten(m_device) || !provider()) {
        notifyDidFinishWithError(platform::Error(kMPNetworkNameWriterErrorDomain, -1));
        return;
    }
    m_provider->scheduleRequest(request);
    notifyDidStart();
}

void MPNetworkNameWriter::sendRequest(const std::shared_ptr<MPTOVARequest>& request)
{
    // Uses an existing provider and never creates one; without it the request is dropped with no
    // callback.
    if (m_provider)
        m_provider->scheduleRequest(request);
}

void MPNetworkNameWriter::notifyDidStart()
{
    // Keeps the writer alive if the delegate releases it during the callback.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->writerDidStart(*this);
}

void MPNetworkNameWriter::notifyDidFinishWithError(const std::optional<platform::Error>& error)
{
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->writerDidFinish(*this, error);
}

void MPNetworkNameWriter::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>&,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    notifyDidFinishWithError(std::nullopt);
}

void MPNetworkNameWriter::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    // Cancels whatever is still queued before the delegate hears of the failure.
    if (m_provider)
        m_provider->cancel();
    notifyDidFinishWithError(error);
}
