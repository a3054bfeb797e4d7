#pragma once
// The transport of one IPP request, and what it reports to its delegate
// (the request). All delegate operations are optional.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
class OperationQueue;
}

namespace discovery {

class IPPResponse;
class IIPPConnectionHandler;

// A server's request for credentials.
struct IPPAuthenticationChallenge {
    std::string host;
    std::string realm;
    std::string scheme;
};

// Where the data that follows an answer in the HTTP body is written.
class IPPOutputStream {
public:
    virtual ~IPPOutputStream() = default;
    virtual void open() { }
    virtual void close() { }
    // Answers the count of bytes taken, 0 or less when nothing was taken.
    virtual long write(const std::uint8_t* bytes, std::size_t length) = 0;
};

// Document data that follows a request in the HTTP body.
class IPPInputStream {
public:
    virtual ~IPPInputStream() = default;
    virtual void open() { }
    virtual void close() { }
    // Answers the count of bytes given, 0 at the end, negative on error.
    virtual long read(std::uint8_t* buffer, std::size_t maxLength) = 0;
    virtual bool hasBytesAvailable() const = 0;
};

class IIPPConnectionHandlerDelegate {
public:
    virtual ~IIPPConnectionHandlerDelegate() = default;
    virtual void connectionHandlerDidReceiveResponse(IIPPConnectionHandler& handler,
        const std::shared_ptr<IPPResponse>& response, const std::optional<platform::Error>& error) { }
    virtual std::shared_ptr<IPPOutputStream> connectionHandlerDataStreamForResponse(IIPPConnectionHandler& handler,
        const std::shared_ptr<IPPResponse>& response) { return nullptr; }
    virtual void connectionHandlerDidReceiveDataStream(IIPPConnectionHandler& handler,
        const std::shared_ptr<IPPOutputStream>& stream, const std::shared_ptr<IPPResponse>& response) { }
    // Answers whether the challenge was taken; a challenge not taken goes on
    // without credentials.
    virtual bool connectionHandlerDidReceiveAuthenticationChallenge(IIPPConnectionHandler& handler,
        const IPPAuthenticationChallenge& challenge) { return false; }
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

} // namespace discovery
