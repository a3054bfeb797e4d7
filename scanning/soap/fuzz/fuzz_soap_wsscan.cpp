// Replies of a WS-Scan scanner, read by the SOAP transport and the WS-Scan
// response classes. The first byte picks the response class; the rest is
// the HTTP reply as the scanner sends it (plain SOAP or DIME).

#include <cstddef>
#include <cstdint>

#include "scanning/soap/fuzz/SOAPFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    soap_fuzzing::readReply(data, size);
    return 0;
}
