/*
 * Makes a stream pair from an address record and hands out only the streams the caller has a place
 * for.
 */
#include "core/network/NSStream+MPExtension.h"

#include "platform/net/SocketStreams.h"

namespace NSStream_MPExtension {

bool getInOutStreamsToHost(const std::shared_ptr<MPIPAddress>& address, std::uint16_t port,
    std::shared_ptr<platform::InputStream>* inputStream, std::shared_ptr<platform::OutputStream>* outputStream)
{
    // Emptied before any check, so an early return leaves no old stream behind.
    if (inputStream)
        *inputStream = nullptr;
    if (outputStream)
        *outputStream = nullptr;
    if (!address || address->data().empty())
        return false;
    auto pair = platform::streamPairToAddress(address->data());
    if (!pair.input && !pair.output)
        return false;
    bool made = false;
    if (inputStream && pair.input) {
        *inputStream = pair.input;
        made = true;
    }
    if (outputStream && pair.output) {
        *outputStream = pair.output;
        made = true;
    }
    // Still false when the only stream asked for is the one missing from the pair.
    return made;
}

} // namespace NSStream_MPExtension
