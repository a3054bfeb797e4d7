#pragma once
// Keeps the IPP requests one sender has in flight to one printer: sends each
// to the printer's IPP address on the holder's run loop with the sender as
// delegate, and cancels what it holds when asked or when it goes away.
// Used on the thread of its run loop.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/ipp/IPPRequest.h"

class IPPRequestsHolder {
public:
    // Null when there is no target.
    static std::unique_ptr<IPPRequestsHolder> create(std::optional<std::string> targetURI, const std::shared_ptr<IPPRequestDelegate>& sender);
    IPPRequestsHolder(std::string targetURI, const std::shared_ptr<IPPRequestDelegate>& sender)
        : m_targetURI(std::move(targetURI)), m_sender(sender) { }
    ~IPPRequestsHolder() { removeAllRequests(); }
    IPPRequestsHolder(const IPPRequestsHolder&) = delete;
    IPPRequestsHolder& operator=(const IPPRequestsHolder&) = delete;

    const std::string& targetURI() const { return m_targetURI; }
    std::shared_ptr<IPPRequestDelegate> sender() const { return m_sender.lock(); }
    const std::shared_ptr<platform::RunLoop>& runLoop() const { return m_runLoop; }
    const std::string& runLoopMode() const { return m_runLoopMode; }
    const std::vector<std::shared_ptr<IPPRequest>>& requests() const { return m_requests; }

    void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode);
    void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode);
    void scheduleRequest(const std::shared_ptr<IPPRequest>& request);
    void removeRequest(const std::shared_ptr<IPPRequest>& request, bool cancel);
    void removeAllRequests();

private:
    std::string m_targetURI;
    std::weak_ptr<IPPRequestDelegate> m_sender;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::vector<std::shared_ptr<IPPRequest>> m_requests;
};
