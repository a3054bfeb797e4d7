// DIME messages after a fixed HTTP head: the records that carry the
// envelope and the attachments, read by the transport with a receiver.

#include <cstddef>
#include <cstdint>
#include <string>

#include "scanning/soap/fuzz/SOAPFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/dime\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
    std::string reply = std::string(1, '\x05') + head + std::string(reinterpret_cast<const char*>(data), size);
    soap_fuzzing::readReply(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    return 0;
}
