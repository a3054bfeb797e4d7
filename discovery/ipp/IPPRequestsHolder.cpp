/*
 * Passes each request through the same steps: keep it, give it the delegate and run loop, then
 * send it. The sender is held weakly, so a request scheduled after the sender is gone gets a null
 * delegate.
 */
#include "discovery/ipp/IPPRequestsHolder.h"

#include <algorithm>

std::unique_ptr<IPPRequestsHolder> IPPRequestsHolder::create(std::optional<std::string> targetURI, const std::shared_ptr<IPPRequestDelegate>& sender)
{
    if (!targetURI)
        return nullptr;
    return std::make_unique<IPPRequestsHolder>(std::move(*targetURI), sender);
}

void IPPRequestsHolder::scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    // The first loop and mode stay until removeFromRunLoop() is called with that same pair; later
    // calls change nothing.
    if (m_runLoop || !m_runLoopMode.empty())
        return;
    m_runLoop = loop;
    m_runLoopMode = std::string(mode);
}

void IPPRequestsHolder::removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    if (m_runLoop != loop || m_runLoopMode != mode)
        return;
    m_runLoop.reset();
    m_runLoopMode.clear();
}

void IPPRequestsHolder::scheduleRequest(const std::shared_ptr<IPPRequest>& request)
{
    if (!request)
        return;
    m_requests.push_back(request);
    request->setDelegate(m_sender.lock());
    request->setRunLoop(m_runLoop);
    request->setRunLoopMode(m_runLoopMode);
    request->sendTo(m_targetURI);
}

void IPPRequestsHolder::removeRequest(const std::shared_ptr<IPPRequest>& request, bool cancel)
{
    if (!request)
        return;
    // Detached before cancelling, so that nothing the cancel sets off can reach the sender.
    request->setDelegate(nullptr);
    if (cancel)
        request->cancel();
    m_requests.erase(std::remove(m_requests.begin(), m_requests.end(), request), m_requests.end());
}

void IPPRequestsHolder::removeAllRequests()
{
    for (const auto& request : m_requests) {
        request->setDelegate(nullptr);
        request->cancel();
    }
    m_requests.clear();
}
