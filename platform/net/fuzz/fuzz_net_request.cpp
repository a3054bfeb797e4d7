// Any bytes as a request, read whole and split where the first byte says:
// never a crash, and a request that completes both ways reads the same.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/HTTPMessage.h"

namespace fuzz_net_request {

// What one parse leaves behind, copied into owned strings so that two runs can be compared after
// their parsers are gone.
struct Outcome {
    platform::HTTPRequestParser::State state;
    int status;
    std::string method;
    std::string target;
    std::string body;
};

// Feeds one fresh parser the bytes before `split`, then the rest; a split equal to the size makes
// the second piece empty.
Outcome read(std::string_view bytes, std::size_t split)
{
    platform::HTTPRequestParser parser(platform::HTTPRequestParser::Limits { 4096, 32 });
    std::string body;
    parser.setBodySink([&](const std::uint8_t* data, std::size_t length) {
        body.append(reinterpret_cast<const char*>(data), length);
        return true;
    });
    for (std::string_view piece : { bytes.substr(0, split), bytes.substr(split) }) {
        std::size_t used = parser.feed(piece);
        // The head can end inside a piece, so whatever that feed did not consume is offered again,
        // and `used` sums both calls.
        if (parser.state() == platform::HTTPRequestParser::State::HeadComplete)
            used += parser.feed(piece.substr(used));
        if (used > piece.size())
            std::abort();
    }
    // A missing length counts as zero, so a completed request without one must have delivered no
    // body; chunked bodies are exempt.
    if (parser.isComplete() && !parser.isChunked() && body.size() != parser.contentLength().value_or(0))
        std::abort();
    return { parser.state(), parser.failureStatusCode(), parser.method(), parser.target(), body };
}

} // namespace fuzz_net_request

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The modulus is size plus one, so the split may fall at either end: with 10 bytes, a first
    // byte of 25 gives 25 % 11 = 3.
    const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    const auto whole = fuzz_net_request::read(bytes, bytes.size());
    const auto parts = fuzz_net_request::read(bytes, split);
    if (whole.state == platform::HTTPRequestParser::State::Complete
        && parts.state == platform::HTTPRequestParser::State::Complete
        && (whole.method != parts.method || whole.target != parts.target || whole.body != parts.body))
        std::abort();
    return 0;
}
