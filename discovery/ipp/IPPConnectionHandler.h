#pragma once
// The HTTP transport of one IPP request: posts the encoded request to the
// HTTP URL of its ipp or ipps target, upgrades to encryption when the
// server answers 426, decodes the answer and reports it to its delegate.
// Events arrive on the given delegate queue, or else on the given run loop
// (or that of the thread that called start()) in the given mode (or the
// default mode). A handler lives on the thread that made it, which is the
// thread of that run loop (Debug builds check), unless it delivers to a
// delegate queue.

#include <memory>
#include <optional>
#include <string>

#include "discovery/ipp/IIPPConnectionHandler.h"
#include "discovery/ipp/IPPResponse.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/net/URLSession.h"

class IPPRequest;
class IPPSessionDelegate;

class IPPConnectionHandler : public IIPPConnectionHandler, public std::enable_shared_from_this<IPPConnectionHandler> {
public:
    // Answers bodies larger than this are refused rather than kept in memory.
    static constexpr std::size_t kMaximumResponseBodySize = 16 * 1024 * 1024;
    // Answers of 426 restart the exchange with encryption at most this often.
    static constexpr unsigned kMaximumUpgrades = 1;

    static std::shared_ptr<IPPConnectionHandler> connectionForRequest(const std::shared_ptr<IPPRequest>& request, std::string target);
    IPPConnectionHandler(const std::shared_ptr<IPPRequest>& request, std::string target);
    ~IPPConnectionHandler() override;

    static std::optional<std::string> HTTPURLForIPPTargetURL(const std::string& target, bool useEncryption);
    static platform::Error IPPErrorForHTTPErrorCode(int httpStatus);
    // `urlErrorCode` is the transport's URL error code (-1001 time-out...).
    static platform::Error IPPErrorForNSURLError(const platform::Error& transportError);

    void start() override;
    void stop() override;
    void cancel() override { stop(); }
    std::shared_ptr<platform::RunLoop> runLoop() const override { return m_runLoop; }
    void setRunLoop(std::shared_ptr<platform::RunLoop> loop) override { m_runLoop = std::move(loop); }
    std::string runLoopMode() const override { return m_runLoopMode; }
    void setRunLoopMode(std::string mode) override { m_runLoopMode = std::move(mode); }
    std::shared_ptr<platform::OperationQueue> delegateQueue() const override { return m_delegateQueue; }
    void setDelegateQueue(std::shared_ptr<platform::OperationQueue> queue) override { m_delegateQueue = std::move(queue); }
    std::shared_ptr<IIPPConnectionHandlerDelegate> delegate() const override { return m_delegate; }
    void setDelegate(std::shared_ptr<IIPPConnectionHandlerDelegate> delegate) override { m_delegate = std::move(delegate); }

    const std::string& targetURI() const { return m_targetURI; }
    bool useEncryption() const { return m_useEncryption; }
    bool isRunning() const { return m_task != nullptr; }
    static std::shared_ptr<platform::URLRequest> HTTPRequestForIPPRequest(IPPRequest& request, const std::string& target, bool useEncryption);

    // Handling of a finished exchange, also used by tests.
    void onFinishLoadingWithHTTPStatusCode(int status, const platform::Data& body);
    void onDidFinishWithError(const platform::Error& error);
    void decodeIPPMessageFromData(const platform::Data& body);

private:
    friend class IPPSessionDelegate;
    void notifyIPPError(const platform::Error& error);
    // Runs an event where the handler delivers: its queue, or where the
    // session delivered it (the run loop).
    void deliver(std::function<void()> event);
    // Without a delegate queue the handler is bound to the thread that made
    // it; with one, the queue's operations may run on any of its threads.
    void checkThread(platform::SourceLocation where = platform::SourceLocation::current()) const
    {
        if (!m_delegateQueue)
            m_threadAffinity.check(where);
    }

    std::weak_ptr<IPPRequest> m_request;
    std::string m_targetURI;
    std::shared_ptr<IIPPConnectionHandlerDelegate> m_delegate;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::shared_ptr<platform::OperationQueue> m_delegateQueue;
    std::shared_ptr<platform::URLSession> m_session;
    std::shared_ptr<platform::URLSessionDataTask> m_task;
    std::shared_ptr<platform::HTTPURLResponse> m_HTTPResponse;
    platform::Data m_data;
    bool m_bodyTooLarge { false };
    std::shared_ptr<IPPConnectionHandler> m_selfWhileRunning;
    bool m_useEncryption { false };
    unsigned m_upgrades { 0 };
    platform::ThreadAffinity m_threadAffinity;
};
