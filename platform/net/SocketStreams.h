#pragma once
// A pair of streams over one TCP connection: the input stream reads what
// the peer sends, the output stream writes to it. The connection is made
// when the first of the two is opened (host names are resolved off the run
// loop, each address tried in turn); both streams then report
// kStreamEventOpenCompleted, or kStreamEventErrorOccurred with a POSIX or
// host-resolution error. The end of the peer's data is
// kStreamEventEndEncountered on the input stream. Closing the output stream
// shuts the sending side; closing both closes the connection.
//
// Open the streams after scheduling them in a run loop (an unscheduled
// stream is served by the run loop of the thread that opens it).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/net/Stream.h"

namespace platform {

struct SocketStreamPair {
    std::shared_ptr<InputStream> input;
    std::shared_ptr<OutputStream> output;
};

// To a host name or numeric address and port.
SocketStreamPair streamPairToHost(const std::string& host, std::uint16_t port);
// To a socket address record (its own port is used).
SocketStreamPair streamPairToAddress(const Data& address);
// Over a connected descriptor (an accepted connection); the streams own it.
SocketStreamPair streamPairWithSocket(int fd);

} // namespace platform
