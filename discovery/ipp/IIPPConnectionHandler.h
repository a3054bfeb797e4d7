#pragma once
// The transport of one IPP request, and what it reports to its delegate
// (the request). All delegate operations are optional.
// A handler lives on the thread of its run loop (IPPConnectionHandler.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Stream.h"
#include "platform/net/URLAuthentication.h"

namespace platform {
class OperationQueue;
}

class IPPResponse;
class IIPPConnectionHandler;

class IIPPConnectionHandlerDelegate {
public:
    virtual ~IIPPConnectionHandlerDelegate() = default;
    virtual void connectionHandlerDidReceiveResponse(IIPPConnectionHandler& handler,
        const std::shared_ptr<IPPResponse>& response, const std::optional<platform::Error>& error) { }
    virtual std::shared_ptr<platform::OutputStream> connectionHandlerDataStreamForResponse(IIPPConnectionHandler& handler,
        const std::shared_ptr<IPPResponse>& response) { return nullptr; }
    virtual void connectionHandlerDidReceiveDataStream(IIPPConnectionHandler& handler,
        const std::shared_ptr<platform::OutputStream>& stream, const std::shared_ptr<IPPResponse>& response) { }
    // Answers whether the challenge was taken (the taker then calls
    // `completion`); a challenge not taken goes on without credentials.
    using ChallengeCompletion = std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)>;
    virtual bool connectionHandlerDidReceiveAuthenticationChallenge(IIPPConnectionHandler& handler,
        const platform::URLAuthenticationChallenge& challenge, ChallengeCompletion completion) { return false; }
};

class IIPPConnectionHandler {
public:
    virtual ~IIPPConnectionHandler() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void cancel() = 0;
    virtual std::shared_ptr<platform::RunLoop> runLoop() const = 0;
    virtual void setRunLoop(std::shared_ptr<platform::RunLoop> loop) = 0;
    virtual std::string runLoopMode() const = 0;
    virtual void setRunLoopMode(std::string mode) = 0;
    virtual std::shared_ptr<platform::OperationQueue> delegateQueue() const = 0;
    virtual void setDelegateQueue(std::shared_ptr<platform::OperationQueue> queue) = 0;
    virtual std::shared_ptr<IIPPConnectionHandlerDelegate> delegate() const = 0;
    virtual void setDelegate(std::shared_ptr<IIPPConnectionHandlerDelegate> delegate) = 0;
};
