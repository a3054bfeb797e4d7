#pragma once
// A pair of socket streams to a printer's address, as the raw print
// channels open them.

#include <cstdint>
#include <memory>

#include "core/network/MPIPAddress.h"
#include "platform/net/Stream.h"

namespace NSStream_MPExtension {

// Streams to the address's socket address record at the address's own
// port (callers pass that same port as `port`); only the streams asked for
// are made, unopened. False, with both places emptied, without an address
// or when no stream could be made.
bool getInOutStreamsToHost(const std::shared_ptr<MPIPAddress>& address, std::uint16_t port,
    std::shared_ptr<platform::InputStream>* inputStream, std::shared_ptr<platform::OutputStream>* outputStream);

} // namespace NSStream_MPExtension
